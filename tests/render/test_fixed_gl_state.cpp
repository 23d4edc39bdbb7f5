// Tests of the fixed GL state: the viewport, blending, the pixel transform, texturing, the clear colour.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "render/fixed_gl_state.h"
#include "support/fake_gl.h"

namespace {

std::vector<std::string> call_names(const FakeGl& fake)
{
    std::vector<std::string> names;
    for (const FakeGl::Call& call : fake.calls) names.push_back(call.name);
    return names;
}

std::vector<std::uint32_t> float_bits(const std::vector<float>& values)
{
    std::vector<std::uint32_t> bits;
    for (float v : values) bits.push_back(std::bit_cast<std::uint32_t>(v));
    return bits;
}

TEST(FixedGlState, ViewportBlendingTransformTexturingAndClearColourInOrder)
{
    FakeGl fake;
    set_fixed_gl_state();
    ASSERT_EQ(call_names(fake), (std::vector<std::string>{"glViewport", "glEnable", "glBlendFunc", "glMatrixMode",
                                                          "glLoadTransposeMatrixf", "glGetError",
                                                          "glActiveTexture", "glEnable",
                                                          "glClearColor", "glGetError"}));
    using Args = std::vector<std::int64_t>;
    // The frame is drawn at its own size, wherever it is shown.
    EXPECT_EQ(fake.calls[0].args, (Args{0, 0, 640, 480}));
    EXPECT_EQ(fake.calls[1].args, Args{GL_BLEND});
    EXPECT_EQ(fake.calls[2].args, (Args{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(fake.calls[3].args, Args{GL_MODELVIEW});
    EXPECT_EQ(fake.calls[6].args, Args{GL_TEXTURE0});
    EXPECT_EQ(fake.calls[7].args, Args{GL_TEXTURE_2D});
    EXPECT_EQ(fake.calls[8].floats, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));

    // Row by row: x' = x / 320 - 1, y' = 1 - y / 240, the fractions being the
    // floats nearest to 1/320 and -1/240.
    const std::uint32_t one = 0x3F800000u;
    const std::uint32_t minus_one = 0xBF800000u;
    EXPECT_EQ(float_bits(fake.calls[4].floats),
              (std::vector<std::uint32_t>{0x3B4CCCCDu, 0, 0, minus_one,  //
                                          0, 0xBB888889u, 0, one,        //
                                          0, 0, one, 0,                  //
                                          0, 0, 0, one}));
}

// Takes any text and keeps it: what a dying child printed, for the test to read.
struct KeepText : testing::MatcherInterface<const std::string&> {
    std::string* kept;

    explicit KeepText(std::string* into) : kept(into) {}
    bool MatchAndExplain(const std::string& text, testing::MatchResultListener*) const override
    {
        *kept = text;
        return true;
    }
    void DescribeTo(std::ostream* out) const override { *out << "any text"; }
};

// The line that the failed check reports, with the GL errors given pending.
int failed_check_line(const std::vector<GLenum>& errors)
{
    std::string err;
    EXPECT_DEATH(
        {
            FakeGl fake;
            fake.pending_errors = errors;
            set_fixed_gl_state();
        },
        testing::Matcher<const std::string&>(new KeepText(&err)));
    const std::string report = "Assertion failed: glGetError() == GL_NO_ERROR, file src/render/fixed_gl_state.cpp, line ";
    std::size_t at = err.find(report);
    std::size_t digits = at == std::string::npos ? 0 : at + report.size();
    std::size_t end = at == std::string::npos ? 0 : err.find_first_not_of("0123456789", digits);
    if (at == std::string::npos || end == digits || end == std::string::npos || err[end] != '\n') {
        ADD_FAILURE() << "reported: " << err;
        return 0;
    }
    return std::stoi(err.substr(digits, end - digits));
}

// Each check point reports its own line of src/render/fixed_gl_state.cpp: an error before the
// first check stops there, one that shows only at the second stops later.
TEST(FixedGlStateDeathTest, AGlErrorStopsTheProgramAtItsCheck)
{
    int first = failed_check_line({0x0500});
    int second = failed_check_line({GL_NO_ERROR, 0x0502});
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
}


} // namespace

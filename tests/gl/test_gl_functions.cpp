// Tests of the GL version test: the version string read as the test reads it, and when it is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gl/gl_functions.h"
#include "support/fake_gl.h"
#include "support/gl_globals.h"

namespace {

class GlFunctionsVersion : public testing::Test {
protected:
    // Declared before fake and so destroyed after it, once fake's destructor has emptied the
    // table.
    GlGlobalsRestore restore;
    FakeGl fake;

    // A major kept from an earlier test would stop gl_version_supported from reading the fake's
    // string at all.
    GlFunctionsVersion() { gl_version = {}; }
};

struct VersionCase {
    const char* text;
    int major;
    int minor;
    // True for a major above 1, whatever the minor, or for major 1 with a minor of at least 5. The
    // minor is a whole number: 1.10 has minor ten and passes.
    bool supported;
};

// Each component is read like atoi (blanks, a sign, digits) from at most
// its first nine characters; the minor one ends at the first blank.
const VersionCase version_cases[] = {
    {"1.5.0", 1, 5, true},
    {"1.5 Vendor", 1, 5, true},
    {"1.4.0", 1, 4, false},
    {"0.9", 0, 9, false},
    {"2.1 Mesa 22.3.6", 2, 1, true},
    {"4.6.0 NVIDIA 535.54.03", 4, 6, true},
    {"1.10", 1, 10, true},
    {"15", 0, 0, false},
    {"", 0, 0, false},
    {"no version", 0, 0, false},
    {".5", 0, 5, false},
    {"1.", 1, 0, false},
    {"  1.5", 1, 5, true},
    {"\t\n2.0", 2, 0, true},
    {"1. 5", 1, 0, false},
    {"-1.5", -1, 5, false},
    {"+1.5", 1, 5, true},
    {"1.-5", 1, -5, false},
    {"1.+7", 1, 7, true},
    {"2.-1", 2, -1, true},
    {"+-1.5", 0, 5, false},
    {"000000001.5", 1, 5, true},          // nine characters: read whole
    {"0000000001.5", 0, 5, false},        // ten: the first nine are zeros
    {"1234567890.0", 123456789, 0, true},
    {"         1.5", 0, 5, false},        // nine blanks, then the digit is cut off
    {"-99999999999999999999.5", -99999999, 5, false},
    {"1.000000005", 1, 5, true},
    {"1.0000000005", 1, 0, false},
    {"1.1234567890 Vendor", 1, 123456789, true},
    {"1.99999999999999999999999999999999", 1, 999999999, true},
};

TEST_F(GlFunctionsVersion, TableOfVersionStrings)
{
    for (const VersionCase& c : version_cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        GlVersion parsed = parse_gl_version(c.text);
        EXPECT_EQ(parsed.major, c.major);
        EXPECT_EQ(parsed.minor, c.minor);

        // Without this reset the first row's major of 1 would be kept and the later strings never
        // read.
        gl_version = {};
        fake.version = c.text;
        EXPECT_EQ(gl_version_supported(), c.supported);
        EXPECT_EQ(gl_version.major, c.major);
        EXPECT_EQ(gl_version.minor, c.minor);
    }
}

TEST_F(GlFunctionsVersion, LongVersionStringIsReadWithinItsComponents)
{
    // Of the 5000 sevens only nine are read, giving 777777777, which still fits a 32-bit int. The
    // eights after the blank must not matter.
    std::string text = "1." + std::string(5000, '7') + " " + std::string(5000, '8');
    GlVersion parsed = parse_gl_version(text.c_str());
    EXPECT_EQ(parsed.major, 1);
    EXPECT_EQ(parsed.minor, 777777777);
}

TEST_F(GlFunctionsVersion, NullVersionStringIsUnsupported)
{
    GlVersion parsed = parse_gl_version(nullptr);
    EXPECT_EQ(parsed.major, 0);
    EXPECT_EQ(parsed.minor, 0);

    fake.version_is_null = true;
    EXPECT_FALSE(gl_version_supported());
    EXPECT_EQ(gl_version.major, 0);
    EXPECT_EQ(gl_version.minor, 0);
}

TEST_F(GlFunctionsVersion, AsksForTheVersionString)
{
    gl_version_supported();
    // Asserted rather than expected, because the next line indexes the first call.
    ASSERT_EQ(fake.count("glGetString"), 1u);
    EXPECT_EQ(fake.calls_named("glGetString")[0]->args, std::vector<std::int64_t>{GL_VERSION});
}

TEST_F(GlFunctionsVersion, IsReadAgainWhileTheKeptMajorIsZero)
{
    fake.version = "0.9";
    EXPECT_FALSE(gl_version_supported());
    // The reading before left 0.9, so a minor of 0 after this string shows that the old 9 was
    // dropped.
    fake.version = "no dot";
    EXPECT_FALSE(gl_version_supported());
    EXPECT_EQ(gl_version.minor, 0);  // the reading starts from 0.0 again
    fake.version_is_null = true;
    EXPECT_FALSE(gl_version_supported());
    fake.version_is_null = false;
    fake.version = "1.5";
    EXPECT_TRUE(gl_version_supported());
    // One query for each of the four readings above: the major stayed zero until 1.5 was read.
    EXPECT_EQ(fake.count("glGetString"), 4u);
}

TEST_F(GlFunctionsVersion, IsNotReadAgainOnceAMajorWasRead)
{
    // An unsupported, a supported and a negative major: each is nonzero, so each must be kept.
    for (const char* first : {"1.4", "2.1 Mesa", "-1.5"}) {
        SCOPED_TRACE(first);
        gl_version = {};
        // Empties the call log so that the count below covers this round alone.
        fake.clear_record();
        fake.version = first;
        bool supported = gl_version_supported();
        // The new string would give the opposite answer, so a second reading would show in the
        // result as well as in the count.
        fake.version = supported ? "1.0" : "4.6";
        EXPECT_EQ(gl_version_supported(), supported);
        EXPECT_EQ(gl_version_supported(), supported);
        EXPECT_EQ(fake.count("glGetString"), 1u);
    }
}

} // namespace

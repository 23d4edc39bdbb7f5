// Fuzz target: reading arbitrary GL version strings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/check.h"
#include "gl/gl_functions.h"
#include "support/fake_gl.h"

// Arbitrary bytes as the context's version string, up to the first NUL; an
// empty input stands for a context that gives no string at all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* terminated = text.c_str();

    GlVersion parsed = parse_gl_version(terminated);
    // Each component is read from at most nine characters.
    CHECK(std::abs(static_cast<long long>(parsed.major)) <= 999999999);
    CHECK(std::abs(static_cast<long long>(parsed.minor)) <= 999999999);
    if (std::strchr(terminated, '.') == nullptr) CHECK(parsed.major == 0 && parsed.minor == 0);

    FakeGl fake;
    fake.version = text;
    fake.version_is_null = size == 0;
    gl_version = {};
    bool supported = gl_version_supported();
    if (size == 0) {
        CHECK(!supported);
        return 0;
    }
    // The test reads the string the same way as the parser.
    CHECK(gl_version.major == parsed.major && gl_version.minor == parsed.minor);
    CHECK(supported == (parsed.major > 1 || (parsed.major == 1 && parsed.minor >= 5)));
    return 0;
}

// The GL entry-point table, the version test and the test for framebuffer objects.
#include "gl/gl_functions.h"

#include <cstring>

GlFunctions gl;
GlVersion gl_version;

namespace {

// atoi's reading (blanks, optional sign, digits) over at most nine
// characters, so the value cannot overflow.
int read_component(const char* begin, const char* end)
{
    char buffer[10];
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (length > sizeof buffer - 1) length = sizeof buffer - 1;
    std::memcpy(buffer, begin, length);
    buffer[length] = '\0';

    const char* p = buffer;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
    return negative ? -value : value;
}

} // namespace

// Reads the major number before the first dot and the minor from there to the next space or the
// end. "2.1.3 build" gives 2 and 1, because read_component stops at the second dot; null or
// dotless text gives 0.0.
GlVersion parse_gl_version(const char* text)
{
    GlVersion version;
    if (text == nullptr) return version;
    const char* dot = std::strchr(text, '.');
    if (dot == nullptr) return version;
    const char* minor_end = std::strchr(dot + 1, ' ');
    if (minor_end == nullptr) minor_end = dot + 1 + std::strlen(dot + 1);
    version.major = read_component(text, dot);
    version.minor = read_component(dot + 1, minor_end);
    return version;
}

bool gl_version_supported()
{
    // A major of 0 doubles as "not read yet": a readable version is asked for once and then
    // reused, an unreadable one is asked for again on the next call.
    if (gl_version.major == 0)
        gl_version = parse_gl_version(reinterpret_cast<const char*>(gl.glGetString(GL_VERSION)));
    return gl_version.major > 1 || (gl_version.major == 1 && gl_version.minor >= 5);
}

bool names_extension(const char* extensions, const char* name)
{
    if (extensions == nullptr) return false;
    const std::size_t length = std::strlen(name);
    // A match inside a longer name must not end the search, so it resumes one character further
    // on.
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name)) {
        bool starts_a_name = at == extensions || at[-1] == ' ';
        // Since strstr matched the whole name, at[length] is at worst the list's terminator.
        bool ends_a_name = at[length] == ' ' || at[length] == '\0';
        if (starts_a_name && ends_a_name) return true;
    }
    return false;
}

bool gl_has_framebuffer_objects()
{
    bool all_entries = true;
#define GL_CHECK_ENTRY(name, ret, params) all_entries = all_entries && gl.name != nullptr;
    // Expands to one null test per entry; the extension string is then fetched only if none is
    // missing, through gl.glGetString, which must already be loaded.
    GL_FRAMEBUFFER_FUNCTION_LIST(GL_CHECK_ENTRY)
#undef GL_CHECK_ENTRY
    return all_entries && names_extension(reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)),
                                          "GL_EXT_framebuffer_object");
}

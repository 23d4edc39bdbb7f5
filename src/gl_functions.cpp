/*
 * Fills the table of GL entry points by name and judges from the context's version string whether
 * that context will do. load_gl_functions sends each name through get_gl_proc, which asks the
 * context first and the system's GL library second, by way of the replaceable gl_lookups pair. The
 * version test calls through the filled table, so loading has to come first, with the context
 * current.
 */
#include "gl_functions.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#endif

GlFunctions gl;
GlVersion gl_version;

namespace {

#ifdef _WIN32
GlProc context_lookup(const char* name)
{
    return reinterpret_cast<GlProc>(wglGetProcAddress(name));
}

GlProc library_lookup(const char* name)
{
    // Finds the library only if the process has already loaded it, and takes no reference, so
    // there is nothing to release.
    HMODULE module = GetModuleHandleA("OpenGL32.dll");
    return module ? reinterpret_cast<GlProc>(GetProcAddress(module, name)) : nullptr;
}
#else
GlProc context_lookup(const char* name)
{
    return glfwGetProcAddress(name);
}

GlProc library_lookup(const char* name)
{
    // Opened once and kept: the window library holds the same library loaded
    // for as long as the context lives.
    static void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    return library ? reinterpret_cast<GlProc>(dlsym(library, name)) : nullptr;
}
#endif

bool is_lookup_failure(GlProc proc)
{
    // wglGetProcAddress may report failure as 1, 2, 3 or -1 as well as null; a plain null test
    // would take those for entry points and skip the library lookup.
    auto value = reinterpret_cast<std::intptr_t>(proc);
    return (value >= 0 && value <= 3) || value == -1;
}

template <class Entry>
bool load_entry(Entry& entry, const char* name)
{
    entry = reinterpret_cast<Entry>(get_gl_proc(name));
    return entry != nullptr;
}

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

GlLookups gl_lookups = {context_lookup, library_lookup};

GlProc get_gl_proc(const char* name)
{
    GlProc proc = gl_lookups.context(name);
    if (is_lookup_failure(proc)) proc = gl_lookups.library(name);
    return proc;
}

// Returns 0 when glGetString is missing, and then looks up nothing else. Otherwise the result is 1
// plus the number of missing entries: 1 means all were found, 3 that two were not.
int load_gl_functions()
{
    if (!load_entry(gl.glGetString, "glGetString")) return 0;
    int result = 1;
#define GL_LOAD_ENTRY(name, ret, params) \
    if (!load_entry(gl.name, #name)) ++result;
    GL_FUNCTION_LIST_AFTER_GET_STRING(GL_LOAD_ENTRY)
#undef GL_LOAD_ENTRY
    return result;
}

GlVersion parse_gl_version(const char* text)
{
    GlVersion version;
    if (text == nullptr) return version;
    const char* dot = std::strchr(text, '.');
    if (dot == nullptr) return version;
    const char* minor_end = std::strchr(dot + 1, ' ');
    // Without a space after the dot the minor runs to the end of the text, so a bare "1.5" still
    // gives 1 and 5.
    if (minor_end == nullptr) minor_end = dot + 1 + std::strlen(dot + 1);
    version.major = read_component(text, dot);
    version.minor = read_component(dot + 1, minor_end);
    return version;
}

bool gl_version_supported()
{
    if (gl_version.major == 0)
        gl_version = parse_gl_version(reinterpret_cast<const char*>(gl.glGetString(GL_VERSION)));
    return gl_version.major > 1 || (gl_version.major == 1 && gl_version.minor >= 5);
}

// Filling the GL entry-point table: lookups by name, the 26 entries and the optional five.
#include "platform/gl_loader.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
GlProc context_lookup(const char* name)
{
    // Windows answers here for extensions and functions newer than GL 1.1, and only while a
    // context is current. The older ones are exported by OpenGL32.dll itself, hence the second
    // lookup.
    return reinterpret_cast<GlProc>(wglGetProcAddress(name));
}

GlProc library_lookup(const char* name)
{
    // Finds the library only if the process has already loaded it, and adds no reference that
    // would need releasing.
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
    // Signed, so that a pointer with all its bits set compares equal to -1.
    auto value = reinterpret_cast<std::intptr_t>(proc);
    return (value >= 0 && value <= 3) || value == -1;
}

template <class Entry>
bool load_entry(Entry& entry, const char* name)
{
    // Entry is deduced from the table's field, so each address is cast to that function's own
    // signature. A failed lookup overwrites the field with null.
    entry = reinterpret_cast<Entry>(get_gl_proc(name));
    return entry != nullptr;
}

} // namespace

GlLookups gl_lookups = {context_lookup, library_lookup};

GlProc get_gl_proc(const char* name)
{
    GlProc proc = gl_lookups.context(name);
    if (is_lookup_failure(proc)) proc = gl_lookups.library(name);
    return proc;
}

GlLoadResult load_gl_functions()
{
    GlLoadResult result;
    result.found_get_string = load_entry(gl.glGetString, "glGetString");
    // Here missing is still 0, so complete() has to test found_get_string as well.
    if (!result.found_get_string) return result;
// The list expands this once per function, and #name turns the field's name into the string looked
// up.
#define GL_LOAD_ENTRY(name, ret, params) \
    if (!load_entry(gl.name, #name)) ++result.missing;
    GL_FUNCTION_LIST_AFTER_GET_STRING(GL_LOAD_ENTRY)
#undef GL_LOAD_ENTRY
#define GL_LOAD_OPTIONAL_ENTRY(name, ret, params) load_entry(gl.name, #name);
    GL_FRAMEBUFFER_FUNCTION_LIST(GL_LOAD_OPTIONAL_ENTRY)
#undef GL_LOAD_OPTIONAL_ENTRY
    return result;
}

// Filling the GL entry-point table: the system's lookups by name, the 26 entries and the optional five.
#include "platform/gl_loader.h"

#include <cstdint>

namespace {

bool is_lookup_failure(GlProc proc)
{
    // Signed, so that an answer with all bits set compares equal to -1.
    auto value = reinterpret_cast<std::intptr_t>(proc);
    return (value >= 0 && value <= 3) || value == -1;
}

template <class Entry>
bool load_entry(Entry& entry, const char* name)
{
    // Stored even when null, so a failed lookup overwrites whatever the table held.
    entry = reinterpret_cast<Entry>(get_gl_proc(name));
    return entry != nullptr;
}

} // namespace

GlLookups gl_lookups = {context_gl_proc, library_gl_proc};

GlProc get_gl_proc(const char* name)
{
    // Read from gl_lookups at each call, so swapped lookups take effect at once.
    GlProc proc = gl_lookups.context(name);
    if (is_lookup_failure(proc)) proc = gl_lookups.library(name);
    return proc;
}

GlLoadResult load_gl_functions()
{
    GlLoadResult result;
    result.found_get_string = load_entry(gl.glGetString, "glGetString");
    // missing is still 0 here; complete() is false through found_get_string alone.
    if (!result.found_get_string) return result;
// A failure is counted and the loading goes on, so missing ends as the full count.
#define GL_LOAD_ENTRY(name, ret, params) \
    if (!load_entry(gl.name, #name)) ++result.missing;
    GL_FUNCTION_LIST_AFTER_GET_STRING(GL_LOAD_ENTRY)
#undef GL_LOAD_ENTRY
#define GL_LOAD_OPTIONAL_ENTRY(name, ret, params) load_entry(gl.name, #name);
    GL_FRAMEBUFFER_FUNCTION_LIST(GL_LOAD_OPTIONAL_ENTRY)
#undef GL_LOAD_OPTIONAL_ENTRY
    return result;
}

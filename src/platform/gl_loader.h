// Filling the GL entry-point table by name once the context is current: the platform's lookups.
#pragma once

#include "gl/gl_functions.h"

// Untyped entry point, as the platform lookups answer it.
using GlProc = void (*)();

// The two lookups behind get_gl_proc: the current context's own, and the
// system GL library's as fallback. Tests swap them for doubles.
struct GlLookups {
    GlProc (*context)(const char* name);
    GlProc (*library)(const char* name);
};
extern GlLookups gl_lookups;

// The system's own two lookups (gl_lookups.cpp of x11/ and windows/), which
// gl_lookups starts with.
GlProc context_gl_proc(const char* name);
GlProc library_gl_proc(const char* name);

// Entry point of one GL function, or null. Context answers 0, 1, 2, 3 and -1
// are not entry points (some drivers return them for unknown names).
GlProc get_gl_proc(const char* name);

// What load_gl_functions found. Without glGetString nothing else is looked up.
struct GlLoadResult {
    bool found_get_string = false;
    int missing = 0;  // of the 25 entry points after glGetString
    bool complete() const { return found_get_string && missing == 0; }
};

// Looks every entry point up and stores each answer, found or not; the
// framebuffer objects' calls last, which count as missing for no one. In a
// browser the table is WebGL's, filled whole without a lookup
// (platform/web/webgl_table.cpp).
GlLoadResult load_gl_functions();

// The process-wide GL table, lookups and kept version, put back as they were when a test ends.
#pragma once

#include "gl/gl_functions.h"
#include "platform/gl_loader.h"

// Whatever a test installs in them meanwhile.
struct GlGlobalsRestore {
    GlFunctions table = gl;
    GlLookups lookups = gl_lookups;
    GlVersion version = gl_version;

    ~GlGlobalsRestore()
    {
        gl = table;
        gl_lookups = lookups;
        gl_version = version;
    }
};

// GL's entry points on X: the window library's lookup (GLX), then libGL's own symbols.
#include "platform/gl_loader.h"

#include <dlfcn.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

GlProc context_gl_proc(const char* name)
{
    return glfwGetProcAddress(name);
}

GlProc library_gl_proc(const char* name)
{
    // Opened once and kept: the window library holds the same library loaded
    // for as long as the context lives.
    static void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    return library ? reinterpret_cast<GlProc>(dlsym(library, name)) : nullptr;
}

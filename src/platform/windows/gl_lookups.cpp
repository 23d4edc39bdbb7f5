// GL's entry points on Windows: WGL's lookup for the context, then OpenGL32.dll's exports (GL 1.1).
#include "platform/gl_loader.h"

#include <windows.h>

GlProc context_gl_proc(const char* name)
{
    return reinterpret_cast<GlProc>(wglGetProcAddress(name));
}

GlProc library_gl_proc(const char* name)
{
    HMODULE module = GetModuleHandleA("OpenGL32.dll");
    return module ? reinterpret_cast<GlProc>(GetProcAddress(module, name)) : nullptr;
}

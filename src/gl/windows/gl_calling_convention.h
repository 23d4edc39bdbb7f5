// GL's calling convention on Windows: OpenGL32.dll's and the drivers' entry points are __stdcall.
#pragma once

#define GL_APIENTRY __stdcall

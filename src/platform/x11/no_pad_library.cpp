// On X11: GLFW reads gamepads from the kernel's devices, without a library to keep.
#include "platform/pad_library.h"

void keep_pad_library_loaded() {}

// The system's gamepad library, which the window library loads: kept until the process ends.
#pragma once

// Keeps the gamepad library that the window library loaded (Windows' XInput)
// loaded until the process ends, whatever glfwTerminate frees. Called once
// the window library has started; nothing where it loads no such library.
void keep_pad_library_loaded();

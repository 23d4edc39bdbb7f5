// On Windows: the XInput library that GLFW loads for gamepads, pinned until the process ends.
#include "platform/pad_library.h"

#include <windows.h>

#include <initializer_list>

// Wine's XInput runs a thread of its own, which can still be in the
// library's code when glfwTerminate frees it as the game ends: the process
// then faults in code that is gone. Pinned, it stays until the process
// ends, as it would have without the free.
void keep_pad_library_loaded()
{
    // GLFW takes the first of these that loads.
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll", L"xinput1_2.dll",
                                L"xinput1_1.dll"}) {
        HMODULE library = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &library) != 0) return;
    }
}

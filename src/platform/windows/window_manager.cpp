// On Windows, where no window manager takes part: the window library shows and restores the window.
#include "platform/window_manager.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

ManagerAnswer full_screen_answer(GLFWwindow*)
{
    return ManagerAnswer::none;
}

// Shows a hidden window, restores an iconified one.
void ask_manager_to_show(GLFWwindow* window)
{
    glfwRestoreWindow(window);
}

// The window library made the window cover the monitor itself.
void ask_manager_for_full_screen(GLFWwindow*) {}

// On Windows, where no window manager takes part: the window library shows, focuses and restores the window.
#include "platform/window_manager.h"

#include <windows.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

ManagerAnswer full_screen_answer(GLFWwindow*)
{
    return ManagerAnswer::none;
}

// Shows a hidden window, restores an iconified one.
void ask_manager_to_show(GLFWwindow* window)
{
    glfwRestoreWindow(window);
}

void ask_manager_for_focus(GLFWwindow* window)
{
    glfwFocusWindow(window);
}

// The window library made the window cover the monitor itself.
void ask_manager_for_full_screen(GLFWwindow*) {}
void ask_manager_for_plain_window(GLFWwindow*) {}
void mark_full_screen_before_mapping(GLFWwindow*) {}

bool hand_window_to_manager(GLFWwindow*)
{
    return false;
}

bool cover_area_alone(GLFWwindow*, int, int, int, int)
{
    return false;
}

// The task bar shows every iconified window.
bool manager_restores_iconified(GLFWwindow*)
{
    return true;
}

void iconify_window(GLFWwindow* window)
{
    glfwIconifyWindow(window);
}

bool another_window_focused(GLFWwindow* window)
{
    HWND foreground = GetForegroundWindow();
    return foreground != nullptr && foreground != glfwGetWin32Window(window);
}

// No terminal stops a Windows program: never called there.
void withdraw_window(GLFWwindow*) {}

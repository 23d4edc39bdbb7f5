// What the X window manager does with a full-screen window, which GLFW does not say; requests.
#pragma once

// Windows has no such manager: there the window library makes the window
// full screen itself, and restores an iconified one.

struct GLFWwindow;

// Where a full-screen window stands with the window manager.
enum class ManagerAnswer {
    none,        // none takes part: the window covers the monitor by itself
    full_screen, // it has made the window full screen
    pending,     // not (yet)
};

ManagerAnswer full_screen_answer(GLFWwindow* window);
// Asks the window manager to map the window and raise it; an iconified
// window is restored.
void ask_manager_to_show(GLFWwindow* window);
// Asks the window manager to make the window full screen anew, which sizes
// it to the mode in force by then.
void ask_manager_for_full_screen(GLFWwindow* window);

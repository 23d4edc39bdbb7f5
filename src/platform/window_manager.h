// What the X window manager does with the window, which GLFW does not say or knows only from its start; requests.
#pragma once

// GLFW learns whether a manager does EWMH once, when it starts: these ask
// the manager there is now (desktop_watch.h sees them come and go). Windows
// has no such manager: there the window library makes the window full
// screen itself, and shows, restores and focuses it.

struct GLFWwindow;

// Where a full-screen window stands with the window manager.
enum class ManagerAnswer {
    none,        // none takes part: the window covers the monitor by itself
    full_screen, // it has made the window full screen
    pending,     // not (yet)
};

ManagerAnswer full_screen_answer(GLFWwindow* window);
// Asks the window manager to map the window and raise it; an iconified
// window is restored. Without a manager the window is mapped and raised,
// and an iconic state that a manager left on it when it went is cleared.
void ask_manager_to_show(GLFWwindow* window);
// Gives the window the keyboard: through the manager's _NET_ACTIVE_WINDOW
// where there is one, and directly (a refusal passed over: the window may
// have gone from the screen meanwhile).
void ask_manager_for_focus(GLFWwindow* window);
// Asks the window manager to make the window full screen anew, which sizes
// it to the mode in force by then.
void ask_manager_for_full_screen(GLFWwindow* window);
// Asks the window manager to take the full-screen state away again (the
// window library knows to ask only where a manager did EWMH at its start).
void ask_manager_for_plain_window(GLFWwindow* window);
// For a window about to be mapped again: the manager maps it full screen
// (the state set on the window itself, as a client may before mapping).
void mark_full_screen_before_mapping(GLFWwindow* window);
// A full-screen window that bypassed the managers (GLFW's way where none
// ran at its start) is handed to the one that has come: unmapped, made a
// window that managers manage, marked full screen and mapped again.
// Returns false where it was no such window.
bool hand_window_to_manager(GLFWwindow* window);
// With no manager running: the window itself covers the area at the top of
// the others. Returns false where it did so already.
bool cover_area_alone(GLFWwindow* window, int x, int y, int width, int height);
// Whether the manager says that it can restore the window once iconified
// (_NET_WM_ACTION_MINIMIZE among the window's _NET_WM_ALLOWED_ACTIONS).
bool manager_restores_iconified(GLFWwindow* window);
void iconify_window(GLFWwindow* window);
// Whether another program's window has the keyboard: one that a window
// manager manages (not the manager's own, nor none), to which its user, or
// the program, moved it.
bool another_window_focused(GLFWwindow* window);
// Takes the window off the screen (withdrawn, as ICCCM says), full screen
// or not, until ask_manager_to_show; done when this returns.
void withdraw_window(GLFWwindow* window);

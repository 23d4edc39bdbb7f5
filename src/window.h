#pragma once

// The window library as the game uses it: one full-screen window with its GL
// context, polled keys and a clock. A thin layer over GLFW 3.

// Keys, by the window library's key codes.
constexpr int KEY_X = 88;
constexpr int KEY_ESCAPE = 256;
constexpr int KEY_RIGHT = 262;
constexpr int KEY_LEFT = 263;
constexpr int KEY_DOWN = 264;
constexpr int KEY_UP = 265;

// What the window is opened with. Only the context version, resizability and
// refresh rate are hints; the sizes and bits are the open call's arguments.
struct WindowHints {
    int gl_major = 1;
    int gl_minor = 0;
    bool no_resize = false;
    int refresh_rate = 0;
};

struct WindowMode {
    int width;
    int height;
    int red_bits, green_bits, blue_bits, alpha_bits;
    int depth_bits, stencil_bits;
    bool fullscreen;
};

// Initialises the library. Whatever it opens ends with the process, also on
// paths that leave without calling window_terminate.
bool window_init();
void window_hint(const WindowHints& hints);
// Opens the window on the primary monitor and makes its context current.
bool window_open(const WindowMode& mode);
void window_swap_interval(int interval);
// Swaps the buffers, then processes pending window and keyboard events.
void window_swap_buffers();
// False once the window has been asked to close (or was never opened).
bool window_is_open();
// 1 while the key is held, else 0.
int window_get_key(int key);
double window_get_time();
void window_close();
void window_terminate();
// True once the library has been terminated: its GL context is gone.
bool window_terminated();

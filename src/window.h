// The window library as the game uses it: one window with its GL context, polled keys and a clock.
#pragma once

// A thin layer over GLFW 3.

// Keys, by the window library's key codes.
constexpr int KEY_X = 88;
constexpr int KEY_ESCAPE = 256;
constexpr int KEY_RIGHT = 262;
constexpr int KEY_LEFT = 263;
constexpr int KEY_DOWN = 264;
constexpr int KEY_UP = 265;

// What to open: the window's size and title, its framebuffer's bits, the
// context version to ask for, and whether it takes the whole screen.
struct WindowDesc {
    int width = 0;
    int height = 0;
    const char* title = "";
    int red_bits = 8, green_bits = 8, blue_bits = 8, alpha_bits = 0;
    int depth_bits = 0, stencil_bits = 0;
    int gl_major = 1, gl_minor = 0;
    bool resizable = false;
    int refresh_rate = 0;  // 0: whatever the monitor runs at
    bool fullscreen = false;
};

// Initialises the library. Whatever it opens ends with the process, also on
// paths that leave without calling window_terminate.
bool window_init();
// Opens the window (full screen on the primary monitor when asked) and
// makes its context current.
bool window_open(const WindowDesc& desc);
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

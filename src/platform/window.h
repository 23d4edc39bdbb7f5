// The window library as the game uses it: one window with its GL context, polled keys and a clock.
#pragma once

// A thin layer over GLFW 3; in a browser, over the page's canvas and events
// (platform/web/window.cpp).

// Errors: a call of the platform layer that can fail returns false (or, when
// it looks something up, an empty std::optional; the GL loader counts what it
// did not find) and prints nothing: the application says what failed, through
// print_error (error_output.h). The one exception is the lost display, whose
// handler writes its line and ends the process, as nothing else can run then.

#include <span>

struct PadState;

// Keys, by the window library's key codes.
constexpr int KEY_X = 88;
constexpr int KEY_ESCAPE = 256;
constexpr int KEY_RIGHT = 262;
constexpr int KEY_LEFT = 263;
constexpr int KEY_DOWN = 264;
constexpr int KEY_UP = 265;

// One picture of a window's icon: straight-alpha RGBA rows from the top.
struct WindowIconImage {
    int width = 0;
    int height = 0;
    const unsigned char* rgba = nullptr;
};

// What to open: the window's size and title, its framebuffer's bits, the
// context version to ask for, whether it takes the whole screen, and its
// icon.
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
    bool decorated = false; // a plain window's title bar and border
    // The icon in several sizes, for the system to pick from (task bar, title
    // bar, window switcher); empty: the system's own. Only read while opening.
    std::span<const WindowIconImage> icon = {};
};

// Gamepads are asked for by index, 0 up to this.
constexpr int window_max_gamepads = 16;

// Initialises the library. Whatever it opens ends with the process, also on
// paths that leave without calling window_terminate: at exit, after a failed
// check, and (without calling the library) when the display connection is lost.
bool window_init();

// Where the picture goes in the framebuffer: its lower-left corner, in
// pixels from the framebuffer's lower-left corner (GL's window
// coordinates), and its size.
struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Opens the window (full screen on the primary monitor when asked), gives it
// the keyboard focus and makes its context current. It returns once the
// window shows and, full screen, once its size has settled (at most a
// second): the mode switched to the asked size, or left as it is where it
// cannot switch, the window then covering the monitor at that mode.
bool window_open(const WindowDesc& desc);
// False when the window manager kept the window hidden (unmapped or
// iconified) however it was asked to show it.
bool window_shown();
// True when the picture of the asked size fits the screen's mode and the
// window as they settled: false on a screen too small for it, where neither
// the mode switch nor the full screen at the screen's own mode can show it whole.
bool window_fits_screen();
// Where the picture of the asked size goes in the open window.
PictureArea window_picture_area();
void window_swap_interval(int interval);
// Swaps the buffers, then processes pending window and keyboard events.
// Then a full-screen window just restored from iconified settles again.
void window_swap_buffers();
// Processes events as they come, for at most `timeout` seconds (and the
// settling of a restored full-screen window).
void window_wait_events(double timeout);
// False once the window has been asked to close (or was never opened), and
// once the display has refused a request (display_loss.h): another program
// destroyed the window, say.
bool window_is_open();
// True while the window is iconified (a full-screen window is when it loses the focus).
bool window_iconified();
// The refresh rate of the screen the window is on, in Hz; 0 when unknown.
int window_refresh_rate();
// 1 while the key is held, and also when it has been pressed since it was
// last asked for, though released since: however short a press, one call
// sees it. Each key has one reader (a tick, the loop's test of Escape), so
// every press counts for the next one that asks.
int window_get_key(int key);
// The state of a connected gamepad that the library has a standard mapping
// for; false when there is none at that index.
bool window_gamepad(int index, PadState& pad);
double window_get_time();
void window_close();
void window_terminate();
// True once the library has been terminated: its GL context is gone.
bool window_terminated();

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

#include "base/picture_place.h"

struct PadState;

// Keys, by the window library's key codes.
constexpr int KEY_M = 77;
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

// How the window takes the screen.
enum class WindowMode {
    plain,       // a window among others; the screen's mode stays as it is
    full_screen, // the primary monitor, switched to the window's size where it can
    borderless,  // the primary monitor covered at its own mode, which stays as it is
};

// What to open: the picture's size (a plain window's too, unless fitted to
// the work area) and the title, its framebuffer's bits, the context
// version to ask for, how it takes the screen, and its icon.
struct WindowDesc {
    int width = 0;
    int height = 0;
    const char* title = "";
    int red_bits = 8, green_bits = 8, blue_bits = 8, alpha_bits = 0;
    int depth_bits = 0, stencil_bits = 0;
    int gl_major = 1, gl_minor = 0;
    bool resizable = false; // a plain window
    int refresh_rate = 0;  // 0: whatever the monitor runs at
    WindowMode mode = WindowMode::plain;
    bool decorated = false; // a plain window's title bar and border
    // A plain window of the picture's size times the largest whole factor
    // that fits the primary monitor's work area with its frame, at least once.
    bool fit_work_area = false;
    // The icon in several sizes, for the system to pick from (task bar, title
    // bar, window switcher); empty: the system's own. Only read while opening.
    std::span<const WindowIconImage> icon = {};
};

// Gamepads are asked for by index, 0 up to this.
constexpr int window_max_gamepads = 16;

// Initialises the library and the layer's state, which lives until
// window_terminate. Whatever it opens ends with the process, also on paths
// that leave without calling window_terminate: at exit, after a failed
// check, and (without calling the library) when the display connection is
// lost. The window layer's own clean-up at exit is registered here: one that
// needs the GL context registers after this, to run before it.
bool window_init();

// Opens the window as the description asks, gives it the keyboard focus and
// makes its context current. It returns once the window shows (at most a
// second), full screen with the mode switched to the asked size, or left as
// it is where it cannot switch (or is not to, borderless), the pointer
// hidden over it; the window goes on settling as the events are handled
// (at most a second more), until it covers the monitor at that mode with
// the keyboard, or has what the window manager gives it (a tiling one's
// tile). From then on F11 and Alt+Enter switch between a plain window (the
// one there was, or one fitted to the work area) and the borderless full
// screen.
bool window_open(const WindowDesc& desc);
// False when the window manager kept the window hidden (unmapped or
// iconified) however it was asked to show it.
bool window_shown();
// True when the picture of the asked size fits the monitor's mode: false on
// a screen too small for it, where neither the mode switch nor the full
// screen at the screen's own mode can show it whole.
bool window_fits_screen();
// Where the picture of the asked size goes in the window's framebuffer as it
// is now, resized, switched or not (place_picture).
PictureArea window_picture_area();
void window_swap_interval(int interval);
// Swaps the buffers, then processes pending window and keyboard events.
// Then the window settles a step further (a full-screen window just
// restored, given the focus again or under a window manager that has come
// or gone settles again), the toggle key's switch is made, and a stop for
// the terminal (Ctrl-Z) is made with the screen given back, the window
// taking it again once the game is continued.
void window_swap_buffers();
// What window_swap_buffers does after its swap, for a frame that draws
// nothing: the events pending processed, the window settled a step on.
void window_poll_events();
// Processes events as they come, for at most `timeout` seconds (and the
// settling of a restored full-screen window, the toggle key's switch).
void window_wait_events(double timeout);
// False once the window has been asked to close (or was never opened), and
// once the display has refused a request (display_loss.h): another program
// destroyed the window, say.
bool window_is_open();
// True while the window is iconified (a full-screen window is when it loses
// the focus, under a window manager that can show it again).
bool window_iconified();
// True while other windows cover the whole window: nothing drawn would be seen.
bool window_covered();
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
// Ends the library, and with it the GL context and every name in it, and the
// layer's state; the functions above then answer as without a window.
void window_terminate();

// The window layer over GLFW 3: window, swaps, waits, keys, pads, clock, the end on every way out.
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "base/check.h"
#include "platform/crash_watcher.h"
#include "platform/display_loss.h"
#include "platform/kept_presses.h"
#include "platform/pad_state.h"
#include "platform/window_manager.h"

#ifdef _WIN32
#include <windows.h>
#include <timeapi.h>
#endif

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

static_assert(KEY_X == GLFW_KEY_X);
static_assert(KEY_ESCAPE == GLFW_KEY_ESCAPE);
static_assert(KEY_RIGHT == GLFW_KEY_RIGHT);
static_assert(KEY_LEFT == GLFW_KEY_LEFT);
static_assert(KEY_DOWN == GLFW_KEY_DOWN);
static_assert(KEY_UP == GLFW_KEY_UP);

static_assert(window_max_gamepads == GLFW_JOYSTICK_LAST + 1);
static_assert(PadState::button_count == GLFW_GAMEPAD_BUTTON_LAST + 1);
static_assert(PadState::axis_count == GLFW_GAMEPAD_AXIS_LAST + 1);
static_assert(pad_a == GLFW_GAMEPAD_BUTTON_A);
static_assert(pad_dpad_up == GLFW_GAMEPAD_BUTTON_DPAD_UP);
static_assert(pad_dpad_right == GLFW_GAMEPAD_BUTTON_DPAD_RIGHT);
static_assert(pad_dpad_down == GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
static_assert(pad_dpad_left == GLFW_GAMEPAD_BUTTON_DPAD_LEFT);
static_assert(pad_left_x == GLFW_GAMEPAD_AXIS_LEFT_X);
static_assert(pad_left_y == GLFW_GAMEPAD_AXIS_LEFT_Y);
static_assert(pad_right_trigger == GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER);

namespace {

GLFWwindow* window = nullptr;
bool terminated = false;
// Kept by the library's callback: asking the window each frame would cost a
// round trip to the X server.
bool iconified = false;
// The keys pressed since each was last asked for, by GLFW's key numbers.
KeptPresses<GLFW_KEY_LAST + 1> presses;

// A full-screen window changes the video mode, which GLFW restores only in
// glfwTerminate: make sure that runs on every way out of the process.
void terminate_at_exit()
{
    window_terminate();
}

// Set when a full-screen window is restored: GLFW switches the mode again,
// which the window manager may not follow (follow_events).
bool restored = false;

void note_iconified(GLFWwindow* changed, int now_iconified)
{
    iconified = now_iconified == GLFW_TRUE;
    restored = !iconified && glfwGetWindowMonitor(changed) != nullptr;
}

void note_key(GLFWwindow*, int key, int, int action, int)
{
    if (action == GLFW_PRESS) presses.note_press(key);
}

// A full-screen window that loses the focus to another window iconifies,
// giving the screen back. GLFW's own iconifying would follow every
// focus-out, also the one that X sends when a window manager gives the window
// the focus that the pointer held (as on showing or restoring it): the window
// iconifies only when, the events handled, the focus is elsewhere.
bool focus_lost = false;

void note_focus(GLFWwindow*, int focused)
{
    focus_lost = focused == GLFW_FALSE;
}

// What the screen and the window are at one moment.
struct ScreenFigures {
    int mode_width = 0; // the mode in force on the primary monitor, where the window opens
    int mode_height = 0;
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    bool shown = false;       // mapped, not iconified
    bool focused = false;     // it has the keyboard
    bool full_screen = false; // it is on the monitor
    ManagerAnswer answer = ManagerAnswer::none;

    bool framebuffer_is_mode() const
    {
        return framebuffer_width == mode_width && framebuffer_height == mode_height;
    }
};

bool is_shown(const ScreenFigures& figures)
{
    return figures.shown;
}

bool is_settled_full_screen(const ScreenFigures& figures)
{
    return figures.shown && figures.focused && figures.full_screen && figures.answer != ManagerAnswer::pending &&
           figures.framebuffer_is_mode();
}

// Those the window opened with, which the picture is placed by, and the picture's size.
ScreenFigures at_open;
int picture_width = 0;
int picture_height = 0;

// The picture at the framebuffer's top-left corner, where a window of the
// picture's size would show it. There the screen shows it also when a
// window manager left the window larger than a switched mode.
PictureArea place_picture(const ScreenFigures& figures, int width, int height)
{
    return {.x = 0, .y = figures.framebuffer_height - height, .width = width, .height = height};
}

ScreenFigures read_figures(GLFWmonitor* monitor)
{
    ScreenFigures now;
    if (const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr) {
        now.mode_width = mode->width;
        now.mode_height = mode->height;
    }
    glfwGetFramebufferSize(window, &now.framebuffer_width, &now.framebuffer_height);
    now.shown = glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_TRUE &&
                glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_FALSE;
    now.focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE;
    now.full_screen = glfwGetWindowMonitor(window) != nullptr;
    if (now.full_screen) now.answer = full_screen_answer(window);
    return now;
}

// Showing a window and a window manager's answer to the full-screen request
// reach the window as events, as does the mode switch: until then the window
// may be unmapped, and the framebuffer may still have the size asked for, or
// the old mode's (the size a window manager knew when it answered). Events
// are processed until the figures are as wanted, for at most this long.
constexpr double settle_seconds = 1.0;
constexpr double settle_poll_seconds = 0.01;
// A window manager's answer is a few requests (the state, the size), which
// the window may see half done: its figures count once they have held this long.
constexpr double steady_seconds = 0.1;
// A request to show the window or give it the keyboard that the window
// manager has not answered yet is made again after this; the full screen
// is asked for again after the longer time.
constexpr double request_interval = 0.1;
constexpr double full_screen_request_interval = 0.25;

// A hidden window (one that the manager left unmapped or iconified) is
// asked to show, a shown full-screen one asks for the keyboard, and for the
// full screen again when the manager made it full screen at another size
// than the mode's (it sized it to the monitor as it knew it, before the
// switch, and did not follow it). Returns the figures as they are at the
// end, as wanted or not.
ScreenFigures settle_window(GLFWmonitor* monitor, bool (*wanted)(const ScreenFigures&))
{
    double start = glfwGetTime();
    double deadline = start + settle_seconds;
    double last_request = start - request_interval;
    double last_full_screen_request = start;
    double wanted_since = start;
    ScreenFigures now = read_figures(monitor);
    // A window that another program destroyed meanwhile settles no more.
    for (double time = start; time < deadline && display_error() == DisplayError::none; time = glfwGetTime()) {
        if (!wanted(now)) {
            wanted_since = -1.0;
        } else if (wanted_since < 0.0) {
            wanted_since = time;
        } else if (now.answer != ManagerAnswer::full_screen || time - wanted_since >= steady_seconds) {
            break;
        }
        if (time - last_request >= request_interval && !(now.shown && now.focused)) {
            if (now.shown) glfwFocusWindow(window);
            else ask_manager_to_show(window);
            last_request = time;
        }
        if (now.shown && now.answer == ManagerAnswer::full_screen && !now.framebuffer_is_mode() &&
            time - last_full_screen_request >= full_screen_request_interval) {
            ask_manager_for_full_screen(window);
            last_full_screen_request = time;
        }
        glfwWaitEventsTimeout(settle_poll_seconds);
        now = read_figures(monitor);
    }
    restored = false;
    return now;
}

// Once the events are handled: a restored full-screen window settles anew,
// one that has lost the focus iconifies.
void follow_events()
{
    GLFWmonitor* monitor = glfwGetWindowMonitor(window);
    if (restored) settle_window(monitor, is_settled_full_screen);
    if (!focus_lost) return;
    focus_lost = false;
    if (monitor != nullptr && !iconified && glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_FALSE)
        glfwIconifyWindow(window);
}

// The library copies the pictures (on X into the window's _NET_WM_ICON).
void set_icon(std::span<const WindowIconImage> icon)
{
    if (icon.empty()) return;
    std::vector<GLFWimage> images;
    for (const WindowIconImage& picture : icon)
        images.push_back({picture.width, picture.height, const_cast<unsigned char*>(picture.rgba)});
    glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

// The screen the window is on: its own monitor when full screen, else the
// primary one, where a plain window opens.
const GLFWvidmode* screen_mode()
{
    GLFWmonitor* monitor = window != nullptr ? glfwGetWindowMonitor(window) : nullptr;
    if (monitor == nullptr) monitor = glfwGetPrimaryMonitor();
    return monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
}

} // namespace

bool window_init()
{
    handle_display_loss();
    if (glfwInit() != GLFW_TRUE) return false;
    static bool registered = false;
    if (!registered) registered = std::atexit(terminate_at_exit) == 0;
    set_check_failure_cleanup(window_terminate);
#ifdef _WIN32
    // Waits are otherwise rounded up to the system's 15.6 ms timer tick,
    // longer than a frame at 60 Hz. Windows ends the request with the process.
    timeBeginPeriod(1);
#endif
    return true;
}

bool window_open(const WindowDesc& desc)
{
    // Before the window can switch the mode: the full screen below, and
    // each restore of the iconified full-screen window.
    note_screen_configuration();
    // From the window's first request on: another program can destroy it
    // as soon as it exists, while it is made, or while it settles.
    handle_display_errors();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, desc.gl_major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, desc.gl_minor);
    glfwWindowHint(GLFW_RESIZABLE, desc.resizable ? GLFW_TRUE : GLFW_FALSE);
    // A window made full screen has no border, nor the plain one it is first.
    glfwWindowHint(GLFW_DECORATED, desc.decorated && !desc.fullscreen ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, desc.red_bits);
    glfwWindowHint(GLFW_GREEN_BITS, desc.green_bits);
    glfwWindowHint(GLFW_BLUE_BITS, desc.blue_bits);
    glfwWindowHint(GLFW_ALPHA_BITS, desc.alpha_bits);
    glfwWindowHint(GLFW_DEPTH_BITS, desc.depth_bits);
    glfwWindowHint(GLFW_STENCIL_BITS, desc.stencil_bits);

    // Shown once it exists: GLFW waits for a window it shows to become
    // viewable, and without end when other events come meanwhile, as they do
    // when a window manager keeps the window iconified.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE); // see note_focus
    window = glfwCreateWindow(desc.width, desc.height, desc.title, nullptr, nullptr);
    if (window == nullptr) return false;
    // Before the window shows, so that the window manager has it from the start.
    set_icon(desc.icon);
    iconified = false;
    focus_lost = false;
    glfwSetWindowIconifyCallback(window, note_iconified);
    glfwSetWindowFocusCallback(window, note_focus);
    // Before the events of the settling below, which may carry the first keys.
    presses.forget();
    glfwSetKeyCallback(window, note_key);
    picture_width = desc.width;
    picture_height = desc.height;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    at_open = settle_window(monitor, is_shown);
    if (desc.fullscreen && monitor != nullptr && at_open.shown) {
        // A monitor that cannot switch to the asked size (a virtual display
        // with one fixed mode, say) leaves the full-screen window at its own
        // mode, which the picture is placed in (window_picture_area).
        glfwSetWindowMonitor(window, monitor, 0, 0, desc.width, desc.height,
                             desc.refresh_rate > 0 ? desc.refresh_rate : GLFW_DONT_CARE);
        at_open = settle_window(monitor, is_settled_full_screen);
    } else if (at_open.shown) {
        // Without a window manager nothing else gives a window the keyboard:
        // keys would go to whatever lies under the pointer, which need not be this.
        glfwFocusWindow(window);
    }
    glfwMakeContextCurrent(window);
    // Again, for a window library that leaves Xlib's own in force after
    // making the window and its context.
    handle_display_errors();
    return true;
}

bool window_shown()
{
    return window != nullptr && at_open.shown;
}

bool window_fits_screen()
{
    if (window == nullptr) return true;
    bool fits_mode = picture_width <= at_open.mode_width && picture_height <= at_open.mode_height;
    // A plain window may be fitted to the screen, borders and all, by a
    // window manager (or Wine): it is the screen that must be large enough.
    if (glfwGetWindowMonitor(window) == nullptr) return fits_mode;
    return fits_mode && picture_width <= at_open.framebuffer_width && picture_height <= at_open.framebuffer_height;
}

PictureArea window_picture_area()
{
    return place_picture(at_open, picture_width, picture_height);
}

void window_swap_interval(int interval)
{
    glfwSwapInterval(interval);
}

void window_swap_buffers()
{
    glfwSwapBuffers(window);
    glfwPollEvents();
    follow_events();
}

void window_wait_events(double timeout)
{
    glfwWaitEventsTimeout(timeout);
    follow_events();
}

bool window_is_open()
{
    return window != nullptr && !glfwWindowShouldClose(window) && display_error() == DisplayError::none;
}

bool window_iconified()
{
    return window != nullptr && iconified;
}

int window_refresh_rate()
{
    const GLFWvidmode* mode = screen_mode();
    return mode != nullptr ? mode->refreshRate : 0;
}

int window_get_key(int key)
{
    if (window == nullptr) return 0;
    return presses.ask(key, glfwGetKey(window, key) == GLFW_PRESS);
}

bool window_gamepad(int index, PadState& pad)
{
    GLFWgamepadstate state;
    if (glfwGetGamepadState(GLFW_JOYSTICK_1 + index, &state) != GLFW_TRUE) return false;
    std::copy(std::begin(state.buttons), std::end(state.buttons), pad.buttons);
    std::copy(std::begin(state.axes), std::end(state.axes), pad.axes);
    return true;
}

double window_get_time()
{
    return glfwGetTime();
}

void window_close()
{
    if (window != nullptr) glfwDestroyWindow(window);
    window = nullptr;
}

void window_terminate()
{
    window = nullptr;
    terminated = true;
    glfwTerminate();
    note_screen_restored();
}

bool window_terminated()
{
    return terminated;
}

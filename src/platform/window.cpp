// The window layer over GLFW 3: window, swaps, waits, keys, pads, clock, the end on every way out.
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "base/check.h"
#include "platform/crash_watcher.h"
#include "platform/display_loss.h"
#include "platform/pad_state.h"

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
// The keys pressed since each was last asked for. Events are handled during
// the swap and the wait for the next frame, so a key pressed and released
// within one of them would never be seen held.
bool pressed_since_asked[GLFW_KEY_LAST + 1] = {};

// A full-screen window changes the video mode, which GLFW restores only in
// glfwTerminate: make sure that runs on every way out of the process.
void terminate_at_exit()
{
    window_terminate();
}

void note_iconified(GLFWwindow*, int now_iconified)
{
    iconified = now_iconified == GLFW_TRUE;
}

void note_key(GLFWwindow*, int key, int, int action, int)
{
    if (action == GLFW_PRESS && key >= 0 && key <= GLFW_KEY_LAST) pressed_since_asked[key] = true;
}

// A monitor that cannot switch to the asked size (a virtual display with one
// fixed mode, say) leaves a full-screen window at the monitor's own size,
// with the 640 x 480 viewport in its bottom-left corner. A borderless window
// of the asked size over the monitor's top-left corner shows the whole
// picture instead.
void keep_asked_size(GLFWmonitor* monitor, int width, int height)
{
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    glfwGetFramebufferSize(window, &framebuffer_width, &framebuffer_height);
    if (framebuffer_width == width && framebuffer_height == height) return;
    int x = 0;
    int y = 0;
    glfwGetMonitorPos(monitor, &x, &y);
    glfwSetWindowMonitor(window, nullptr, x, y, width, height, GLFW_DONT_CARE);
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
    note_screen_configuration();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, desc.gl_major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, desc.gl_minor);
    glfwWindowHint(GLFW_RESIZABLE, desc.resizable ? GLFW_TRUE : GLFW_FALSE);
    // Full-screen windows have no border anyway; a full-screen window that
    // falls back to a plain one (keep_asked_size) must not get one either.
    glfwWindowHint(GLFW_DECORATED, desc.decorated && !desc.fullscreen ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_REFRESH_RATE, desc.refresh_rate > 0 ? desc.refresh_rate : GLFW_DONT_CARE);
    glfwWindowHint(GLFW_RED_BITS, desc.red_bits);
    glfwWindowHint(GLFW_GREEN_BITS, desc.green_bits);
    glfwWindowHint(GLFW_BLUE_BITS, desc.blue_bits);
    glfwWindowHint(GLFW_ALPHA_BITS, desc.alpha_bits);
    glfwWindowHint(GLFW_DEPTH_BITS, desc.depth_bits);
    glfwWindowHint(GLFW_STENCIL_BITS, desc.stencil_bits);

    GLFWmonitor* monitor = desc.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    window = glfwCreateWindow(desc.width, desc.height, desc.title, monitor, nullptr);
    if (window == nullptr) return false;
    if (monitor != nullptr) keep_asked_size(monitor, desc.width, desc.height);
    set_icon(desc.icon);
    // Without a window manager nothing else gives a window the keyboard: keys
    // would go to whatever lies under the pointer, which need not be this.
    glfwFocusWindow(window);
    iconified = false;
    glfwSetWindowIconifyCallback(window, note_iconified);
    std::fill(std::begin(pressed_since_asked), std::end(pressed_since_asked), false);
    glfwSetKeyCallback(window, note_key);
    glfwMakeContextCurrent(window);
    handle_display_errors();
    return true;
}

bool window_fits_screen()
{
    const GLFWvidmode* mode = screen_mode();
    if (window == nullptr || mode == nullptr) return true;
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    return width <= mode->width && height <= mode->height;
}

void window_swap_interval(int interval)
{
    glfwSwapInterval(interval);
}

void window_swap_buffers()
{
    glfwSwapBuffers(window);
    glfwPollEvents();
}

void window_wait_events(double timeout)
{
    glfwWaitEventsTimeout(timeout);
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
    bool pressed = std::exchange(pressed_since_asked[key], false);
    return pressed || glfwGetKey(window, key) == GLFW_PRESS ? 1 : 0;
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

// The window layer over GLFW 3: window and full screens, swaps, waits, keys, pads, clock, the ends.
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "base/check.h"
#include "platform/crash_watcher.h"
#include "platform/desktop_watch.h"
#include "platform/display_loss.h"
#include "platform/kept_presses.h"
#include "platform/pad_library.h"
#include "platform/pad_state.h"
#include "platform/process.h"
#include "platform/timer_period.h"
#include "platform/window_manager.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

static_assert(KEY_M == GLFW_KEY_M);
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

// What the screen and the window are at one moment.
struct ScreenFigures {
    int mode_width = 0; // the mode in force on the primary monitor, where the window opens
    int mode_height = 0;
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    bool shown = false;       // mapped, not iconified
    bool iconic = false;      // iconified, as the window manager says
    bool focused = false;     // it has the keyboard
    bool full_screen = false; // it is on the monitor
    // Whether the full-screen window lies at the monitor's corner: a manager
    // may place a window that it maps full screen as any other (awesome
    // below its bar).
    bool at_monitor_corner = false;
    ManagerAnswer answer = ManagerAnswer::none;

    bool framebuffer_is_mode() const
    {
        return framebuffer_width == mode_width && framebuffer_height == mode_height;
    }
};

// What a settling window waits for: to be shown, or to be shown full
// screen as the mode in force, with the keyboard.
enum class SettleGoal { shown, full_screen };

// A window settling: its figures are read and what the window manager has
// not done is asked again, a little at every frame (or in a loop, where the
// answer is needed at once), until the figures are as wanted or the time
// is up. A manager that keeps a border or a tile around the window never
// makes it full screen: the window then has what the manager gave it.
struct Settling {
    bool active = false;
    SettleGoal goal = SettleGoal::shown;
    // A window that a manager iconified is shown only when it has to be
    // (on opening): else its user iconified it, and iconified it stays.
    bool shows_iconified = false;
    double deadline = 0.0;
    double last_request = 0.0;
    double last_full_screen_request = 0.0;
    double wanted_since = -1.0;
    // Since when it has been hidden, if it is.
    double hidden_since = -1.0;
    // It has had the keyboard since it began settling; a window manager
    // that has just come may move the keyboard about as it starts.
    bool had_focus = false;
    bool manager_starting = false;
};

// What the plain window is when the toggle key makes one: its frame, and
// its place and size before the window went full screen, if it was plain.
struct PlainWindow {
    bool decorated = false;
    bool fit_work_area = false;
    bool known = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The primary monitor's work area as the desktop had it when the window
// opened, before any switch of the mode: a window that leaves the switched
// full screen fits the desktop that comes back, whose work area a window
// manager tells only some time after.
struct WorkArea {
    int x = 0;
    int y = 0;
    PixelSize size;
};

// Everything the window layer knows, from window_init to window_terminate.
// The library's callbacks reach it through the window's user pointer.
struct WindowLayer {
    GLFWwindow* window = nullptr;
    // Kept by the library's callback: asking the window each frame would
    // cost a round trip to the X server.
    bool iconified = false;
    // Set when a full-screen window is restored: GLFW switches the mode
    // again, which the window manager may not follow (follow_events).
    bool restored = false;
    // F11 or Alt+Enter asks for the switch between a window and the full
    // screen, made once the events are handled (follow_events): the switch
    // itself handles events, which a callback must not.
    bool switch_asked = false;
    // A full-screen window that loses the focus to another window gives the
    // screen back (see note_focus and follow_focus); one that gets it back
    // settles again.
    bool focus_lost = false;
    bool focus_gained = false;
    // The screen given back while the full-screen window stays (a manager
    // that cannot restore an iconified window, the window without the focus).
    bool screen_given_back = false;
    // Iconified just now: the mode that the window library put back may be
    // another game's, not the desktop's.
    bool just_iconified = false;
    // Switched to the picture's size, at this rate: the mode to keep in force.
    bool mode_switched = false;
    int refresh_rate = 0;
    // When keep_keyboard last looked.
    double keyboard_checked_at = 0.0;
    // When another program last moved or sized the window, if it has since
    // keep_covering looked (a window that covers the monitor by itself):
    // set by the library's callbacks.
    double moved_at = -1.0;
    Settling settling;
    // The keys pressed since each was last asked for, by GLFW's key numbers.
    KeptPresses<GLFW_KEY_LAST + 1> presses;
    // Those the window last settled with (on opening, on each switch by the
    // toggle key), and the picture's size.
    ScreenFigures settled;
    PixelSize picture;
    // The framebuffer's size as it follows resizes, kept by the library's
    // callback: asking each frame would cost a round trip to the X server.
    PixelSize framebuffer;
    PlainWindow plain;
    WorkArea desktop_area;
};

// Made by window_init, ended by window_terminate; null before and after.
std::unique_ptr<WindowLayer> layer;

WindowLayer& layer_of(GLFWwindow* window)
{
    return *static_cast<WindowLayer*>(glfwGetWindowUserPointer(window));
}

// A full-screen window changes the video mode, which GLFW restores only in
// glfwTerminate: make sure that runs on every way out of the process.
void terminate_at_exit()
{
    window_terminate();
}

void note_iconified(GLFWwindow* changed, int now_iconified)
{
    WindowLayer& state = layer_of(changed);
    state.iconified = now_iconified == GLFW_TRUE;
    state.restored = !state.iconified && glfwGetWindowMonitor(changed) != nullptr;
    state.just_iconified = state.iconified && glfwGetWindowMonitor(changed) != nullptr;
}

void note_key(GLFWwindow* window, int key, int, int action, int mods)
{
    if (action != GLFW_PRESS) return;
    WindowLayer& state = layer_of(window);
    state.presses.note_press(key);
    if (key == GLFW_KEY_F11 || (key == GLFW_KEY_ENTER && (mods & GLFW_MOD_ALT) != 0)) state.switch_asked = true;
}

// GLFW's own iconifying would follow every focus-out, also the one that X
// sends when a window manager gives the window the focus that the pointer
// held (as on showing or restoring it): the window gives the screen back
// only when, the events handled, the focus is elsewhere.
void note_focus(GLFWwindow* window, int focused)
{
    WindowLayer& state = layer_of(window);
    state.focus_lost = focused == GLFW_FALSE;
    state.focus_gained = focused == GLFW_TRUE;
}

void note_framebuffer_size(GLFWwindow* window, int width, int height)
{
    WindowLayer& state = layer_of(window);
    state.framebuffer = {width, height};
    state.moved_at = glfwGetTime();
}

void note_position(GLFWwindow* window, int, int)
{
    layer_of(window).moved_at = glfwGetTime();
}

// `switched_to`: the mode that the window switched the screen to, if it did.
bool is_wanted(SettleGoal goal, const ScreenFigures& figures, const std::optional<PixelSize>& switched_to)
{
    if (goal == SettleGoal::shown) return figures.shown;
    const bool mode_kept = !switched_to || (figures.mode_width == switched_to->width &&
                                            figures.mode_height == switched_to->height);
    return figures.shown && figures.focused && figures.full_screen && figures.answer != ManagerAnswer::pending &&
           figures.framebuffer_is_mode() && figures.at_monitor_corner && mode_kept;
}

// The part of the framebuffer that the screen shows: all of it, but for a
// full-screen window that a window manager left larger than a switched mode,
// of which the mode's size at the top-left corner shows.
PixelSize shown_room(const WindowLayer& state)
{
    if (glfwGetWindowMonitor(state.window) == nullptr) return state.framebuffer;
    return {std::min(state.framebuffer.width, state.settled.mode_width),
            std::min(state.framebuffer.height, state.settled.mode_height)};
}

ScreenFigures read_figures(GLFWwindow* window, GLFWmonitor* monitor)
{
    ScreenFigures now;
    if (const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr) {
        now.mode_width = mode->width;
        now.mode_height = mode->height;
    }
    glfwGetFramebufferSize(window, &now.framebuffer_width, &now.framebuffer_height);
    now.iconic = glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE;
    now.shown = glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_TRUE && !now.iconic;
    now.focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE;
    now.full_screen = glfwGetWindowMonitor(window) != nullptr;
    if (now.full_screen) now.answer = full_screen_answer(window);
    if (now.full_screen) {
        int monitor_x = 0, monitor_y = 0, x = 0, y = 0;
        glfwGetMonitorPos(monitor, &monitor_x, &monitor_y);
        glfwGetWindowPos(window, &x, &y);
        now.at_monitor_corner = x == monitor_x && y == monitor_y;
    }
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
// A window manager that has just come may still be starting (reading its
// settings, taking the focus for itself) for this long more.
constexpr double manager_start_seconds = 2.0;
constexpr double full_screen_request_interval = 0.25;

void start_settling(WindowLayer& state, SettleGoal goal)
{
    const double now = glfwGetTime();
    state.settling = {.active = true,
                      .goal = goal,
                      .deadline = now + settle_seconds,
                      .last_request = now - request_interval,
                      .last_full_screen_request = now,
                      .wanted_since = -1.0,
                      .hidden_since = -1.0};
}

// The monitor covered at the mode asked for, as far as the manager (or,
// with none, the window itself) can make it so.
void ask_for_full_screen(WindowLayer& state, GLFWmonitor* monitor, const ScreenFigures& now)
{
    GLFWwindow* window = state.window;
    const PixelSize picture = state.picture;
    // Another program (another game's end, a window manager that sets its
    // own as it starts) switched the mode back: switched again while the
    // window has the keyboard, the screen its player's.
    if (state.mode_switched && now.focused && (now.mode_width != picture.width || now.mode_height != picture.height))
        glfwSetWindowMonitor(window, monitor, 0, 0, picture.width, picture.height,
                             state.refresh_rate > 0 ? state.refresh_rate : GLFW_DONT_CARE);
    if (now.answer == ManagerAnswer::none) {
        int x = 0, y = 0;
        glfwGetMonitorPos(monitor, &x, &y);
        cover_area_alone(window, x, y, now.mode_width, now.mode_height);
    } else if (now.answer == ManagerAnswer::pending || !now.framebuffer_is_mode() || !now.at_monitor_corner) {
        ask_manager_for_full_screen(window);
    }
}

// One look at the settling window: it has settled, or what is missing is
// asked for again where its interval has passed. A hidden window (one that
// the manager left unmapped or iconified) is asked to show, a shown one
// asks for the keyboard, and a full-screen one for the full screen again
// when the manager made it full screen at another size than the mode's
// (it sized it to the monitor as it knew it, before the switch, and did not
// follow it) or elsewhere than at the monitor's corner, did not make it full
// screen (it is back from another window as a tile), or when no manager
// takes part and it is not where it should be.
void step_settling(WindowLayer& state)
{
    Settling& settling = state.settling;
    if (!settling.active) return;
    GLFWwindow* window = state.window;
    GLFWmonitor* monitor = glfwGetWindowMonitor(window);
    if (monitor == nullptr) monitor = glfwGetPrimaryMonitor();
    const ScreenFigures now = read_figures(window, monitor);
    state.settled = now;
    state.framebuffer = {now.framebuffer_width, now.framebuffer_height};
    // Having had the keyboard, it lost it: to another window that its user
    // chose, or as its user or manager hid it. That is followed as any loss
    // of the keyboard (follow_focus, keep_keyboard), not undone.
    if (now.focused) {
        settling.had_focus = true;
    } else if (settling.had_focus && !settling.manager_starting) {
        settling.active = false;
        state.restored = false;
        state.focus_lost = true;
        return;
    }
    const double time = glfwGetTime();
    bool done = time >= settling.deadline || display_error() != DisplayError::none;
    if (!is_wanted(settling.goal, now, state.mode_switched ? std::optional(state.picture) : std::nullopt)) {
        settling.wanted_since = -1.0;
    } else if (settling.wanted_since < 0.0) {
        settling.wanted_since = time;
    } else if (now.answer != ManagerAnswer::full_screen || time - settling.wanted_since >= steady_seconds) {
        done = true;
    }
    if (done) {
        settling.active = false;
        state.restored = false;
        return;
    }
    // A manager that iconifies the window unmaps it and marks it iconic, in
    // either order: a window hidden and not marked is shown again only once
    // it has stayed so for a request's interval.
    if (now.shown) settling.hidden_since = -1.0;
    else if (settling.hidden_since < 0.0) settling.hidden_since = time;
    const bool left_hidden = !now.iconic && time - settling.hidden_since >= request_interval;
    if (time - settling.last_request >= request_interval && !(now.shown && now.focused)) {
        if (now.shown) ask_manager_for_focus(window);
        else if (settling.shows_iconified || left_hidden || !manager_present()) ask_manager_to_show(window);
        settling.last_request = time;
    }
    if (settling.goal == SettleGoal::full_screen && now.full_screen && now.shown &&
        time - settling.last_full_screen_request >= full_screen_request_interval) {
        ask_for_full_screen(state, monitor, now);
        settling.last_full_screen_request = time;
    }
}

// Settles the window before going on, where what it settles to is needed at once.
void settle_now(WindowLayer& state, SettleGoal goal)
{
    start_settling(state, goal);
    state.settling.shows_iconified = true;
    step_settling(state);
    while (state.settling.active) {
        glfwWaitEventsTimeout(settle_poll_seconds);
        step_settling(state);
    }
}

// Whether the monitor has a mode of exactly this size. GLFW would switch a
// monitor without one to its closest mode, which shows the picture no better
// than the mode in force.
bool has_mode_of_size(GLFWmonitor* monitor, PixelSize size)
{
    int count = 0;
    const GLFWvidmode* modes = glfwGetVideoModes(monitor, &count);
    for (int i = 0; modes != nullptr && i < count; ++i)
        if (modes[i].width == size.width && modes[i].height == size.height) return true;
    return false;
}

// The window covers the monitor: at the picture's size, the monitor switched
// to it (where it has that mode), or at the monitor's own mode, which the
// picture is scaled into (window_picture_area). A switch that fails leaves
// the window at the monitor's own mode too.
void take_monitor(WindowLayer& state, GLFWmonitor* monitor, bool switch_mode, int refresh_rate)
{
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    const PixelSize picture = state.picture;
    state.mode_switched = mode == nullptr || (switch_mode && has_mode_of_size(monitor, picture));
    state.refresh_rate = refresh_rate;
    if (state.mode_switched)
        glfwSetWindowMonitor(state.window, monitor, 0, 0, picture.width, picture.height,
                             refresh_rate > 0 ? refresh_rate : GLFW_DONT_CARE);
    else
        glfwSetWindowMonitor(state.window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    glfwSetInputMode(state.window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    // The frames are drawn meanwhile, at whatever size the window has.
    start_settling(state, SettleGoal::full_screen);
    step_settling(state);
}

WorkArea read_work_area(GLFWmonitor* monitor)
{
    WorkArea area;
    if (monitor != nullptr) glfwGetMonitorWorkarea(monitor, &area.x, &area.y, &area.size.width, &area.size.height);
    return area;
}

// The plain window's size: the picture's, or (fitted) the picture's times
// the largest whole factor that fits the desktop's work area with the
// window's frame, once it shows: for a hidden window GLFW asks the window
// manager for the frame and waits for the answer, for ever under some
// (fluxbox).
PixelSize plain_size(const WindowLayer& state)
{
    if (!state.plain.fit_work_area) return state.picture;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (glfwGetWindowAttrib(state.window, GLFW_VISIBLE) == GLFW_TRUE)
        glfwGetWindowFrameSize(state.window, &left, &top, &right, &bottom);
    const WorkArea& desktop = state.desktop_area;
    PixelSize room{desktop.size.width - left - right, desktop.size.height - top - bottom};
    int factor = std::max(1, whole_factor(state.picture, room));
    return {state.picture.width * factor, state.picture.height * factor};
}

// The plain window at the place and size it has in `plain`. A manager may
// put back, after the full screen, the place and size that it remembers
// from before (kwin: the picture's size, at the corner it had then): the
// window is asked again, until it is there or the settling time has passed.
// A place off by no more than the frame is the manager's way of framing it,
// which asking again would only move on.
void place_plain_window(WindowLayer& state)
{
    GLFWwindow* window = state.window;
    const PlainWindow& plain = state.plain;
    const double deadline = glfwGetTime() + settle_seconds;
    double last_request = -request_interval;
    for (;;) {
        int x = 0, y = 0, width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
        glfwGetWindowPos(window, &x, &y);
        glfwGetWindowSize(window, &width, &height);
        glfwGetWindowFrameSize(window, &left, &top, &right, &bottom);
        const bool placed = width == plain.width && height == plain.height && std::abs(x - plain.x) <= left + right &&
                            std::abs(y - plain.y) <= top + bottom;
        const double time = glfwGetTime();
        if (placed || time >= deadline || display_error() != DisplayError::none) return;
        if (time - last_request >= request_interval) {
            glfwSetWindowSize(window, plain.width, plain.height);
            glfwSetWindowPos(window, plain.x, plain.y);
            last_request = time;
        }
        glfwWaitEventsTimeout(settle_poll_seconds);
    }
}

// Back to a plain window: the one there was before, or (the game started
// full screen) one fitted to the work area at its centre, fitted again once
// the window manager has framed it.
void leave_monitor(WindowLayer& state)
{
    PlainWindow& plain = state.plain;
    const WorkArea& desktop = state.desktop_area;
    glfwSetInputMode(state.window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwSetWindowAttrib(state.window, GLFW_DECORATED, plain.decorated ? GLFW_TRUE : GLFW_FALSE);
    if (!plain.known) {
        PixelSize size = plain_size(state);
        plain.x = desktop.x + std::max(0, (desktop.size.width - size.width) / 2);
        plain.y = desktop.y + std::max(0, (desktop.size.height - size.height) / 2);
        plain.width = size.width;
        plain.height = size.height;
    }
    glfwSetWindowMonitor(state.window, nullptr, plain.x, plain.y, plain.width, plain.height, GLFW_DONT_CARE);
    ask_manager_for_plain_window(state.window);
    state.mode_switched = false;
    state.screen_given_back = false;
    // The mode the window library put back may be another game's.
    put_back_desktop_screen();
    settle_now(state, SettleGoal::shown);
    if (PixelSize fitted = plain_size(state); !plain.known && fitted != PixelSize{plain.width, plain.height}) {
        plain.width = fitted.width;
        plain.height = fitted.height;
    }
    place_plain_window(state);
}

// The toggle key's switch: a plain window goes borderless full screen,
// remembering where it was; a full-screen one, switched or not, goes back to
// a plain window (the mode, if switched, put back).
void switch_screen_use(WindowLayer& state)
{
    if (glfwGetWindowMonitor(state.window) != nullptr) {
        leave_monitor(state);
        return;
    }
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    if (primary == nullptr) return;
    PlainWindow& plain = state.plain;
    glfwGetWindowPos(state.window, &plain.x, &plain.y);
    glfwGetWindowSize(state.window, &plain.width, &plain.height);
    plain.known = true;
    take_monitor(state, primary, false, 0);
}

// The full-screen window takes the screen again: the mode switched anew
// where it was given back, the window settling.
void take_screen_again(WindowLayer& state, GLFWmonitor* monitor)
{
    if (state.mode_switched)
        glfwSetWindowMonitor(state.window, monitor, 0, 0, state.picture.width, state.picture.height,
                             state.refresh_rate > 0 ? state.refresh_rate : GLFW_DONT_CARE);
    state.screen_given_back = false;
    start_settling(state, SettleGoal::full_screen);
}

// A full-screen window that has lost the focus to another window iconifies
// where the manager can show it again, which gives the screen back; under
// any other it gives the screen back and stays. The focus back, it settles
// again (full screen again where the manager made it a tile meanwhile),
// taking the screen again where it gave it back.
void follow_focus(WindowLayer& state, GLFWmonitor* monitor)
{
    if (state.focus_lost) {
        state.focus_lost = false;
        // A settling window asks for the focus until it has had it
        // (step_settling); one whose focus went to no window asks for it
        // back (keep_keyboard).
        if (monitor != nullptr && !state.iconified && !state.screen_given_back && !state.settling.active &&
            glfwGetWindowAttrib(state.window, GLFW_FOCUSED) == GLFW_FALSE && another_window_focused(state.window)) {
            if (manager_restores_iconified(state.window)) {
                iconify_window(state.window);
            } else {
                put_back_desktop_screen();
                state.screen_given_back = true;
            }
        }
    }
    if (state.focus_gained) {
        state.focus_gained = false;
        if (monitor != nullptr && !state.iconified) take_screen_again(state, monitor);
    }
}

// A full-screen window in view without the keyboard, which no other window
// has either (a window manager that was starting took it, then left it to
// none), settles again, looked at this often: else no key reaches the game.
constexpr double keyboard_check_seconds = 0.5;

void keep_keyboard(WindowLayer& state, GLFWmonitor* monitor)
{
    if (monitor == nullptr || state.iconified || state.screen_given_back || state.settling.active) return;
    const double time = glfwGetTime();
    if (time - state.keyboard_checked_at < keyboard_check_seconds) return;
    state.keyboard_checked_at = time;
    if (glfwGetWindowAttrib(state.window, GLFW_FOCUSED) == GLFW_TRUE) return;
    // As the server has it now: a window that its manager is iconifying is
    // unmapped, and loses the focus, before the library hears of it.
    GLFWwindow* window = state.window;
    const bool in_view =
        glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_TRUE && glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_FALSE;
    if (in_view && !another_window_focused(window)) start_settling(state, SettleGoal::full_screen);
}

// A full-screen window with the keyboard that covers the monitor by itself
// (no manager takes part) settles again when another program has moved or
// sized it: a manager that knew the window before it bypassed the managers
// (GLFW's way where the first one did no EWMH) may lay it out again as one
// of its tiles whenever its layout changes, the screen's size included. It
// looks once the move is a request's interval old: a manager that lays it
// out for another window gives that one the keyboard just after.
void keep_covering(WindowLayer& state, GLFWmonitor* monitor)
{
    if (state.moved_at < 0.0 || glfwGetTime() - state.moved_at < request_interval) return;
    state.moved_at = -1.0;
    GLFWwindow* window = state.window;
    if (monitor == nullptr || state.iconified || state.screen_given_back || state.settling.active ||
        state.settled.answer != ManagerAnswer::none || glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_FALSE ||
        another_window_focused(window))
        return;
    start_settling(state, SettleGoal::full_screen);
}

// Ctrl-Z: a full-screen window is hidden, the screen given back, and the
// game stops; continued, it shows again and takes the screen again.
void stop_for_terminal_with_screen_back(WindowLayer& state, GLFWmonitor* monitor)
{
    if (monitor != nullptr) {
        // The window library hides no full-screen window.
        withdraw_window(state.window);
        put_back_desktop_screen();
    }
    stop_for_terminal();
    if (monitor == nullptr) return;
    if (manager_present()) mark_full_screen_before_mapping(state.window);
    ask_manager_to_show(state.window);
    take_screen_again(state, monitor);
    state.settling.shows_iconified = true;
}

// A window manager came, was replaced or went: the window settles under
// the new one, or under none, the full-screen window handed to a manager
// that has come where it bypassed the managers.
void follow_manager(WindowLayer& state, GLFWmonitor* monitor)
{
    if (monitor != nullptr && manager_present()) hand_window_to_manager(state.window);
    start_settling(state, monitor != nullptr ? SettleGoal::full_screen : SettleGoal::shown);
    // Whatever the manager did with it while it came or went, the game's
    // user did not iconify it; and a manager takes a while to start.
    state.settling.shows_iconified = true;
    state.settling.manager_starting = true;
    state.settling.deadline += manager_start_seconds;
}

// Once the events are handled: a killed watcher is started anew, a stop
// for the terminal made, a new window manager followed, a restored or
// refocused full-screen window settled anew, one that has lost the focus
// handled (to another window, or to none), one moved off the monitor put
// back, the settling carried on, and the toggle key's switch made.
void follow_events(WindowLayer& state)
{
    keep_crash_watcher();
    GLFWmonitor* monitor = glfwGetWindowMonitor(state.window);
    if (terminal_stop_signal() != 0) stop_for_terminal_with_screen_back(state, monitor);
    if (read_desktop_news().manager_changed) follow_manager(state, monitor);
    if (state.just_iconified) {
        // Whoever iconified it (its user, say), the settling does not undo it.
        state.just_iconified = false;
        state.settling.active = false;
        put_back_desktop_screen();
    }
    if (state.restored) {
        state.restored = false;
        start_settling(state, SettleGoal::full_screen);
    }
    follow_focus(state, monitor);
    keep_keyboard(state, monitor);
    keep_covering(state, monitor);
    step_settling(state);
    if (state.switch_asked && !state.iconified) switch_screen_use(state);
    state.switch_asked = false;
}

// The library copies the pictures (on X into the window's _NET_WM_ICON).
void set_icon(GLFWwindow* window, std::span<const WindowIconImage> icon)
{
    if (icon.empty()) return;
    std::vector<GLFWimage> images;
    for (const WindowIconImage& picture : icon)
        images.push_back({picture.width, picture.height, const_cast<unsigned char*>(picture.rgba)});
    glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

// The open window, or null.
GLFWwindow* open_window()
{
    return layer != nullptr ? layer->window : nullptr;
}

// The screen the window is on: its own monitor when full screen, else the
// primary one, where a plain window opens.
const GLFWvidmode* screen_mode()
{
    GLFWwindow* window = open_window();
    GLFWmonitor* monitor = window != nullptr ? glfwGetWindowMonitor(window) : nullptr;
    if (monitor == nullptr) monitor = glfwGetPrimaryMonitor();
    return monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
}

} // namespace

bool window_init()
{
    handle_display_loss();
    if (glfwInit() != GLFW_TRUE) return false;
    // Before any window can switch the mode.
    watch_desktop();
    [[maybe_unused]] static const bool terminates_at_exit = std::atexit(terminate_at_exit) == 0;
    set_check_failure_cleanup(window_terminate);
    ask_for_short_waits();
    keep_pad_library_loaded();
    layer = std::make_unique<WindowLayer>();
    return true;
}

bool window_open(const WindowDesc& desc)
{
    if (layer == nullptr) return false;
    WindowLayer& state = *layer;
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
    // A window made full screen has no border, nor the plain one it is
    // first: it gets one when the toggle key makes it plain.
    const bool plain_at_start = desc.mode == WindowMode::plain;
    glfwWindowHint(GLFW_DECORATED, desc.decorated && plain_at_start ? GLFW_TRUE : GLFW_FALSE);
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
    // Each window starts from nothing known: no key pressed, no switch asked.
    state = WindowLayer{};
    state.window = glfwCreateWindow(desc.width, desc.height, desc.title, nullptr, nullptr);
    if (state.window == nullptr) return false;
    GLFWwindow* window = state.window;
    // Before the window shows, so that the window manager has it from the start.
    set_icon(window, desc.icon);
    // Before the callbacks, which reach the state through it, and the events
    // of the settling below, which may carry the first keys.
    glfwSetWindowUserPointer(window, &state);
    glfwSetWindowIconifyCallback(window, note_iconified);
    glfwSetWindowFocusCallback(window, note_focus);
    glfwSetFramebufferSizeCallback(window, note_framebuffer_size);
    glfwSetWindowPosCallback(window, note_position);
    glfwSetKeyCallback(window, note_key);
    watch_window(window);
    state.picture = {desc.width, desc.height};
    state.plain = {.decorated = desc.decorated, .fit_work_area = desc.fit_work_area};
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    state.desktop_area = read_work_area(monitor);
    // Before it shows, so that the window manager places it at that size.
    const PixelSize unframed = plain_size(state);
    if (plain_at_start && unframed != state.picture) glfwSetWindowSize(window, unframed.width, unframed.height);
    // A manager maps it full screen at once.
    if (!plain_at_start && manager_present()) mark_full_screen_before_mapping(window);
    settle_now(state, SettleGoal::shown);
    if (!plain_at_start && monitor != nullptr && state.settled.shown) {
        take_monitor(state, monitor, desc.mode == WindowMode::full_screen, desc.refresh_rate);
    } else if (state.settled.shown) {
        // Framed now: a frame that leaves the work area too small for the
        // window takes a factor off.
        if (PixelSize framed = plain_size(state); framed != unframed)
            glfwSetWindowSize(window, framed.width, framed.height);
        // Without a window manager nothing else gives a window the keyboard:
        // keys would go to whatever lies under the pointer, which need not be this.
        ask_manager_for_focus(window);
    }
    // Iconified while it opened (by a manager that starts windows so), it has been shown since.
    state.just_iconified = false;
    glfwMakeContextCurrent(window);
    // Again, for a window library that leaves Xlib's own in force after
    // making the window and its context.
    handle_display_errors();
    return true;
}

bool window_shown()
{
    return open_window() != nullptr && layer->settled.shown;
}

bool window_fits_screen()
{
    if (open_window() == nullptr) return true;
    const WindowLayer& state = *layer;
    const PixelSize picture = state.picture;
    // It is the monitor that must be large enough: a window manager may fit
    // a plain window to it, borders and all (so does Wine), and keep a
    // border or a tile around a full-screen one, where the picture is placed
    // as in any window.
    return picture.width <= state.settled.mode_width && picture.height <= state.settled.mode_height;
}

PictureArea window_picture_area()
{
    if (open_window() == nullptr) return {};
    return place_picture(layer->picture, layer->framebuffer, shown_room(*layer));
}

void window_swap_interval(int interval)
{
    glfwSwapInterval(interval);
}

void window_swap_buffers()
{
    if (open_window() == nullptr) return;
    glfwSwapBuffers(layer->window);
    window_poll_events();
}

void window_poll_events()
{
    if (open_window() == nullptr) return;
    glfwPollEvents();
    follow_events(*layer);
}

void window_wait_events(double timeout)
{
    glfwWaitEventsTimeout(timeout);
    if (open_window() != nullptr) follow_events(*layer);
}

bool window_is_open()
{
    GLFWwindow* window = open_window();
    return window != nullptr && !glfwWindowShouldClose(window) && display_error() == DisplayError::none;
}

bool window_iconified()
{
    return open_window() != nullptr && layer->iconified;
}

bool window_covered()
{
    return open_window() != nullptr && !layer->iconified && ::window_covered_by_others();
}

int window_refresh_rate()
{
    const GLFWvidmode* mode = screen_mode();
    return mode != nullptr ? mode->refreshRate : 0;
}

int window_get_key(int key)
{
    GLFWwindow* window = open_window();
    if (window == nullptr) return 0;
    return layer->presses.ask(key, glfwGetKey(window, key) == GLFW_PRESS);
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
    if (GLFWwindow* window = open_window()) glfwDestroyWindow(window);
    if (layer != nullptr) layer->window = nullptr;
}

void window_terminate()
{
    layer.reset();
    glfwTerminate();
    // The mode the window library put back may be another game's.
    put_back_desktop_screen();
    stop_watching_desktop();
    note_screen_restored();
}

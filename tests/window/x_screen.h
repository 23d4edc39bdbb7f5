// The screen as the X tools report it: its mode, a window's place and full-screen state, the focus.
#pragma once

// The screen of the display in DISPLAY as the X tools report it: its mode,
// a window's place and state, the focus.

#include <string>

// The mode in force on the screen's output, as xrandr shows it: "640x480".
std::string screen_mode();
// Waits (up to start_timeout) until the screen's mode is this one.
bool wait_for_mode(const std::string& mode);
// Gives a 1920 x 1080 Xvfb screen a mode of 640 x 480 to switch to: the
// mode of 59.4 Hz that xrandr's --newmode makes from these timings.
void add_switchable_mode();

std::string focused_window_name();
// Waits (up to start_timeout) until the window of that name has the
// keyboard; a window manager that is still starting may take it a moment.
bool wait_for_focus(const std::string& name);

// The viewable window of that exact name, as the X server places it, and
// whether a window manager has marked it full screen (_NET_WM_STATE).
struct ViewableWindow {
    bool found = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool full_screen_state = false;

    std::string describe() const;
};

ViewableWindow viewable_window(const std::string& name);
// Whether the window of that exact name is iconified: its WM_STATE, which the window manager sets, says so.
bool window_iconic(const std::string& name);

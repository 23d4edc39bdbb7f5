#pragma once

// An X server of the test's own (Xvfb), for what the shared display cannot
// be: another size, video modes to switch between, a server to kill. While
// one lives, DISPLAY names it, so that the games and the harness's tools
// (xdotool, import, xrandr) started meanwhile use it; the test's own held
// connection stays on the shared display, which it was made to first.

#include <string>

#include "child_process.h"

struct ScratchDisplay {
    ChildProcess server;
    std::string name; // ":N" once the server is up
    std::string shared_display;

    // size: "1920x1080". Fails the test when the server does not come up.
    explicit ScratchDisplay(const std::string& size);
    ScratchDisplay(const ScratchDisplay&) = delete;
    ScratchDisplay& operator=(const ScratchDisplay&) = delete;
    ~ScratchDisplay();

    bool started() const { return !name.empty(); }

    // Adds a 640 x 480 mode at 60 Hz (xrandr --newmode, --addmode), which a
    // full-screen 640 x 480 window then switches the screen to.
    void add_640x480_mode();

    // What a window manager does for its user, to every window of the name:
    // the WM_DELETE_WINDOW request, and WM_STATE iconic or normal. Returns
    // the number of windows changed.
    int request_close(const std::string& window_name);
    int set_iconic(const std::string& window_name, bool iconic);

    // SIGKILL: the server is gone at once, every connection with it.
    void kill_server();
};

// The mode in force on the screen's output, as xrandr shows it: "640x480".
std::string screen_mode();

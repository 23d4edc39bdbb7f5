// The test's own connection to the X display, and displays of its own.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <stdlib.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "game_harness.h"

namespace {

// A connection to the named display (DISPLAY when null), retried until the
// server accepts one or time runs out.
Display* open_when_served(const char* name)
{
    auto deadline = std::chrono::steady_clock::now() + tool_timeout;
    Display* opened = XOpenDisplay(name);
    while (opened == nullptr && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        opened = XOpenDisplay(name);
    }
    return opened;
}

// An X server started without -noreset resets when its last client leaves,
// and drops the connections that come in meanwhile: a game started just
// after the previous test's last X tool could fail to open the display.
// Once this connection is made, the server cannot reset under the tests;
// it stays open until the test process ends.
Display* held_display()
{
    static Display* const display = open_when_served(nullptr);
    return display;
}

} // namespace

bool hold_display()
{
    bool held = held_display() != nullptr;
    const char* name = std::getenv("DISPLAY");
    EXPECT_TRUE(held) << "cannot connect to the X display \"" << (name ? name : "") << "\"";
    return held;
}

namespace {

// Calls change(display, window) for every window of the name on the display
// in DISPLAY, which may be a private one, over a connection of its own that is
// closed again at once: a connection that sees its server go ends the test.
// Returns the number of windows changed.
template <class Change>
int change_windows(const std::string& window_name, Change change)
{
    if (!hold_display()) return 0;
    std::istringstream ids(run_tool({"xdotool", "search", "--name", window_name}).out);
    Display* display = open_when_served(nullptr);
    if (display == nullptr) return 0;
    int changed = 0;
    for (Window id = 0; ids >> id;) changed += change(display, id) ? 1 : 0;
    XSync(display, False);
    XCloseDisplay(display);
    return changed;
}

} // namespace

bool window_manager_running()
{
    if (!hold_display()) return false;
    Display* display = open_when_served(nullptr);
    if (display == nullptr) return false;
    XWindowAttributes root{};
    bool redirected = XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
                      (root.all_event_masks & SubstructureRedirectMask) != 0;
    XCloseDisplay(display);
    return redirected;
}

// No window manager runs under Xvfb, and xdotool can only destroy a window
// or kill its client, so the test sends the close request itself.
int request_close(const std::string& window_name)
{
    return change_windows(window_name, [](Display* display, Window id) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        return XSendEvent(display, id, False, NoEventMask, &event) != 0;
    });
}

int set_iconic(const std::string& window_name, bool iconic)
{
    return change_windows(window_name, [iconic](Display* display, Window id) {
        Atom wm_state = XInternAtom(display, "WM_STATE", False);
        // ICCCM: the state, then the icon window (none).
        long state[2] = {iconic ? IconicState : NormalState, None};
        XChangeProperty(display, id, wm_state, wm_state, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(state), 2);
        return true;
    });
}

namespace {

bool has_size(Display* display, int width, int height)
{
    int screen = XDefaultScreen(display);
    return XDisplayWidth(display, screen) == width && XDisplayHeight(display, screen) == height;
}

// -displayfd: the server picks a free display number and writes it to the
// given descriptor (here its standard output) once it accepts connections.
// Starts one Xvfb; its display's name once it serves it at the asked size,
// else "" with the failure added to the test's record when `last` (the
// server is then ended).
std::string serve_display(ChildProcess& server, int width, int height, bool last)
{
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // What an earlier server of this test wrote there is not this one's number.
    std::filesystem::remove(artifact_path(".xvfb.stdout"));
    server = spawn({.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                    .working_dir = {},
                    .env = {},
                    .out_path = artifact_path(".xvfb.stdout"),
                    .err_path = artifact_path(".xvfb.stderr")});
    auto deadline = std::chrono::steady_clock::now() + tool_timeout;
    std::string number;
    while (server.running() && std::chrono::steady_clock::now() < deadline) {
        number = read_file(server.out_path);
        if (number.find('\n') != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (number.find('\n') == std::string::npos) {
        ProcessOutcome outcome = server.terminate(tool_timeout);
        if (last) ADD_FAILURE() << "Xvfb " << screen << " did not start: " << outcome.describe();
        return "";
    }
    std::string name(1, ':');
    name.append(number, 0, number.find('\n'));
    // Xvfb names its display before it serves it: a game started at once
    // could find no server there.
    Display* served = nullptr;
    while (served == nullptr && server.running() && std::chrono::steady_clock::now() < deadline) {
        served = XOpenDisplay(name.c_str());
        if (served == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool ours = served != nullptr && has_size(served, width, height);
    if (served != nullptr) XCloseDisplay(served);
    if (!ours) {
        ProcessOutcome outcome = server.terminate(tool_timeout);
        if (last)
            ADD_FAILURE() << "Xvfb " << screen << (served ? " lost its display " : " does not serve ") << name
                          << ": " << outcome.describe();
        return "";
    }
    return name;
}

} // namespace

PrivateDisplay::PrivateDisplay(int width, int height)
{
    const char* current = std::getenv("DISPLAY");
    previous_name = current ? current : "";
    // The process's own display (own_display.cpp) is made where there is none yet.
    if (!previous_name.empty()) hold_display();
    // Servers started side by side (other suites on the same machine) can
    // pick the same free display number, and then the display answers with
    // the other's screen, or not at all: such a server is replaced.
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts && name.empty(); ++attempt)
        name = serve_display(server, width, height, attempt == attempts);
    if (started()) setenv("DISPLAY", name.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay()
{
    if (started()) setenv("DISPLAY", previous_name.c_str(), 1);
    server.terminate(tool_timeout);
}

HidingWindowManager::HidingWindowManager()
{
    if (!hold_display()) return;
    connection = open_when_served(nullptr);
    if (connection == nullptr) return;
    Window root = XDefaultRootWindow(connection);
    // EWMH: a window of the manager's own names itself on the root and on
    // itself, and the root lists what the manager supports.
    Window check = XCreateSimpleWindow(connection, root, 0, 0, 1, 1, 0, 0, 0);
    Atom supporting = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window named : {root, check})
        XChangeProperty(connection, named, supporting, XA_WINDOW, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&check), 1);
    Atom supported[] = {XInternAtom(connection, "_NET_WM_STATE", False),
                        XInternAtom(connection, "_NET_WM_STATE_FULLSCREEN", False)};
    XChangeProperty(connection, root, XInternAtom(connection, "_NET_SUPPORTED", False), XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<unsigned char*>(supported), 2);
    XSelectInput(connection, root, SubstructureRedirectMask);
    XSync(connection, False);
}

HidingWindowManager::~HidingWindowManager()
{
    if (connection != nullptr) XCloseDisplay(connection);
}

OtherWindow::OtherWindow(const std::string& name, int width, int height)
{
    if (!hold_display()) return;
    connection = open_when_served(nullptr);
    if (connection == nullptr) return;
    window = XCreateSimpleWindow(connection, XDefaultRootWindow(connection), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0,
                                 WhitePixel(connection, XDefaultScreen(connection)));
    XStoreName(connection, window, name.c_str());
    // ICCCM: it takes the keyboard when the manager gives it.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(connection, window, &hints);
    XMapWindow(connection, window);
    XSync(connection, False);
}

OtherWindow::~OtherWindow()
{
    if (connection != nullptr) XCloseDisplay(connection);
}

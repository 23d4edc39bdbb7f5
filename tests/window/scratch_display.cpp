// X servers of the test's own, and what a window manager would do on them.
// Xlib is opened at run time, as in x_display.cpp.

#include "scratch_display.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include "game_harness.h"

namespace {

struct Xlib {
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XCloseDisplay) close_display = nullptr;
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XSendEvent) send_event = nullptr;
    decltype(&XChangeProperty) change_property = nullptr;
    decltype(&XSync) sync = nullptr;

    bool loaded() const
    {
        return open_display && close_display && intern_atom && send_event && change_property && sync;
    }
};

template <class Function>
void look_up(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const Xlib& xlib()
{
    static const Xlib functions = [] {
        Xlib result;
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return result;
        look_up(library, "XOpenDisplay", result.open_display);
        look_up(library, "XCloseDisplay", result.close_display);
        look_up(library, "XInternAtom", result.intern_atom);
        look_up(library, "XSendEvent", result.send_event);
        look_up(library, "XChangeProperty", result.change_property);
        look_up(library, "XSync", result.sync);
        return result;
    }();
    return functions;
}

// A connection for one change, closed again before the server can go away:
// a connection that sees its server die ends the test process.
using Connection = std::unique_ptr<Display, void (*)(Display*)>;

Connection connect(const std::string& display_name)
{
    const Xlib& x = xlib();
    EXPECT_TRUE(x.loaded()) << "libX11.so.6 cannot be loaded";
    Display* display = x.loaded() ? x.open_display(display_name.c_str()) : nullptr;
    EXPECT_NE(display, nullptr) << "cannot connect to " << display_name;
    return {display, [](Display* d) {
                if (d != nullptr) xlib().close_display(d);
            }};
}

// Calls change(display, window) for every window of the name; returns how many.
template <class Change>
int change_windows(const std::string& display_name, const std::string& window_name, Change change)
{
    Connection display = connect(display_name);
    if (!display) return 0;
    std::istringstream ids(run_tool({"xdotool", "search", "--name", window_name}).out);
    int changed = 0;
    for (Window id = 0; ids >> id;) changed += change(display.get(), id) ? 1 : 0;
    xlib().sync(display.get(), False);
    return changed;
}

// Xvfb writes its display number, then a newline, once it accepts connections.
std::string wait_for_display_number(ChildProcess& server)
{
    auto deadline = std::chrono::steady_clock::now() + tool_timeout;
    while (std::chrono::steady_clock::now() < deadline && server.running()) {
        std::string written = read_file(server.out_path);
        std::size_t end = written.find('\n');
        if (end != std::string::npos) return std::string(":").append(written, 0, end);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

ScratchDisplay::ScratchDisplay(const std::string& size)
{
    // The shared display is held first, so that the test's connection is never to this one.
    if (!hold_display()) return;
    const char* shared = std::getenv("DISPLAY");
    shared_display = shared != nullptr ? shared : "";
    // Not to be mistaken for the number an earlier server wrote.
    std::filesystem::remove(artifact_path(".xvfb.stdout"));
    server = spawn({.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp",
                             "-noreset"},
                    .working_dir = {},
                    .env = {},
                    .out_path = artifact_path(".xvfb.stdout"),
                    .err_path = artifact_path(".xvfb.stderr")});
    name = wait_for_display_number(server);
    EXPECT_TRUE(started()) << "Xvfb " << size << " did not start: " << read_file(server.err_path);
    if (started()) setenv("DISPLAY", name.c_str(), 1);
}

ScratchDisplay::~ScratchDisplay()
{
    if (started()) setenv("DISPLAY", shared_display.c_str(), 1);
    server.kill_and_reap();
}

void ScratchDisplay::add_640x480_mode()
{
    run_tool({"xrandr", "--newmode", "640x480_60", "23.75", "640", "664", "720", "800", "480", "483", "487",
              "500", "-hsync", "+vsync"});
    run_tool({"xrandr", "--addmode", "screen", "640x480_60"});
}

int ScratchDisplay::request_close(const std::string& window_name)
{
    return change_windows(name, window_name, [](Display* display, Window id) {
        const Xlib& x = xlib();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = x.intern_atom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(x.intern_atom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        return x.send_event(display, id, False, NoEventMask, &event) != 0;
    });
}

int ScratchDisplay::set_iconic(const std::string& window_name, bool iconic)
{
    return change_windows(name, window_name, [iconic](Display* display, Window id) {
        const Xlib& x = xlib();
        Atom wm_state = x.intern_atom(display, "WM_STATE", False);
        // ICCCM: the state, then the icon window (none).
        long state[2] = {iconic ? IconicState : NormalState, None};
        x.change_property(display, id, wm_state, wm_state, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(state), 2);
        return true;
    });
}

void ScratchDisplay::kill_server()
{
    server.kill_and_reap();
}

std::string screen_mode()
{
    // "screen connected 640x480+0+0 0mm x 0mm", with "primary" before the size on some servers.
    std::istringstream lines(run_tool({"xrandr"}).out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find(" connected ");
        if (at == std::string::npos) continue;
        std::string geometry = line.substr(at + 11);
        if (geometry.starts_with("primary ")) geometry.erase(0, 8);
        return geometry.substr(0, geometry.find('+'));
    }
    return {};
}

// The test's own connection to the X display. Xlib is opened at run time:
// the test executable does not link it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "game_harness.h"

namespace {

struct Xlib {
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XSendEvent) send_event = nullptr;
    decltype(&XSync) sync = nullptr;

    bool loaded() const { return open_display && intern_atom && send_event && sync; }
};

template <class Function>
void look_up(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

// Loaded once and kept: unloading would leave what Xlib keeps in its
// globals looking like leaks to the sanitizer build.
const Xlib& xlib()
{
    static const Xlib functions = [] {
        Xlib result;
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return result;
        look_up(library, "XOpenDisplay", result.open_display);
        look_up(library, "XInternAtom", result.intern_atom);
        look_up(library, "XSendEvent", result.send_event);
        look_up(library, "XSync", result.sync);
        return result;
    }();
    return functions;
}

// An X server started without -noreset resets when its last client leaves,
// and drops the connections that come in meanwhile: a game started just
// after the previous test's last X tool could fail to open the display.
// Once this connection is made, the server cannot reset under the tests;
// it stays open until the test process ends.
Display* held_display()
{
    static Display* const display = []() -> Display* {
        const Xlib& x = xlib();
        if (!x.loaded()) return nullptr;
        auto deadline = std::chrono::steady_clock::now() + tool_timeout;
        Display* opened = x.open_display(nullptr);
        while (opened == nullptr && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            opened = x.open_display(nullptr);
        }
        return opened;
    }();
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

// No window manager runs under Xvfb, and xdotool can only destroy a window
// or kill its client, so the test sends the close request itself.
int request_close(const std::string& window_name)
{
    if (!hold_display()) return 0;
    std::istringstream ids(run_tool({"xdotool", "search", "--name", window_name}).out);
    const Xlib& x = xlib();
    Display* display = held_display();
    int sent = 0;
    for (Window id = 0; ids >> id;) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = x.intern_atom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(x.intern_atom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sent += x.send_event(display, id, False, NoEventMask, &event) != 0 ? 1 : 0;
    }
    x.sync(display, False);
    return sent;
}

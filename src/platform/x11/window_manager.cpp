// The X window manager's side of the full-screen window: its EWMH state, requests to show it.
#include "platform/window_manager.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>

namespace {

// EWMH's actions on _NET_WM_STATE.
constexpr long state_remove = 0;
constexpr long state_add = 1;
// The request comes from an application, not from a pager.
constexpr long source_application = 1;

void change_full_screen_state(Display* display, Window window, long action)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = source_application;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &event);
}

} // namespace

ManagerAnswer full_screen_answer(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    Window window = glfwGetX11Window(handle);
    // Without a manager that does EWMH's full screen, GLFW's window bypasses
    // whatever manager there is and covers the monitor itself.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.override_redirect)
        return ManagerAnswer::none;
    Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &bytes_after, &data) != Success)
        return ManagerAnswer::pending;
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        // Format 32 comes as longs, whatever their size.
        const auto* states = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || states[i] == full_screen;
    }
    if (data != nullptr) XFree(data);
    return found ? ManagerAnswer::full_screen : ManagerAnswer::pending;
}

void ask_manager_to_show(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    XMapRaised(display, glfwGetX11Window(handle));
    XFlush(display);
}

void ask_manager_for_full_screen(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    Window window = glfwGetX11Window(handle);
    // The manager answers an added state it already has with nothing: taken
    // away and added again, the window is sized to the monitor as it is now.
    change_full_screen_state(display, window, state_remove);
    change_full_screen_state(display, window, state_add);
    XFlush(display);
}

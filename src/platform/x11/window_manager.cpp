// The X window manager's side of the window: its EWMH state and actions, requests to show, focus and iconify it.
#include "platform/window_manager.h"

#include <cstring>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>

#include "platform/desktop_watch.h"
#include "platform/x11/display_refusals.h"

namespace {

// EWMH's actions on _NET_WM_STATE.
constexpr long state_remove = 0;
constexpr long state_add = 1;
// The request comes from an application, not from a pager.
constexpr long source_application = 1;

// The event names the window but goes to the root, where a manager listens through the two
// substructure masks. The third data word stays zero. The event is only queued here: the caller
// has to flush.
void send_to_manager(Display* display, Window window, const char* message, long first, long second, long fourth)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    event.xclient.data.l[3] = fourth;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &event);
}

// The zero third word says that no second state changes along with this one. The source goes in
// the fourth word, where EWMH expects it for this message.
void change_full_screen_state(Display* display, Window window, long action)
{
    send_to_manager(display, window, "_NET_WM_STATE", action,
                    static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)), source_application);
}

// Whether the window's atom list property holds the atom.
bool atom_list_has(Display* display, Window window, const char* property, const char* wanted)
{
    Atom atom = XInternAtom(display, wanted, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    // Reads at most the first 64 atoms. A property the window does not have still gives Success,
    // with type None and no items, so the answer is then false.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &bytes_after, &data) != Success)
        return false;
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        // Format 32 comes as longs, whatever their size.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == atom;
    }
    // Xlib allocates the data, and the caller has to free it even when its type was not the one
    // wanted.
    if (data != nullptr) XFree(data);
    return found;
}

// Override-redirect tells managers to leave the window alone. If the attributes cannot be read,
// the window counts as managed.
bool bypasses_managers(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.override_redirect;
}

} // namespace

// Gets its answer from the window's own _NET_WM_STATE, read anew at each call. While the
// full-screen atom is absent the answer stays pending, so a caller can ask again after a request.
ManagerAnswer full_screen_answer(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    Window window = glfwGetX11Window(handle);
    // Without a manager, or bypassing it, the window covers the monitor itself.
    if (!manager_present() || bypasses_managers(display, window)) return ManagerAnswer::none;
    return atom_list_has(display, window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN") ? ManagerAnswer::full_screen
                                                                                          : ManagerAnswer::pending;
}

// ICCCM's WM_STATE, which the manager sets and GLFW reads for iconified.
constexpr long normal_state = 1;
constexpr long iconic_state = 3;

// With no manager running, nobody else would turn WM_STATE from iconic back to normal, and GLFW
// would go on taking the window for iconified. So the property is rewritten here, before the
// window is mapped. With a manager, mapping alone is the request.
void ask_manager_to_show(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    Window window = glfwGetX11Window(handle);
    if (!manager_present()) {
        Atom wm_state = XInternAtom(display, "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long bytes_after = 0;
        unsigned char* data = nullptr;
        // WM_STATE has its own atom as its type. Type, format and count are tested before the data
        // is read, since a window without the property gives no items.
        if (XGetWindowProperty(display, window, wm_state, 0, 2, False, wm_state, &type, &format, &count,
                               &bytes_after, &data) == Success &&
            type == wm_state && format == 32 && count >= 1 && *reinterpret_cast<long*>(data) == iconic_state) {
            // Xlib takes format 32 data as longs, so the array has to be of longs even where they
            // are 64 bits wide. The second item is the icon window, here none.
            long state[2] = {normal_state, None};
            XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(state), 2);
        }
        if (data != nullptr) XFree(data);
    }
    XMapRaised(display, window);
    XFlush(display);
}

// Asks in two ways: by a message to the manager, if there is one, then by raising and focusing the
// window directly. The second way also serves when no manager runs.
void ask_manager_for_focus(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    Window window = glfwGetX11Window(handle);
    if (manager_present()) send_to_manager(display, window, "_NET_ACTIVE_WINDOW", source_application, CurrentTime, 0);
    XWindowAttributes attributes;
    // The server refuses focus to a window that is not viewable, so an unmapped one is skipped. It
    // may still be unmapped between this test and the request, which is why the refusal is passed
    // over below.
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable) {
        XRaiseWindow(display, window);
        pass_over_refusals(display, [&] { XSetInputFocus(display, window, RevertToParent, CurrentTime); });
    }
    XFlush(display);
}

void ask_manager_for_full_screen(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    Window window = glfwGetX11Window(handle);
    // The manager answers an added state it already has with nothing: taken
    // away and added again, the window is sized to the monitor as it is now.
    change_full_screen_state(display, window, state_remove);
    // Requests on one connection arrive in the order they were made, so the removal comes before
    // this addition.
    change_full_screen_state(display, window, state_add);
    XFlush(display);
}

// Without a manager there is nobody to act on the message, so nothing is sent.
void ask_manager_for_plain_window(GLFWwindow* handle)
{
    if (!manager_present()) return;
    Display* display = glfwGetX11Display();
    change_full_screen_state(display, glfwGetX11Window(handle), state_remove);
    XFlush(display);
}

// Writes the property itself instead of sending a message: under EWMH a manager reads the initial
// state from it when the window is mapped. Replacing the list drops any other state in it. There
// is no flush here, so the caller's next one sends it.
void mark_full_screen_before_mapping(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, glfwGetX11Window(handle), XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&full_screen), 1);
}

// Returns false and changes nothing when the window does not bypass the managers. Otherwise the
// order matters: a manager is asked about a window only when it is mapped without
// override-redirect. So the window is unmapped, the attribute cleared and the state written, and
// only then is it mapped again.
bool hand_window_to_manager(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    Window window = glfwGetX11Window(handle);
    if (!bypasses_managers(display, window)) return false;
    XUnmapWindow(display, window);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = False;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    mark_full_screen_before_mapping(handle);
    XMapRaised(display, window);
    XFlush(display);
    return true;
}

// Returns true when it had to request a change, and false when the window already covers the area
// or cannot be read. A repeated call therefore sends nothing once the window is in place. Width
// and height must be positive, as the server refuses a zero size.
bool cover_area_alone(GLFWwindow* handle, int x, int y, int width, int height)
{
    Display* display = glfwGetX11Display();
    Window window = glfwGetX11Window(handle);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    Window child = None;
    int root_x = 0;
    int root_y = 0;
    // The attributes give the position relative to the parent, which may be a manager's frame. A
    // window at 2, 20 in a borderless frame at 100, 50 is at 102, 70 on the root, and that is what
    // has to match x and y.
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &root_x, &root_y, &child);
    bool placed = root_x == x && root_y == y && attributes.width == width && attributes.height == height &&
                  attributes.border_width == 0 && attributes.map_state == IsViewable;
    if (placed) return false;
    // A manager that framed the window before it bypassed the managers (GLFW
    // sets that on a mapped window) may have left a border on it.
    XSetWindowBorderWidth(display, window, 0);
    XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XMapRaised(display, window);
    XFlush(display);
    return true;
}

// Relies on the actions the manager itself lists on the window. Without a manager, or with one
// that lists none, the answer is false.
bool manager_restores_iconified(GLFWwindow* handle)
{
    return manager_present() && atom_list_has(glfwGetX11Display(), glfwGetX11Window(handle),
                                               "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MINIMIZE");
}

// Climbs from the focused window through its parents until it finds a managed window, this window
// or the top. With the focus on a text field inside another program's window, the field carries no
// WM_STATE but its parent does, so the answer is true.
bool another_window_focused(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    const Window window = glfwGetX11Window(handle);
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    bool another = false;
    // From the focus up to the root: a managed window carries WM_STATE
    // (ICCCM); frames, a manager's own windows and the root carry none. The
    // windows may go meanwhile.
    pass_over_refusals(display, [&] {
        // No focus, or focus that follows the pointer, leaves the loop unentered and the answer
        // false. Reaching this game's window, from itself or from a child of it, also ends in
        // false.
        while (focus != None && focus != PointerRoot && focus != window) {
            int count = 0;
            Atom* properties = XListProperties(display, focus, &count);
            for (int i = 0; i < count; ++i) another = another || properties[i] == wm_state;
            if (properties != nullptr) XFree(properties);
            Window root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned child_count = 0;
            // The test of another comes first, so the query that allocates the children is not
            // made once the answer is known. A window that has gone makes the query fail, which
            // ends the climb with false.
            if (another || XQueryTree(display, focus, &root, &parent, &children, &child_count) == 0) return;
            if (children != nullptr) XFree(children);
            // A parent that is the root ends the climb. If the focus was the root itself, its
            // parent is None, which ends it too.
            focus = parent == root ? None : parent;
        }
    });
    return another;
}

// XIconifyWindow sends the request to the root window for a manager to carry out, so the window
// may still be showing when this returns.
void iconify_window(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    XIconifyWindow(display, glfwGetX11Window(handle), DefaultScreen(display));
    XFlush(display);
}

// XWithdrawWindow unmaps the window and also tells the manager through the root, so that an
// iconified window, already unmapped, is withdrawn too. Unlike a flush, the sync returns only
// after the server has handled the requests; the manager may follow later.
void withdraw_window(GLFWwindow* handle)
{
    Display* display = glfwGetX11Display();
    XWithdrawWindow(display, glfwGetX11Window(handle), DefaultScreen(display));
    XSync(display, False);
}

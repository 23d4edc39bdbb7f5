// The game's own connection to the X display: the desktop's screen configuration and its record, the manager, the covered window.
#include "platform/desktop_watch.h"

#include <chrono>
#include <climits>
#include <memory>
#include <string>

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include "platform/x11/screen_configuration.h"

namespace {

// Who manages the windows: a client holding the root's redirection, the
// owner of the manager selection (ICCCM) and the window that names an EWMH
// manager. A manager that is replaced changes the last two; one that dies
// leaves the EWMH property naming a window that is gone.
struct ManagerIdentity {
    bool redirected = false;
    Window selection_owner = None;
    Window check_window = None;

    bool operator==(const ManagerIdentity&) const = default;
};

// A manager that announces nothing (neither the selection nor EWMH) is
// still seen within this time, through the root's event masks.
constexpr std::chrono::milliseconds manager_poll_interval{500};

struct DesktopWatch {
    Display* display = nullptr;
    Window root = None;
    // Holds the record's property; owns the record's selection while this
    // game is the one that keeps it.
    Window record_window = None;
    Window game_window = None;
    Atom record_selection = None;
    Atom record_property = None;
    Atom manager_selection = None;
    Atom supporting_check = None;
    Atom supported = None;
    int fixes_event_base = -1;
    ScreenConfiguration desktop;
    ManagerIdentity manager;
    std::chrono::steady_clock::time_point manager_read_at;
    bool covered = false;
};

std::unique_ptr<DesktopWatch> watch;

Window read_window_property(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    Window value = None;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &bytes_after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        value = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return value;
}

ManagerIdentity read_manager(DesktopWatch& state)
{
    ManagerIdentity now;
    XWindowAttributes root{};
    if (XGetWindowAttributes(state.display, state.root, &root) != 0)
        now.redirected = (root.all_event_masks & SubstructureRedirectMask) != 0;
    now.selection_owner = XGetSelectionOwner(state.display, state.manager_selection);
    now.check_window = read_window_property(state.display, state.root, state.supporting_check);
    // Its end comes as an event, whichever way the manager goes.
    if (now.check_window != None && now.check_window != state.manager.check_window)
        XSelectInput(state.display, now.check_window, StructureNotifyMask);
    state.manager_read_at = std::chrono::steady_clock::now();
    return now;
}

// The configuration in another game's record; none when there is no
// record, or its owner is going at this moment.
std::optional<ScreenConfiguration> recorded_configuration(DesktopWatch& state)
{
    Window owner = XGetSelectionOwner(state.display, state.record_selection);
    if (owner == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    std::optional<ScreenConfiguration> found;
    if (XGetWindowProperty(state.display, owner, state.record_property, 0, LONG_MAX / 4, False, XA_CARDINAL, &type,
                           &format, &count, &bytes_after, &data) == Success &&
        type == XA_CARDINAL && format == 8)
        found = read_configuration_bytes({data, count});
    if (data != nullptr) XFree(data);
    return found;
}

void keep_record(DesktopWatch& state)
{
    XSetSelectionOwner(state.display, state.record_selection, state.record_window, CurrentTime);
}

// The selection of the desktop's record, or of the manager, changed hands.
void note_selection(DesktopWatch& state, const XFixesSelectionNotifyEvent& event, bool& manager_suspect)
{
    if (event.selection == state.manager_selection) manager_suspect = true;
    // The game that kept the record has ended: this one keeps it now.
    if (event.selection == state.record_selection && event.owner != state.record_window &&
        event.subtype != XFixesSetSelectionOwnerNotify)
        keep_record(state);
}

} // namespace

void watch_desktop()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    watch = std::make_unique<DesktopWatch>();
    DesktopWatch& state = *watch;
    state.display = display;
    state.root = DefaultRootWindow(display);
    state.record_window = XCreateWindow(display, state.root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                        CopyFromParent, 0, nullptr);
    state.record_selection = XInternAtom(display, "_SHIELDFALL_DESKTOP_SCREEN", False);
    state.record_property = XInternAtom(display, "_SHIELDFALL_DESKTOP_CONFIGURATION", False);
    state.manager_selection =
        XInternAtom(display, ("WM_S" + std::to_string(DefaultScreen(display))).c_str(), False);
    state.supporting_check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    state.supported = XInternAtom(display, "_NET_SUPPORTED", False);
    int error_base = 0;
    int major = 1;
    int minor = 0;
    if (XFixesQueryExtension(display, &state.fixes_event_base, &error_base) &&
        XFixesQueryVersion(display, &major, &minor) && major >= 1) {
        constexpr unsigned long owner_changes = XFixesSetSelectionOwnerNotifyMask |
                                                XFixesSelectionWindowDestroyNotifyMask |
                                                XFixesSelectionClientCloseNotifyMask;
        XFixesSelectSelectionInput(display, state.root, state.record_selection, owner_changes);
        XFixesSelectSelectionInput(display, state.root, state.manager_selection, owner_changes);
    } else {
        state.fixes_event_base = -1;
    }
    XSelectInput(display, state.root, PropertyChangeMask);
    // No other game may read or write the record in between.
    XGrabServer(display);
    std::optional<ScreenConfiguration> recorded = recorded_configuration(state);
    state.desktop = recorded ? *recorded : read_screen_configuration(display);
    std::vector<std::uint8_t> bytes = configuration_bytes(state.desktop);
    XChangeProperty(display, state.record_window, state.record_property, XA_CARDINAL, 8, PropModeReplace,
                    bytes.data(), static_cast<int>(bytes.size()));
    if (!recorded) keep_record(state);
    XUngrabServer(display);
    state.manager = read_manager(state);
    XSync(display, False);
}

const ScreenConfiguration& desktop_screen_configuration()
{
    static const ScreenConfiguration none;
    return watch != nullptr ? watch->desktop : none;
}

void watch_window(GLFWwindow* window)
{
    if (watch == nullptr) return;
    watch->game_window = glfwGetX11Window(window);
    XSelectInput(watch->display, watch->game_window, VisibilityChangeMask | StructureNotifyMask);
    XFlush(watch->display);
}

DesktopNews read_desktop_news()
{
    if (watch == nullptr) return {};
    DesktopWatch& state = *watch;
    bool manager_suspect = std::chrono::steady_clock::now() - state.manager_read_at >= manager_poll_interval;
    while (XPending(state.display) > 0) {
        XEvent event;
        XNextEvent(state.display, &event);
        if (state.fixes_event_base >= 0 && event.type == state.fixes_event_base + XFixesSelectionNotify) {
            note_selection(state, reinterpret_cast<const XFixesSelectionNotifyEvent&>(event), manager_suspect);
            continue;
        }
        switch (event.type) {
        case VisibilityNotify:
            state.covered = event.xvisibility.state == VisibilityFullyObscured;
            break;
        // Unmapped (iconified, hidden), it is not covered: it is not there.
        case UnmapNotify:
            if (event.xunmap.window == state.game_window) state.covered = false;
            break;
        case ReparentNotify: manager_suspect = true; break;
        case DestroyNotify: manager_suspect = manager_suspect || event.xdestroywindow.window == state.manager.check_window; break;
        case PropertyNotify:
            manager_suspect = manager_suspect || event.xproperty.atom == state.supporting_check ||
                              event.xproperty.atom == state.supported;
            break;
        default: break;
        }
    }
    DesktopNews news;
    if (manager_suspect) {
        ManagerIdentity now = read_manager(state);
        news.manager_changed = now != state.manager;
        state.manager = now;
    }
    return news;
}

bool manager_present()
{
    return watch != nullptr && watch->manager.redirected;
}

bool window_covered_by_others()
{
    return watch != nullptr && watch->covered;
}

void put_back_desktop_screen()
{
    if (watch != nullptr) put_back_screen_configuration(watch->display, watch->desktop);
}

void stop_watching_desktop()
{
    if (watch == nullptr) return;
    XCloseDisplay(watch->display);
    watch.reset();
}

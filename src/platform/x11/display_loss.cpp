// The X error handlers, set in Xlib, which the window library and this layer both link.
#include "platform/display_loss.h"

#include <signal.h>
#include <unistd.h>

#include <X11/Xlib.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include "platform/crash_watcher.h"
#include "platform/x11/display_refusals.h"

namespace {

DisplayError first_error = DisplayError::none;
bool passing_over = false;
void (*game_last_act)() = nullptr;

// Called by Xlib on the thread whose request failed, with nothing held
// that the game's own code needs: it may note, not call Xlib. Only the
// window library's connection counts: the game's own (desktop_watch.h)
// asks about windows of others, which may go at any moment.
int display_refused(Display* display, XErrorEvent* error)
{
    if (passing_over || display != glfwGetX11Display()) return 0;
    if (first_error == DisplayError::none)
        first_error = error->error_code == BadWindow || error->error_code == BadDrawable ? DisplayError::window_gone
                                                                                         : DisplayError::refused;
    return 0;
}

// Only what is safe in a dying process: the game's last act, which calls
// neither Xlib, GLFW nor GL, a write(), the watcher's part and _exit().
int display_lost(Display*)
{
    if (game_last_act != nullptr) game_last_act();
    ssize_t ignored = write(STDERR_FILENO, lost_display_message, sizeof lost_display_message - 1);
    (void)ignored;
    hand_screen_to_watcher();
    _exit(1);
}

} // namespace

void handle_display_loss()
{
    // A write to the socket of a server that has just died raises SIGPIPE,
    // whose default action would end the process silently, before Xlib has
    // seen the error it should report.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(display_lost);
}

void on_display_loss(void (*last_act)())
{
    game_last_act = last_act;
}

void handle_display_errors()
{
    XSetErrorHandler(display_refused);
}

DisplayError display_error()
{
    return first_error;
}

void pass_over_refusals(Display* display, const std::function<void()>& requests)
{
    // Whatever came before counts as ever.
    XSync(display, False);
    passing_over = true;
    requests();
    XSync(display, False);
    passing_over = false;
}

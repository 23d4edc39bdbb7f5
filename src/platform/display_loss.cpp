// The X I/O error handler: Xlib is looked up at run time, the same library the window library uses.
#include "platform/display_loss.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace {

// Only what is safe in a dying process: a write() and _exit().
int display_lost(Display*)
{
    constexpr char message[] = "Lost the connection to the display.\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(1);
}

} // namespace

void handle_display_loss()
{
    // A write to the socket of a server that has just died raises SIGPIPE,
    // whose default action would end the process silently, before Xlib has
    // seen the error it should report.
    signal(SIGPIPE, SIG_IGN);
    // Kept open: the handler lives as long as the library that calls it.
    static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr) return;
    auto set_handler = reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler != nullptr) set_handler(display_lost);
}
#else
void handle_display_loss()
{
}
#endif

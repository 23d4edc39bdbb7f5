// The game's window with a GL check that fails on request, for the real-window check test.
#include <csignal>

#include "app/app.h"
#include "gl/gl_functions.h"
#include "platform/window.h"

// The game's window and context, then a failing GL check. Made to fail on
// SIGUSR1, once the test has seen the screen switched to the game's mode;
// the check must have put it back by the time the program has aborted.
namespace {

volatile std::sig_atomic_t fail_now = 0;

void start_failing(int)
{
    fail_now = 1;
}

} // namespace

int main()
{
    std::signal(SIGUSR1, start_failing);
    if (!init_window()) return 1;
    while (fail_now == 0) window_wait_events(0.05);
    gl.glEnable(0); // not a capability: GL_INVALID_ENUM
    CHECK_GL_NO_ERROR();
    return 0;
}

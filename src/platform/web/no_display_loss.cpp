// In a browser: no X server to refuse a request, no screen mode for a crash watcher to give back.
#include "platform/crash_watcher.h"
#include "platform/display_loss.h"

// The page's game runs in the page's own process; a crash ends the page's
// script, and the browser's screen was never switched.
void start_crash_watcher() {}

// A lost WebGL context is the page's lost display (window_is_open), which
// ends the game its normal way.
void on_display_loss(void (*)()) {}

DisplayError display_error()
{
    return DisplayError::none;
}

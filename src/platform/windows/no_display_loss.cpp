// On Windows: no X server whose connection is lost or which refuses a request.
#include "platform/display_loss.h"

// The window library's failures on Windows are the answers of its own
// calls: there is no handler to install.
void handle_display_loss() {}
void on_display_loss(void (*)()) {}
void handle_display_errors() {}

DisplayError display_error()
{
    return DisplayError::none;
}

// Requests that the X server may refuse for reasons of the moment, their refusal passed over.
#pragma once

#include <functional>

#include <X11/Xlib.h>

// Makes the requests, waits for the server's answers and passes over any
// refusal among them (a focus given to a window that a manager has just
// unmapped), which would otherwise end the game (display_loss.h).
void pass_over_refusals(Display* display, const std::function<void()>& requests);

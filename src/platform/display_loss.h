// Losing the display or the window: X's I/O and protocol errors, met without Xlib's exit().
#pragma once

// Installs the I/O error handler, and has writes to a dead connection fail
// instead of raising SIGPIPE. Xlib's own handler calls exit(), whose
// handlers would call back into GLFW and GLX while they hold their locks for
// the dead connection, and hang there for good. The handler writes one line
// and ends the process at once, without a call into GLFW or GL. Does nothing
// where the display is not an X server.
void handle_display_loss();

// The game's last act when its display is lost, which the handler calls
// before its line: the game cannot end its normal way, but it may still
// write its files (a recording, from what it holds) and say where they are.
// None by default; a system without such a handler never calls it.
void on_display_loss(void (*last_act)());

// The line of a lost display, as the handler writes it.
inline constexpr char lost_display_message[] = "Lost the connection to the display.\n";

// What the X server has refused since handle_display_errors.
enum class DisplayError {
    none,
    window_gone, // a request named a window or drawable it no longer knows: another program destroyed ours
    refused,     // any other protocol error
};

// Installs the protocol error handler, which only notes the first error, so
// that the game ends its normal way: Xlib's own prints it and calls exit(),
// whose clean-up hangs or crashes on the window that is gone. Called before
// the window is made and again once it and its context are: the window
// library sets a handler of its own around each of its calls that expects
// an error, all of which come while it makes them, and puts back the one
// before it (GLFW 3.3.8) or Xlib's (earlier releases).
void handle_display_errors();
DisplayError display_error();

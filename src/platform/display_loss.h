// Losing the display connection: one line, then the end of the process, no call into GLFW or GL.
#pragma once

// Installs the handler, and has writes to a dead connection fail instead of
// raising SIGPIPE. Xlib's own handler calls exit(), whose handlers would call
// back into GLFW and GLX while they hold their locks for the dead connection,
// and hang there for good. Does nothing where the display is not an X server.
void handle_display_loss();

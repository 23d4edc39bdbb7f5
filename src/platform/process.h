// The process around the game: its standard streams and the requests to stop that come as signals.
#pragma once

// Opens the null device onto whichever of descriptors 0, 1 and 2 is closed,
// for reading only: writes to a stream that was closed still fail. Otherwise
// the next file opened (the display connection, say) would take that number,
// and a message meant for standard error would be written into it. Nothing
// to do where the system gives no such numbers to the next file (Windows).
void open_standard_streams();

// Catches the requests to end the game that come from outside: on POSIX
// systems each of stop_request_signals (posix/stop_signals.h) unless the
// process was started with it ignored (nohup, a background job); on Windows,
// the console's Ctrl+C, Ctrl+Break and close. The handler only notes the
// request. SIGXFSZ (a file grown past the size limit) is ignored, so that
// the write fails and is reported as a full disk is.
void catch_stop_requests();

// The number of the signal that asked the game to stop, 0 while none has. On
// Windows Ctrl+C counts as SIGINT (2), Ctrl+Break as SIGBREAK (21), closing
// the console (or logging off) as a hang-up (1).
int stop_signal();

// After a stop request, 128 + the signal's number, as a shell reports a
// process that the signal ended; 0 without one.
int stop_exit_status();

// The signal that asked the game to stop for its terminal (Ctrl-Z's SIGTSTP,
// SIGTTIN or SIGTTOU of a background job), 0 while none has; caught by
// catch_stop_requests where the process did not start with it ignored, so
// that the game gives the screen back before it stops. Never on Windows.
int terminal_stop_signal();
// Stops the process as that signal would have, and returns once it is
// continued (SIGCONT), the request forgotten.
void stop_for_terminal();

// For the system's handlers: the first request noted is the one that counts.
// Safe in a signal handler and on another thread.
void note_stop_request(int signal_number);

// The process around the game: its standard streams and the requests to stop that come as signals.
#pragma once

#include <span>

// Opens the null device onto whichever of descriptors 0, 1 and 2 is closed,
// for reading only: writes to a stream that was closed still fail. Otherwise
// the next file opened (the display connection, say) would take that number,
// and a message meant for standard error would be written into it.
void open_standard_streams();

// Catches the requests to end the game that come from outside: each of
// stop_request_signals unless the process was started with it ignored
// (nohup, a background job); on Windows, the console's Ctrl+C, Ctrl+Break
// and close. The handler only notes the request. SIGXFSZ (a file grown past
// the size limit) is ignored, so that the write fails and is reported as a
// full disk is.
void catch_stop_requests();

#ifndef _WIN32
// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, those of a crash (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) and those the game ignores
// (SIGPIPE, SIGXFSZ): SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGIO, SIGSTKFLT and the
// real-time signals.
std::span<const int> stop_request_signals();
#endif

// The number of the signal that asked the game to stop, 0 while none has. On
// Windows Ctrl+C counts as SIGINT (2), Ctrl+Break as SIGBREAK (21), closing
// the console (or logging off) as a hang-up (1).
int stop_signal();

// After a stop request, 128 + the signal's number, as a shell reports a
// process that the signal ended; 0 without one.
int stop_exit_status();

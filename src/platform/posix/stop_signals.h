// The signals that ask a POSIX process to stop: caught by the game, passed on by its crash watcher.
#pragma once

#include <span>

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, those of a crash (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) and those the game ignores
// (SIGPIPE, SIGXFSZ): SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGIO, SIGSTKFLT and the
// real-time signals.
std::span<const int> stop_request_signals();

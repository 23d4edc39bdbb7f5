// Standard streams never left closed, and stop requests from signals or the console in one flag.
#include "platform/process.h"

#include <atomic>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#endif

namespace {

// Written from a signal handler, and on Windows from the console's handler
// thread: a lock-free atomic is safe for both.
std::atomic<int> requested_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);

void note_stop(int signal_number)
{
    int none = 0;
    requested_stop.compare_exchange_strong(none, signal_number);
}

#ifdef _WIN32
constexpr int hang_up = 1;
constexpr int interrupt = 2;
constexpr int console_break = 21;

// Runs on a thread of its own. For Ctrl+C and Ctrl+Break the process goes on
// and the main loop ends it; for the other events Windows ends the process as
// soon as this returns, so it waits for the main loop's shutdown, which ends
// the process first (Windows allows some seconds).
BOOL WINAPI console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT: note_stop(interrupt); return TRUE;
    case CTRL_BREAK_EVENT: note_stop(console_break); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        note_stop(hang_up);
        Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}
#else
void signal_caught(int signal_number)
{
    note_stop(signal_number);
}

std::vector<int> stop_signals_of_this_system()
{
    std::vector<int> signals = {SIGTERM, SIGINT,    SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) signals.push_back(real_time);
    return signals;
}
#endif

} // namespace

void open_standard_streams()
{
#ifndef _WIN32
    // The lowest free descriptor is the one open() returns: going up from 0,
    // that is the closed one. It is opened for reading only, so that what is
    // written to a stream that was closed fails as it would have, and
    // output that reaches no one is not taken for output written.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        open("/dev/null", O_RDONLY);
    }
#endif
}

void catch_stop_requests()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(console_event, TRUE);
#else
    signal(SIGXFSZ, SIG_IGN);
    for (int signal_number : stop_request_signals()) {
        struct sigaction action {};
        sigaction(signal_number, nullptr, &action);
        if (action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = signal_caught;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a wait in the event loop ends at once.
        action.sa_flags = 0;
        sigaction(signal_number, &action, nullptr);
    }
#endif
}

#ifndef _WIN32
std::span<const int> stop_request_signals()
{
    static const std::vector<int> signals = stop_signals_of_this_system();
    return signals;
}
#endif

int stop_signal()
{
    return requested_stop.load();
}

int stop_exit_status()
{
    int signal_number = stop_signal();
    return signal_number == 0 ? 0 : 128 + signal_number;
}

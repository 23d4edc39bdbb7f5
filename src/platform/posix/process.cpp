// The process on POSIX systems: closed standard streams filled, stop requests from signals.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/posix/stop_signals.h"

namespace {

void signal_caught(int signal_number)
{
    note_stop_request(signal_number);
}

constexpr int terminal_stops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
std::atomic<int> terminal_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);

void terminal_stop_caught(int signal_number)
{
    terminal_stop.store(signal_number);
}

// No SA_RESTART: a wait in the event loop ends at once.
void catch_signal(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    sigaction(signal_number, nullptr, &action);
    if (action.sa_handler == SIG_IGN) return;
    action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal_number, &action, nullptr);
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

} // namespace

void open_standard_streams()
{
    // The lowest free descriptor is the one open() returns: going up from 0,
    // that is the closed one. It is opened for reading only, so that what is
    // written to a stream that was closed fails as it would have, and
    // output that reaches no one is not taken for output written.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        open("/dev/null", O_RDONLY);
    }
}

void catch_stop_requests()
{
    signal(SIGXFSZ, SIG_IGN);
    for (int signal_number : stop_request_signals()) catch_signal(signal_number, signal_caught);
    for (int signal_number : terminal_stops) catch_signal(signal_number, terminal_stop_caught);
}

int terminal_stop_signal()
{
    return terminal_stop.load();
}

void stop_for_terminal()
{
    const int signal_number = terminal_stop.exchange(0);
    if (signal_number == 0) return;
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    // Here once continued.
    catch_signal(signal_number, terminal_stop_caught);
}

std::span<const int> stop_request_signals()
{
    static const std::vector<int> signals = stop_signals_of_this_system();
    return signals;
}

// The stop request, noted by the system's handlers (posix/, windows/process.cpp) in one flag.
#include "platform/process.h"

#include <atomic>

namespace {

// Written from a signal handler, and on Windows from the console's handler
// thread: a lock-free atomic is safe for both.
std::atomic<int> requested_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void note_stop_request(int signal_number)
{
    int none = 0;
    requested_stop.compare_exchange_strong(none, signal_number);
}

int stop_signal()
{
    return requested_stop.load();
}

int stop_exit_status()
{
    int signal_number = stop_signal();
    return signal_number == 0 ? 0 : 128 + signal_number;
}

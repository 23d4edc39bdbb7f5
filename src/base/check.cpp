// Reporting a broken invariant, cleaning up what must not outlive the process, and stopping.
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

namespace {

void (*failure_cleanup)() = nullptr;

} // namespace

void set_check_failure_cleanup(void (*cleanup)())
{
    failure_cleanup = cleanup;
}

void check_failed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    std::fflush(stderr);
    // Taken first: a check failing inside the clean-up goes straight to abort.
    if (void (*cleanup)() = failure_cleanup) {
        failure_cleanup = nullptr;
        cleanup();
    }
    std::abort();
}

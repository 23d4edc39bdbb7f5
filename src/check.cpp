// Reporting a broken invariant and stopping.
#include "check.h"

#include <cstdio>
#include <cstdlib>

void check_failed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}

// The game with its allocations counted, reported at exit, for the real-window allocation test.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "support/alloc_counter.h"

// The game with every operator new counted. At exit it writes the count to
// the file named by SHIELDFALL_ALLOCATION_REPORT, so a test can compare runs
// that drew different numbers of frames.
int main()
{
    int status = run_game();
    if (const char* path = std::getenv("SHIELDFALL_ALLOCATION_REPORT")) {
        if (std::FILE* report = std::fopen(path, "wb")) {
            std::fprintf(report, "%zu\n", allocation_count());
            std::fclose(report);
        }
    }
    return status;
}

// Tests of --verify's progress line: the ticks done, the share, the time left at the rate so far.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/verify_progress.h"

// The time left is the seconds so far times the ticks to go over the ticks done: 2 s for 1000 of
// 4000 gives 2 * 3000 / 1000 = 6 s.
TEST(VerifyProgress, SaysTheTicksDoneAndTheTimeLeft)
{
    struct Case {
        std::uint64_t played, total;
        double seconds;
        std::string line;
    };
    // With no ticks done there is no rate, so no time is given. 299.75 s rounds to 5 min 00 s, and
    // from an hour on the seconds are dropped. A total of 4294967296 doesn't fit in 32 bits.
    const Case cases[] = {
        {0, 6000, 0.0, "verifying: 0 of 6000 ticks (0.0 %)"},
        {1000, 4000, 2.0, "verifying: 1000 of 4000 ticks (25.0 %), 6 s left"},
        {1000, 10000, 10.0, "verifying: 1000 of 10000 ticks (10.0 %), 1 min 30 s left"},
        {3000, 3600000, 0.25, "verifying: 3000 of 3600000 ticks (0.1 %), 5 min 00 s left"},
        {1000000, 4294967296, 1.5, "verifying: 1000000 of 4294967296 ticks (0.0 %), 1 h 47 min left"},
        {4294967040, 4294967296, 6000.0, "verifying: 4294967040 of 4294967296 ticks (100.0 %), 0 s left"},
    };
    for (const Case& c : cases) EXPECT_EQ(progress_line(c.played, c.total, c.seconds), c.line);
}

// Tests of the frame pacing: the wait to the end of the display's frame interval, none after it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/frame_clock.h"
#include "app/frame_pacing.h"

namespace {

struct PacedRun {
    int frames = 0;
    int ticks = 0;
    double waited = 0.0;
};

// The main loop's timing on a simulated clock for `seconds`: each frame's
// work takes `work` seconds; a throttling swap then returns on the next
// retrace of a display at `true_rate` (0: the swap never waits); the pacer,
// told the display runs at `reported_rate`, waits out what is left.
PacedRun run_paced(double seconds, double work, double true_rate, int reported_rate)
{
    FramePacer pacer;
    pacer.set_refresh_rate(reported_rate);
    FrameClock clock;
    double now = 1000.0;
    clock.start(now);
    pacer.frame_start = now;
    PacedRun run;
    while (now < 1000.0 + seconds) {
        run.ticks += clock.advance(now, [] {});
        now += work;
        if (true_rate > 0.0) now = (std::floor(now * true_rate) + 1.0) / true_rate;
        double next = pacer.next_frame_at(now);
        EXPECT_GE(next, now);
        run.waited += next - now;
        now = next;
        pacer.frame_start = now;
        ++run.frames;
    }
    return run;
}

TEST(FramePacing, AnUnthrottledSwapIsPacedToTheRefreshRate)
{
    struct Case {
        int rate;
        double work;
    };
    for (Case c : {Case{60, 0.002}, Case{60, 0.012}, Case{75, 0.004}, Case{144, 0.001}}) {
        PacedRun run = run_paced(10.0, c.work, 0.0, c.rate);
        EXPECT_NEAR(run.frames, 10 * c.rate, 2) << c.rate << " Hz, " << c.work << " s a frame";
        EXPECT_NEAR(run.ticks, 600, 2) << c.rate << " Hz, " << c.work << " s a frame";
    }
}

TEST(FramePacing, AnUnknownRateCountsAsSixtyHertz)
{
    for (int unknown : {0, -1}) {
        FramePacer pacer;
        pacer.set_refresh_rate(unknown);
        EXPECT_EQ(pacer.interval, 1.0 / 60.0);
    }
    PacedRun run = run_paced(10.0, 0.001, 0.0, 0);
    EXPECT_NEAR(run.frames, 600, 2);
}

// Frames that take most of the interval or longer are never held back, and
// the world still ticks sixty times a second.
TEST(FramePacing, SlowFramesAreNotDelayed)
{
    for (double work : {0.016, 0.025}) {
        PacedRun run = run_paced(10.0, work, 0.0, 60);
        EXPECT_EQ(run.waited, 0.0) << work;
        EXPECT_NEAR(run.frames, 10.0 / work, 1) << work;
        EXPECT_NEAR(run.ticks, 600, 2) << work;
    }
}

// A swap that waits for the retrace leaves nothing to wait, also when the
// display runs a little faster than the whole number of hertz it reports:
// no frame is pushed past its retrace.
TEST(FramePacing, AThrottledSwapKeepsEveryRetrace)
{
    struct Case {
        double true_rate;
        int reported;
    };
    for (Case c : {Case{60.0, 60}, Case{59.94, 60}, Case{60.3, 60}, Case{59.38, 59}}) {
        PacedRun run = run_paced(10.0, 0.004, c.true_rate, c.reported);
        EXPECT_NEAR(run.frames, 10 * c.true_rate, 2) << c.true_rate << " Hz reported as " << c.reported;
        EXPECT_NEAR(run.ticks, 600, 2) << c.true_rate << " Hz reported as " << c.reported;
        EXPECT_LT(run.waited, 0.1) << c.true_rate << " Hz reported as " << c.reported;
    }
}

} // namespace

// Tests of the frame pacing: an absolute schedule, waits that overrun, stalls, throttled swaps.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/frame_clock.h"
#include "app/frame_pacing.h"

namespace {

// How the frames of a simulated run take their time.
struct Timing {
    double work = 0.002;        // each frame's ticks, drawing and swap, in seconds
    double true_rate = 0.0;     // a throttling swap returns on the next retrace at this rate; 0: it never waits
    int reported_rate = 60;     // what the display tells the pacer
    double overrun = 0.0;       // each wait ends this much after the frame is due,
    double overrun_spread = 0.0; // and up to this much more, varying from frame to frame
    int slow_frame = -1;        // the frame whose work takes `slow_work` instead
    double slow_work = 0.0;
};

struct PacedRun {
    int frames = 0;
    int ticks = 0;
    double waited = 0.0;
    // Frames that ran 0, 1, 2 and 3 or more ticks, after the first second
    // and, in a run with a slow frame, after the three frames that follow it.
    int frames_by_ticks[4] = {};
};

// The main loop's timing on a simulated clock for `seconds`: each frame runs
// the ticks the clock owes, does its work, then the pacer says when the next
// one begins, and a wait until then ends late by the overrun.
PacedRun run_paced(double seconds, const Timing& timing)
{
    FramePacer pacer;
    pacer.set_refresh_rate(timing.reported_rate);
    FrameClock clock;
    std::minstd_rand spread(12345);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    const double begin = 1000.0;
    double now = begin;
    clock.start(now);
    pacer.start(now);
    PacedRun run;
    while (now < begin + seconds) {
        int ticks = clock.advance(now, [] {});
        run.ticks += ticks;
        bool settled = now >= begin + 1.0 && (timing.slow_frame < 0 || run.frames > timing.slow_frame + 3);
        if (settled) ++run.frames_by_ticks[ticks < 3 ? ticks : 3];
        now += run.frames == timing.slow_frame ? timing.slow_work : timing.work;
        if (timing.true_rate > 0.0) now = (std::floor(now * timing.true_rate) + 1.0) / timing.true_rate;
        double next = pacer.next_frame_at(now, clock.next_tick_due());
        if (next > now) {
            run.waited += next - now;
            now = next + timing.overrun + timing.overrun_spread * share(spread);
        }
        pacer.begin_frame(now);
        ++run.frames;
    }
    return run;
}

// Every frame after the first second ran exactly one tick.
void expect_one_tick_a_frame(const PacedRun& run)
{
    EXPECT_EQ(run.frames_by_ticks[0], 0);
    EXPECT_EQ(run.frames_by_ticks[2], 0);
    EXPECT_EQ(run.frames_by_ticks[3], 0);
}

TEST(FramePacing, AnUnthrottledSwapIsPacedToTheRefreshRate)
{
    struct Case {
        int rate;
        double work;
    };
    for (Case c : {Case{60, 0.002}, Case{60, 0.012}, Case{75, 0.004}, Case{144, 0.001}}) {
        PacedRun run = run_paced(10.0, {.work = c.work, .reported_rate = c.rate});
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
    PacedRun run = run_paced(10.0, {.work = 0.001, .reported_rate = 0});
    EXPECT_NEAR(run.frames, 600, 2);
}

// A wait ends a little after the frame is due, never before. The next
// frame is still due one interval after this one was: ten seconds at 60 Hz
// are 600 frames however much the waits overrun, each with one tick.
TEST(FramePacing, WaitsThatOverrunDoNotAddUp)
{
    struct Case {
        double overrun;
        double spread;
    };
    for (Case c : {Case{0.00015, 0.0}, Case{0.0001, 0.0004}, Case{0.0, 0.003}, Case{0.002, 0.008}}) {
        PacedRun run = run_paced(10.0, {.work = 0.003, .overrun = c.overrun, .overrun_spread = c.spread});
        SCOPED_TRACE(testing::Message() << "overrun " << c.overrun << " s and up to " << c.spread << " s more");
        EXPECT_NEAR(run.frames, 600, 1);
        EXPECT_NEAR(run.ticks, 600, 1);
        expect_one_tick_a_frame(run);
    }
}

// A slow frame begins the next at once; a stall (the process stopped, say)
// leaves the world a catch-up of ticks, and after a quarter second of them
// the clock drops the rest. Either way the frames soon after it are back in
// step with the ticks: one each, however the waits vary.
TEST(FramePacing, AfterASlowFrameOrAStallEachFrameRunsOneTickAgain)
{
    for (double slow : {0.016, 0.020, 0.040, 0.1, 0.5, 3.0}) {
        SCOPED_TRACE(testing::Message() << "a frame of " << slow << " s");
        PacedRun run = run_paced(10.0, {.work = 0.003,
                                        .overrun = 0.0001,
                                        .overrun_spread = 0.001,
                                        .slow_frame = 200,
                                        .slow_work = slow});
        expect_one_tick_a_frame(run);
        double dropped = std::max(0.0, slow - FrameClock::max_catch_up_ticks / 60.0);
        EXPECT_NEAR(run.ticks, (10.0 - dropped) * 60.0, 2);
    }
}

// Frames that take most of the interval or longer are never held back, and
// the world still ticks sixty times a second.
TEST(FramePacing, SlowFramesAreNotDelayed)
{
    for (double work : {0.016, 0.025}) {
        PacedRun run = run_paced(10.0, {.work = work});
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
        PacedRun run = run_paced(10.0, {.work = 0.004, .true_rate = c.true_rate, .reported_rate = c.reported});
        EXPECT_NEAR(run.frames, 10 * c.true_rate, 2) << c.true_rate << " Hz reported as " << c.reported;
        EXPECT_NEAR(run.ticks, 600, 2) << c.true_rate << " Hz reported as " << c.reported;
        EXPECT_LT(run.waited, 0.1) << c.true_rate << " Hz reported as " << c.reported;
    }
}

} // namespace

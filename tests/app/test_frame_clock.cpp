// Tests of the fixed-step clock: the frame-time ring, the accumulator and the statistics.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/frame_clock.h"

namespace {

constexpr double step = 1.0 / 60.0;

struct ClockRun {
    int ticks_seen = 0;
    int ticks_returned = 0;
};

// One frame ending at the clock reading `now`.
ClockRun frame_at(FrameClock& clock, double now)
{
    ClockRun run;
    run.ticks_returned = clock.advance(now, [&run] { ++run.ticks_seen; });
    return run;
}

// One frame of exactly `duration`: the previous reading is rebased to 0, so
// that no rounding of a growing absolute clock value blurs the duration.
ClockRun frame_of(FrameClock& clock, double duration)
{
    clock.previous = 0.0;
    return frame_at(clock, duration);
}

// A clock started at 4.0 that has run one frame of `frame`, for readings a
// power of two apart, whose every difference is exact.
FrameClock clock_after_one_frame(double frame)
{
    FrameClock clock;
    clock.start(4.0);
    frame_at(clock, 4.0 + frame);
    return clock;
}

FrameClock started_clock()
{
    FrameClock clock;
    clock.start(0.0);
    return clock;
}

} // namespace

TEST(FrameClock, StartFillsTheRingWithOneStep)
{
    FrameClock clock;
    clock.accumulator = 0.25;
    clock.write_pos = 17;
    clock.start(42.5);
    for (double t : clock.frame_times) EXPECT_EQ(t, step);
    EXPECT_EQ(clock.write_pos, 0);
    EXPECT_EQ(clock.accumulator, 0.0);
    EXPECT_EQ(clock.previous, 42.5);
}

TEST(FrameClock, ShortFirstFrameRunsExactlyOneTick)
{
    for (double duration : {0.001, 0.008, step * 0.5, step * 0.999}) {
        FrameClock clock = started_clock();
        ClockRun run = frame_at(clock, duration);
        EXPECT_EQ(run.ticks_seen, 1) << duration;
        EXPECT_EQ(run.ticks_returned, 1) << duration;
        EXPECT_EQ(clock.accumulator, duration - step) << duration;
        EXPECT_EQ(clock.frame_times[0], duration);
        EXPECT_EQ(clock.write_pos, 1);
    }
}

TEST(FrameClock, StatisticsAfterTheFirstFrame)
{
    for (double first : {0.001, 0.7, 5.0}) {
        FrameClock clock = started_clock();
        frame_at(clock, first);
        FrameStats stats = clock.stats();

        // Entry 0 holds the frame, entries 1..59 still the initial step; the
        // sum runs in index order from 0.0 and is multiplied by the step constant.
        double sum = 0.0 + first;
        for (int i = 1; i < 60; ++i) sum += step;
        double avg = sum * step;

        EXPECT_EQ(stats.min_time, std::min(first, step)) << first;
        EXPECT_EQ(stats.max_time, std::max(first, step)) << first;
        EXPECT_EQ(stats.avg_time, avg) << first;
        // Summing step by step rounds: only close to the exact mean.
        EXPECT_NEAR(stats.avg_time, (first + 59.0 * step) / 60.0, 1e-14) << first;
        EXPECT_EQ(stats.fps, 1.0 / avg) << first;
    }
}

TEST(FrameClock, StatisticsCoverAllSixtyEntries)
{
    FrameClock clock = started_clock();
    FrameStats initial = clock.stats();
    EXPECT_EQ(initial.min_time, step);
    EXPECT_EQ(initial.max_time, step);
    EXPECT_NEAR(initial.fps, 60.0, 1e-9);

    // A long frame in the last slot still counts.
    for (int i = 0; i < 59; ++i) frame_of(clock, step);
    frame_of(clock, 0.25);
    FrameStats stats = clock.stats();
    EXPECT_EQ(clock.frame_times[59], 0.25);
    EXPECT_EQ(stats.max_time, 0.25);
    EXPECT_EQ(stats.min_time, step);
    EXPECT_NEAR(stats.avg_time, (59.0 * step + 0.25) / 60.0, 1e-15);
}

TEST(FrameClock, SixtyFirstFrameOverwritesTheFirst)
{
    FrameClock clock = started_clock();
    frame_of(clock, 0.001);
    for (int i = 1; i < 60; ++i) {
        EXPECT_EQ(clock.write_pos, i);
        frame_of(clock, 0.01);
    }
    EXPECT_EQ(clock.write_pos, 0);
    EXPECT_EQ(clock.stats().min_time, 0.001);

    frame_of(clock, 0.02);
    EXPECT_EQ(clock.write_pos, 1);
    EXPECT_EQ(clock.frame_times[0], 0.02);
    EXPECT_EQ(clock.frame_times[1], 0.01);
    FrameStats stats = clock.stats();
    EXPECT_EQ(stats.min_time, 0.01);
    EXPECT_EQ(stats.max_time, 0.02);
}

TEST(FrameClock, WholeStepFramesRunOneTickEachAndLeaveZero)
{
    FrameClock clock = started_clock();
    for (int frame = 0; frame < 200; ++frame) {
        ClockRun run = frame_of(clock, step);
        ASSERT_EQ(run.ticks_seen, 1) << "frame " << frame;
        ASSERT_EQ(clock.accumulator, 0.0) << "frame " << frame;
    }
}

TEST(FrameClock, At120FramesASecondEverySecondFrameTicks)
{
    FrameClock clock = started_clock();
    int total = 0;
    for (int frame = 0; frame < 600; ++frame) {
        ClockRun run = frame_of(clock, 1.0 / 120.0);
        ASSERT_EQ(run.ticks_seen, frame % 2 == 0 ? 1 : 0) << "frame " << frame;
        total += run.ticks_seen;
    }
    EXPECT_EQ(total, 300);
}

TEST(FrameClock, At120FramesASecondOnARunningClockTicksSixtyTimesASecond)
{
    FrameClock clock;
    const double t0 = 1234.5;
    clock.start(t0);
    int total = 0;
    for (int frame = 1; frame <= 1200; ++frame) {
        ClockRun run = frame_at(clock, t0 + frame / 120.0);
        ASSERT_LE(run.ticks_seen, 2) << "frame " << frame;
        total += run.ticks_seen;
    }
    EXPECT_NEAR(total, 600, 1);
}

TEST(FrameClock, LongFramesCatchUpAQuarterSecondAtMostAndDropTheRest)
{
    struct Case {
        double accumulator;
        double duration;
        int ticks;
        double accumulator_low, accumulator_high;
    };
    const Case cases[] = {
        // Under the limit the arithmetic is the plain one: 0.2 minus twelve
        // subtractions of the rounded step stays just above 0, one more tick.
        {0.0, 0.2, 13, -step, -step + 1e-12},
        // Fifteen ticks that use up what is owed keep their remainder.
        {-0.01, 0.25, 15, -0.01 - 1e-12, -0.01 + 1e-12},
        // A quarter second leaves a hair above 0 after fifteen ticks: dropped.
        {0.0, 0.25, 15, 0.0, 0.0},
        {0.0, 0.5, 15, 0.0, 0.0},
        {0.0, 1.0, 15, 0.0, 0.0},
        // A suspended machine or a stopped process: an hour, then ten.
        {0.0, 3600.0, 15, 0.0, 0.0},
        {-step * 0.5, 36000.0, 15, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        FrameClock clock = started_clock();
        clock.accumulator = c.accumulator;
        ClockRun run = frame_of(clock, c.duration);
        EXPECT_EQ(run.ticks_seen, c.ticks) << c.accumulator << " + " << c.duration;
        EXPECT_EQ(run.ticks_returned, c.ticks) << c.accumulator << " + " << c.duration;
        EXPECT_GE(clock.accumulator, c.accumulator_low) << c.accumulator << " + " << c.duration;
        EXPECT_LE(clock.accumulator, c.accumulator_high) << c.accumulator << " + " << c.duration;
    }
}

// The stall shows in the statistics as the frame it was; after it the world
// goes on at one tick a step, with nothing still owed.
TEST(FrameClock, AfterAStallTheRingHoldsItAndTheNextFramesTickNormally)
{
    FrameClock clock;
    clock.start(100.0);
    EXPECT_EQ(frame_at(clock, 100.0 + step).ticks_seen, 1);
    EXPECT_EQ(frame_at(clock, 3700.0).ticks_seen, FrameClock::max_catch_up_ticks);
    EXPECT_EQ(clock.frame_times[1], 3700.0 - (100.0 + step));
    EXPECT_EQ(clock.stats().max_time, 3700.0 - (100.0 + step));
    int ticks = 0;
    for (int frame = 1; frame <= 120; ++frame) ticks += frame_at(clock, 3700.0 + frame * step).ticks_seen;
    EXPECT_NEAR(ticks, 120, 1);
}

TEST(FrameClock, ResumeSkipsTheTimeSinceTheLastReading)
{
    constexpr double frame = 1.0 / 64.0;
    FrameClock clock = clock_after_one_frame(frame);
    const double accumulator = clock.accumulator;
    const int write_pos = clock.write_pos;
    clock.resume(64.0);
    EXPECT_EQ(clock.accumulator, accumulator);
    EXPECT_EQ(clock.write_pos, write_pos);

    ClockRun run = frame_at(clock, 64.0 + frame);
    EXPECT_EQ(run.ticks_seen, 1);
    EXPECT_EQ(clock.accumulator, accumulator + frame - step);
    EXPECT_EQ(clock.frame_times[write_pos], frame);
    EXPECT_EQ(clock.stats().max_time, step) << "the skipped minute is no frame";
}

TEST(FrameClock, FramesThatDoNotLiftTheAccumulatorRunNoTick)
{
    struct Case {
        double accumulator;
        double duration;
    };
    const Case cases[] = {{0.0, 0.0}, {-0.01, 0.0}, {-0.01, 0.005}, {-0.01, 0.01}};
    for (const Case& c : cases) {
        FrameClock clock = started_clock();
        clock.accumulator = c.accumulator;
        ClockRun run = frame_of(clock, c.duration);
        EXPECT_EQ(run.ticks_seen, 0) << c.accumulator << " + " << c.duration;
        EXPECT_EQ(clock.accumulator, c.accumulator + c.duration);
        EXPECT_EQ(clock.frame_times[0], c.duration);
    }
}

TEST(FrameClock, ZeroLengthFrameIsRecorded)
{
    FrameClock clock;
    clock.start(7.25);
    ClockRun run = frame_at(clock, 7.25);
    EXPECT_EQ(run.ticks_seen, 0);
    EXPECT_EQ(clock.accumulator, 0.0);
    EXPECT_EQ(clock.write_pos, 1);
    EXPECT_EQ(clock.stats().min_time, 0.0);
}

// Frames not drawn (the window covered) run the world's ticks as drawn ones
// do, and leave the ring to the drawn frames: the next drawn frame records
// its own interval alone, not the covered span.
TEST(FrameClock, UnseenFramesTickAndLeaveTheRingToTheDrawnOnes)
{
    constexpr double frame = 1.0 / 64.0;
    FrameClock clock = clock_after_one_frame(frame);
    const int write_pos = clock.write_pos;
    int ticks_returned = 0;
    int ticks_seen = 0;
    for (int unseen = 2; unseen <= 129; ++unseen)
        ticks_returned += clock.advance_unseen(4.0 + unseen * frame, [&ticks_seen] { ++ticks_seen; });
    EXPECT_EQ(ticks_seen, 120) << "two seconds of unseen frames at 60 ticks a second";
    EXPECT_EQ(ticks_returned, ticks_seen);
    EXPECT_EQ(clock.write_pos, write_pos) << "an unseen frame is in the ring";

    ClockRun run = frame_at(clock, 4.0 + 130 * frame);
    EXPECT_EQ(clock.frame_times[write_pos], frame) << "the drawn frame counts the unseen span";
    EXPECT_EQ(clock.stats().max_time, step);
    EXPECT_LE(run.ticks_seen, 1);
}

// The main loop's fixed-step clock: frame-time ring, tick accumulator and statistics.
#pragma once

#include "render/frame_stats.h"

// The main loop's fixed-step clock: a ring of the last 60 frame durations and
// an accumulator of simulated time still owed (positive) or run ahead
// (negative). Driven by clock readings, so it runs without a window.
struct FrameClock {
    static constexpr int ring_size = 60;
    static constexpr double tick_step = 1.0 / 60.0;
    // A quarter of a second. After a stall (a suspended machine, a stopped
    // process) the world catches up this much in one frame and drops the
    // rest of what it owes, instead of freezing for the whole backlog and
    // replaying it with the keys held at that moment.
    static constexpr int max_catch_up_ticks = 15;

    double frame_times[ring_size];
    int write_pos = 0;
    double accumulator = 0.0;
    double previous = 0.0;

    // Fills the ring with 1/60 and takes the first clock reading.
    void start(double now);

    // Records the frame that ended at `now`, then runs tick() while the
    // accumulator is above zero, at most max_catch_up_ticks times; what is
    // still owed after those is dropped. Returns the number of ticks run.
    template <class Tick>
    int advance(double now, Tick&& tick)
    {
        record_frame(now);
        return run_owed(tick);
    }

    // As advance, for a frame that is not drawn (no one would see it): the
    // ticks run, and the ring keeps the drawn frames' times only.
    template <class Tick>
    int advance_unseen(double now, Tick&& tick)
    {
        accumulator += now - previous;
        previous = now;
        return run_owed(tick);
    }

    // Runs tick() while the accumulator is above zero, as advance says.
    template <class Tick>
    int run_owed(Tick&& tick)
    {
        int ticks = 0;
        while (accumulator > 0.0) {
            if (ticks == max_catch_up_ticks) {
                accumulator = 0.0;
                break;
            }
            tick();
            accumulator -= tick_step;
            ++ticks;
        }
        return ticks;
    }

    // Takes `now` as the previous reading without recording a frame: the
    // time since the last reading (the window iconified, say) is neither a
    // frame nor owed to the world.
    void resume(double now) { previous = now; }

    // The clock reading at which the world is next owed a tick: a frame that
    // begins just after it runs one.
    double next_tick_due() const { return previous - accumulator; }

    void record_frame(double now);
    FrameStats stats() const;
};

// The main loop's fixed-step clock: frame-time ring, tick accumulator and statistics.
#pragma once

#include "frame_stats.h"

// The main loop's fixed-step clock: a ring of the last 60 frame durations and
// an accumulator of simulated time still owed (positive) or run ahead
// (negative). Driven by clock readings, so it runs without a window.
struct FrameClock {
    static constexpr int ring_size = 60;
    static constexpr double tick_step = 1.0 / 60.0;

    double frame_times[ring_size];
    int write_pos = 0;
    double accumulator = 0.0;
    double previous = 0.0;

    // Fills the ring with 1/60 and takes the first clock reading.
    void start(double now);

    // Records the frame that ended at `now`, then runs tick() while the
    // accumulator is above zero. Returns the number of ticks run.
    template <class Tick>
    int advance(double now, Tick&& tick)
    {
        record_frame(now);
        int ticks = 0;
        while (accumulator > 0.0) {
            tick();
            accumulator -= tick_step;
            ++ticks;
        }
        return ticks;
    }

    void record_frame(double now);
    FrameStats stats() const;
};

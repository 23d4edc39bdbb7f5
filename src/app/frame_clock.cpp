// The fixed-step clock: recording frame times, owing ticks, deriving the statistics.
#include "app/frame_clock.h"

void FrameClock::start(double now)
{
    for (double& t : frame_times) t = tick_step;
    write_pos = 0;
    accumulator = 0.0;
    previous = now;
}

void FrameClock::record_frame(double now)
{
    double dt = now - previous;
    frame_times[write_pos] = dt;
    write_pos = write_pos + 1 == ring_size ? 0 : write_pos + 1;
    previous = now;
    accumulator += dt;
}

FrameStats FrameClock::stats() const
{
    FrameStats s;
    s.min_time = frame_times[0];
    s.max_time = frame_times[0];
    double sum = 0.0;
    for (double t : frame_times) {
        if (t < s.min_time) s.min_time = t;
        if (t > s.max_time) s.max_time = t;
        sum += t;
    }
    // A multiplication by the step constant, not a division by 60.
    s.avg_time = sum * tick_step;
    s.fps = 1.0 / s.avg_time;
    return s;
}

// Frame pacing: waiting out the rest of the display's frame interval where the swap does not.
#pragma once

#include <cmath>

// Where the swap interval throttles, the swap itself returns once a retrace
// and the frame has used its interval. Where it does not (virtual displays,
// Wine, some drivers), frames would follow each other as fast as they can be
// drawn, for a display that shows a fraction of them: the pacer keeps them
// to a schedule of one frame every interval instead.
//
// The schedule is absolute: a frame is due one interval after the previous
// one was due, not after it began, so the time each wait overruns is not
// added to the next (the long-run frame rate is the display's, and no
// second tick builds up). Where it starts afresh, its frames are put just
// after the moments the world is owed a tick: a frame that began a hair
// before one would run no tick, and the next two, as the waits vary.
struct FramePacer {
    // The rate assumed for a display that does not tell its own.
    static constexpr int fallback_refresh_rate = 60;
    // A frame that took this share of the interval or more was held by the
    // swap (or is slow): it gets no wait. The rest of the interval would push
    // the next frame past its retrace on a display that runs a little faster
    // than the whole number of hertz it reports.
    static constexpr double throttled_share = 0.9;

    double interval = 1.0 / fallback_refresh_rate;
    // The clock reading at which this frame was due.
    double due = 0.0;
    // The reading at which its work began: after `due` by what the wait overran.
    double started = 0.0;
    // False until a schedule's first frame has ended, and again after a held frame.
    bool scheduled = false;

    // The display's refresh rate in Hz; 0 or less when it is unknown.
    void set_refresh_rate(int hz) { interval = 1.0 / (hz > 0 ? hz : fallback_refresh_rate); }

    // A new schedule, whose first frame begins at `now`.
    void start(double now)
    {
        started = now;
        scheduled = false;
    }

    // Ends this frame, whose work and swap are done at `now`: returns the
    // clock reading at which the next frame is to begin. `tick_due` is the
    // reading at which the world is next owed a tick. The next frame is due
    // one interval after this one was. After a frame that the swap held (or
    // that was slow) it begins at once, and the schedule starts afresh after
    // it, as it does after the first frame and after a stall that left the
    // schedule a whole interval behind: in step with the ticks, from the
    // first moment from `now` on at which one is due.
    double next_frame_at(double now, double tick_due)
    {
        if (now - started >= throttled_share * interval) {
            scheduled = false;
            return now;
        }
        if (scheduled && now - (due + interval) < interval) {
            due += interval;
        } else {
            scheduled = true;
            due = tick_due + std::ceil((now - tick_due) / interval) * interval;
        }
        return due;
    }

    // The next frame begins at `now`.
    void begin_frame(double now) { started = now; }
};

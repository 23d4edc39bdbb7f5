// Frame pacing: waiting out the rest of the display's frame interval where the swap does not.
#pragma once

// Where the swap interval throttles, the swap itself returns once a retrace
// and the frame has used its interval. Where it does not (virtual displays,
// Wine, some drivers), frames would follow each other as fast as they can be
// drawn, for a display that shows a fraction of them.
struct FramePacer {
    // The rate assumed for a display that does not tell its own.
    static constexpr int fallback_refresh_rate = 60;
    // A frame that took this share of the interval or more was held by the
    // swap (or is slow): it gets no wait. The rest of the interval would push
    // the next frame past its retrace on a display that runs a little faster
    // than the whole number of hertz it reports.
    static constexpr double throttled_share = 0.9;

    double interval = 1.0 / fallback_refresh_rate;
    // The clock reading at which this frame's work began.
    double frame_start = 0.0;

    // The display's refresh rate in Hz; 0 or less when it is unknown.
    void set_refresh_rate(int hz) { interval = 1.0 / (hz > 0 ? hz : fallback_refresh_rate); }

    // The clock reading at which the next frame is to begin, for a frame
    // whose work and swap are done at `now`: the end of its interval, or
    // `now` itself.
    double next_frame_at(double now) const
    {
        return now - frame_start >= throttled_share * interval ? now : frame_start + interval;
    }
};

// Frame pacing: waiting out the rest of the display's frame interval where the buffer swap does not.
#pragma once

// Where the swap interval throttles, the swap itself returns once a retrace
// and no time is left to wait. Where it does not (virtual displays, Wine,
// some drivers), frames would follow each other as fast as they can be
// drawn, for a display that shows a fraction of them.
struct FramePacer {
    // The rate assumed for a display that does not tell its own.
    static constexpr int fallback_refresh_rate = 60;

    double interval = 1.0 / fallback_refresh_rate;
    // The clock reading at which this frame's work began.
    double frame_start = 0.0;

    // The display's refresh rate in Hz; 0 or less when it is unknown.
    void set_refresh_rate(int hz) { interval = 1.0 / (hz > 0 ? hz : fallback_refresh_rate); }

    // Seconds still to wait at `now` before the next frame begins, 0 or less
    // when none. Counted from this frame's own start rather than on a running
    // schedule, so that a throttled display whose true rate is a little off
    // the one it reports never makes the loop wait into its next retrace.
    double time_left(double now) const { return frame_start + interval - now; }
};

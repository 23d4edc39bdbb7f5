// The frame statistics the HUD shows, over the last 60 displayed frames.
#pragma once

// Frame times in seconds.
struct FrameStats {
    double min_time = 0.0;
    double avg_time = 0.0;
    double max_time = 0.0;
    double fps = 0.0;
    bool operator==(const FrameStats&) const = default;
};

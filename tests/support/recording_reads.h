// What a recording file reads as, in a few words, for the tests of the files a game leaves.
#pragma once

#include <string>

#include "replay/recording.h"

// Its ticks and whether it is complete ("120 ticks, complete", "60 ticks,
// cut short"), or the reader's error.
inline std::string read_as(const std::string& file)
{
    Recording recording;
    std::string error;
    if (!load_recording(file, recording, error)) return error;
    return std::to_string(recording.ticks) + (recording.complete ? " ticks, complete" : " ticks, cut short");
}

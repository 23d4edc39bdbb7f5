// Verifying a recording without a window: its ticks as fast as they run, the world's digest against the recorded one.
#pragma once

#include <string>

#include "replay/replay.h"
#include "sim/world.h"

// A freshly set-up world played through every recorded tick.
void play_recording(GameState& world, const Recording& recording);

// Prints one line on standard output: the file, its ticks, the digest of
// the world after them, the time they took, and whether the digest equals
// the recorded one. Returns the exit status: 0 when it does, or when the
// recording was cut short and holds none; 1 when it differs, or when the file
// is not a good recording: then nothing is printed and error holds the line
// to print, "FILE: what is wrong".
int verify_recording(const std::string& path, std::string& error);

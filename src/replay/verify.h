// Verifying a recording without a window: its ticks at full speed, its digest against its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "replay/recording.h"
#include "sim/world.h"

// Looked at between ticks while a recording plays, every ticks_between_looks
// ticks (well under a millisecond of play): the ticks played so far and
// the recording's; false stops the playing there.
using PlayWatch = std::function<bool(std::uint64_t played, std::uint64_t total)>;
constexpr std::uint64_t ticks_between_looks = 256;

// A freshly set-up world played through the recorded ticks, every one
// unless the watch stops it first. Returns the ticks played.
std::uint64_t play_recording(GameState& world, const Recording& recording, const PlayWatch& watch = {});

// What playing a recording through gave.
struct Verification {
    std::uint64_t ticks = 0;            // played
    std::uint64_t total_ticks = 0;      // in the recording
    bool stopped = false;               // by the watch, before the last tick: no digest
    std::uint64_t digest = 0;           // of the world after the last tick
    double seconds = 0.0;               // the ticks and the digest took
    bool complete = false;              // the recording holds a digest: it was not cut short
    std::uint64_t recorded_digest = 0;  // when complete
    std::string recorded_by;            // the version of the game that wrote it

    // The digests agree, or the recording was cut short and holds none.
    bool passed() const { return !stopped && (!complete || digest == recorded_digest); }
};

// Reads and checks the recording at path (UTF-8), then plays it under the
// watch. False with error set, as load_recording sets it, when the file is
// not a good recording.
bool verify_recording(const std::string& path, Verification& result, std::string& error,
                      const PlayWatch& watch = {});

// The line --verify prints, newline included: the file (printable), its
// ticks, the digest of the world after them, the time they took, and
// whether the digest equals the recorded one.
std::string verification_line(const std::string& path, const Verification& result);

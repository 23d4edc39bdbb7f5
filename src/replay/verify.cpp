// Playing a recording into a world, checking where it ends, and the line that says so.
#include "replay/verify.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "base/printable.h"
#include "replay/cursor.h"
#include "sim/digest.h"

// Returns the ticks played, fewer than recording.ticks only when watch ended it early. The
// recording must already be checked, as the cursor decodes without looking at errors.
std::uint64_t play_recording(GameState& world, const Recording& recording, const PlayWatch& watch)
{
    init_world(world);
    ReplayCursor cursor(recording);
    while (!cursor.done()) {
        // Asked before the tick is played, the first time at 0, so a watch that refuses at once
        // leaves the world as init_world() made it.
        if (watch && cursor.played % ticks_between_looks == 0 && !watch(cursor.played, recording.ticks)) break;
        world.tick(cursor.next());
    }
    return cursor.played;
}

// True means loaded and played, not that the digests agree: that is left to the result.
bool verify_recording(const std::string& path, Verification& result, std::string& error, const PlayWatch& watch)
{
    Recording recording;
    if (!load_recording(path, recording, error)) return false;
    // Started after loading, so that the rate leaves out reading and checking the file.
    auto start = std::chrono::steady_clock::now();
    GameState world;
    result.ticks = play_recording(world, recording, watch);
    result.total_ticks = recording.ticks;
    // A file cut short is not stopped: with three whole blocks of 60 ticks, both counts are 180.
    result.stopped = result.ticks < recording.ticks;
    if (!result.stopped) result.digest = world_digest(world);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.complete = recording.complete;
    result.recorded_digest = recording.digest;
    result.recorded_by = recording.game_version();
    return true;
}

std::string verification_line(const std::string& path, const Verification& result)
{
    char figures[128];
    // A run too short for the clock to measure shows a rate of 0 instead of dividing by zero.
    double rate = result.seconds > 0.0 ? static_cast<double>(result.ticks) / result.seconds : 0.0;
    std::snprintf(figures, sizeof figures, ": %" PRIu64 " ticks, digest %016" PRIx64 ", %.3f s (%.0f ticks/s): ",
                  result.ticks, result.digest, result.seconds, rate);
    std::string line = printable(path) + figures;
    // Tested before the digests, since an incomplete recording's is just the 0 set by
    // check_recording().
    if (!result.complete) return line + "cut short, no recorded digest to compare with\n";
    if (result.passed()) return line + "equals the recorded digest\n";
    char recorded[24];
    std::snprintf(recorded, sizeof recorded, "%016" PRIx64, result.recorded_digest);
    return line + "DIFFERS from the recorded digest " + recorded + " (recorded by shieldfall " + result.recorded_by +
           ")\n";
}

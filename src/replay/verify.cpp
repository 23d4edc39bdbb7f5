// Playing a recording into a world and checking where it ends.
#include "replay/verify.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "sim/digest.h"

void play_recording(GameState& world, const Recording& recording)
{
    init_world(world);
    for (ReplayCursor cursor(recording); !cursor.done();) world.tick(cursor.next());
}

int verify_recording(const std::string& path, std::string& error)
{
    Recording recording;
    if (!load_recording(path, recording, error)) {
        error = path + ": " + error;
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    GameState world;
    play_recording(world, recording);
    std::uint64_t digest = world_digest(world);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    bool same = recording.complete && digest == recording.digest;
    std::printf("%s: %" PRIu64 " ticks, digest %016" PRIx64 ", %.3f s (%.0f ticks/s): ", path.c_str(),
                recording.ticks, digest, seconds, seconds > 0.0 ? static_cast<double>(recording.ticks) / seconds : 0.0);
    if (!recording.complete)
        std::printf("cut short, no recorded digest to compare with\n");
    else if (same)
        std::printf("equals the recorded digest\n");
    else
        std::printf("DIFFERS from the recorded digest %016" PRIx64 " (recorded by shieldfall %.*s)\n",
                    recording.digest, static_cast<int>(recording.game_version().size()),
                    recording.game_version().data());
    return !recording.complete || same ? 0 : 1;
}

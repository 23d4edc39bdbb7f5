// Benchmark of --verify's work: an hour of held fire played into a fresh world, then its digest.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "replay/recording.h"
#include "replay/verify.h"
#include "replay/writer.h"
#include "sim/digest.h"

namespace {

// An hour of fire held without a hit, written as --record writes it: 24
// ships and up to 119 bullets are tested against each other in every tick,
// about the slowest hour there is.
bool held_fire_hour(Recording& recording, std::string& error)
{
    std::string file = (std::filesystem::temp_directory_path() / "shieldfall-bench-hour.sfr").string();
    ReplayWriter writer;
    if (!writer.open(file, error)) return false;
    GameState world;
    init_world(world);
    for (int tick = 0; tick < 216000; ++tick) {
        writer.add(input_fire);
        world.tick(input_fire);
    }
    bool loaded = writer.finish(world_digest(world), error) && load_recording(file, recording, error);
    std::filesystem::remove(file);
    return loaded;
}

} // namespace

// The work of --verify on an hour's recording: the 216,000 ticks played into
// a fresh world, then its digest.
static void BM_VerifyHourOfHeldFire(benchmark::State& state)
{
    Recording recording;
    std::string error;
    if (!held_fire_hour(recording, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        GameState world;
        play_recording(world, recording);
        benchmark::DoNotOptimize(world_digest(world));
    }
    state.counters["ticks/s"] =
        benchmark::Counter(static_cast<double>(recording.ticks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VerifyHourOfHeldFire)->Unit(benchmark::kMillisecond);

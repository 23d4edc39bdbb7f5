// Benchmarks of the world's tick.
#include <benchmark/benchmark.h>

#include "sim/world.h"

namespace {

constexpr InputBits fire_and_circle = input_fire | input_left;
// Fragments live 240 ticks: the world is restored before any of them expire.
constexpr int ticks_per_restore = 120;

// The heaviest steady state of the game: fire held for ten seconds, so the
// bullet list is full (one shot every 5 ticks, 600 ticks of life), all 24
// ships alive and a burst of debris from every one of them in the air. The
// player flies far from the ships, so no bullet leaves the hit test early:
// every bullet is tested against every ship, every tick.
GameState heaviest_world()
{
    GameState world;
    init_world(world);
    world.player.pos = {100000 * 256, 100000 * 256};
    for (int i = 0; i < 600; ++i) world.tick(fire_and_circle);
    for (const Ship& ship : world.ships) ship.spawn_debris(world.debris, world.rng);
    return world;
}

void tick_heaviest_world(benchmark::State& state)
{
    const GameState start = heaviest_world();
    GameState world = start;
    int ticks = 0;
    for (auto _ : state) {
        world.tick(fire_and_circle);
        benchmark::DoNotOptimize(world.bullets.data());
        if (++ticks == ticks_per_restore) {
            state.PauseTiming();
            world = start;
            ticks = 0;
            state.ResumeTiming();
        }
    }
    state.counters["ships"] = static_cast<double>(start.ships.size());
    state.counters["bullets"] = static_cast<double>(start.bullets.size());
    state.counters["fragments"] = static_cast<double>(start.debris.size());
}

} // namespace

BENCHMARK(tick_heaviest_world);

// The heaviest world the benchmarks draw: every list near its largest.
#pragma once

#include "render/frame_stats.h"
#include "sim/world.h"
#include "support/pilot.h"

// The HUD's figures while the benchmarks draw a frame.
constexpr FrameStats bench_frame_stats{0.0163, 0.0167, 0.0171, 60.0};

// The pilot hunts the ships with fire held; the moment with the most bullets
// and fragments in flight within the first 3000 ticks is kept. Each kill costs
// 30 hits and a bullet that hits is gone, so bullets and fragments trade off.
inline GameState heavy_world()
{
    GameState world;
    init_world(world);
    Pilot pilot(1);
    GameState heaviest = world;
    for (int t = 0; t < 3000; ++t) {
        world.tick(pilot.next(world));
        if (world.bullets.size() + world.debris.size() >
            heaviest.bullets.size() + heaviest.debris.size())
            heaviest = world;
    }
    return heaviest;
}

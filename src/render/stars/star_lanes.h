// Star tiles' engines side by side in vector lanes: seeded in step, only the outputs a tile draws.
#pragma once

#include <cstdint>

#include "render/stars/star_draws.h"

// The most outputs a star tile draws unless one is rejected.
constexpr int star_tile_outputs = star_outputs_drawn(max_tile_stars);

// The instruction sets the lanes run on: SSE2 is part of every x86-64
// processor; AVX2 is taken where the processor has it.
enum class StarLanes { sse2, avx2 };

bool star_lanes_supported(StarLanes lanes);
StarLanes fastest_star_lanes();

// The tiles of one full run: as many as keep the multiplier busy.
int lane_run_tiles(StarLanes lanes);
constexpr int max_lane_run_tiles = 56;

// What a run gives for each of its tiles t: the count, non-zero in
// rejected[t] when one of the tile's draws would have been rejected (its
// stars are then not the tile's), and star i's record bits in stars[i][t].
struct StarLaneTiles {
    std::uint32_t count[max_lane_run_tiles];
    std::uint32_t rejected[max_lane_run_tiles];
    std::uint32_t stars[max_tile_stars][max_lane_run_tiles];
};

// The tiles whose engines have the seeds seeds[0 .. tiles), 1 <= tiles <=
// lane_run_tiles(lanes), drawn from the standard engines' first outputs.
void make_lane_tiles(StarLanes lanes, const std::uint32_t* seeds, int tiles, StarLaneTiles& made);

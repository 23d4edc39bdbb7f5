// Star tiles' engines run side by side in vector lanes: seeded in step, only the outputs a tile can draw made.
#pragma once

#include <cstdint>

// The outputs a star tile draws unless one is rejected: the count, then five
// for each of up to 32 stars.
constexpr int star_tile_outputs = 161;

// The rows of a lane run's word buffer: one more than the outputs, the word
// after the last output's being needed to twist it.
constexpr int star_lane_rows = star_tile_outputs + 1;

// The instruction sets the lanes run on: SSE2 is part of every x86-64
// processor; AVX2 is taken where the processor has it.
enum class StarLanes { sse2, avx2 };

bool star_lanes_supported(StarLanes lanes);
StarLanes fastest_star_lanes();

// The tiles of one full run: as many as keep the multiplier busy.
int star_lane_tiles(StarLanes lanes);
constexpr int max_star_lane_tiles = 56;

// The first star_tile_outputs outputs of the standard engines seeded with
// seeds[0 .. tiles), 1 <= tiles <= star_lane_tiles(lanes): output w of tile t
// is words[w * star_lane_tiles(lanes) + t]. words holds star_lane_rows rows.
void star_lane_outputs(StarLanes lanes, const std::uint32_t* seeds, int tiles, std::uint32_t* words);

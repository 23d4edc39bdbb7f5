// Star tiles as compact records: made in batches by engines side by side, or by the tile's own.
#pragma once

#include <cstdint>
#include <span>

#include "render/stars/star_draws.h"
#include "render/stars/star_lanes.h"
#include "sim/random.h"

// The engine's first twist is sized for a star tile's draws.
static_assert(Mt19937::first_block == star_tile_outputs);

// A tile's stars in the order its engine draws them.
struct TileStars {
    std::uint8_t count = 0;
    StarRecord stars[max_tile_stars];
};

// One tile to make: its engine's seed and where its stars go.
struct StarTileJob {
    std::uint32_t seed;
    TileStars* stars;
};

// The stars of every job, the engines run side by side in the given lanes.
// A tile with a rejected draw (none of those any camera reaches has one) is
// made again by its own engine.
void make_star_tiles(std::span<const StarTileJob> jobs, StarLanes lanes);

// A tile's stars drawn from its freshly seeded engine, every draw as
// random_int makes it, rejections included.
void draw_engine_stars(Mt19937& engine, TileStars& tile);

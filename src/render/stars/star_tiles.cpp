// Making star tiles: from lane runs where no draw is rejected, from the tile's engine where one is.
#include "render/stars/star_tiles.h"

#include <algorithm>

// Cuts the jobs into runs, draws each run's seeds in lanes and copies the results into the tiles
// the jobs point to. Both routes go through draw_tile_stars, so they take their draws in the same
// order.
void draw_engine_stars(Mt19937& engine, TileStars& tile)
{
    auto draw = [&engine](std::uint32_t n) { return random_int(engine, n); };
    auto more = [](int i, std::uint32_t count) { return static_cast<std::uint32_t>(i) < count; };
    auto star = [&tile](int i, std::uint32_t bits) { tile.stars[i] = {bits}; };
    tile.count = static_cast<std::uint8_t>(draw_tile_stars(draw, more, star));
}

void make_star_tiles(std::span<const StarTileJob> jobs, StarLanes lanes)
{
    const auto run = static_cast<std::size_t>(lane_run_tiles(lanes));
    std::uint32_t seeds[max_lane_run_tiles];
    StarLaneTiles made;
    for (std::size_t first = 0; first < jobs.size(); first += run) {
        // Never empty, as make_lane_tiles needs at least one seed: 60 jobs on SSE2, 24 to a run,
        // go as 24, 24 and 12.
        std::span<const StarTileJob> part = jobs.subspan(first, std::min(run, jobs.size() - first));
        for (std::size_t t = 0; t < part.size(); ++t) seeds[t] = part[t].seed;
        make_lane_tiles(lanes, seeds, static_cast<int>(part.size()), made);
        for (std::size_t t = 0; t < part.size(); ++t) {
            TileStars& tile = *part[t].stars;
            // A rejection shifts every later draw by an output, so the tile starts over from its
            // seed.
            if (made.rejected[t] != 0) {
                Mt19937 engine(part[t].seed);
                draw_engine_stars(engine, tile);
                continue;
            }
            // At most 32, so it fits the byte; records past it keep their old contents.
            tile.count = static_cast<std::uint8_t>(made.count[t]);
            for (int i = 0; i < tile.count; ++i) tile.stars[i] = {made.stars[i][t]};
        }
    }
}

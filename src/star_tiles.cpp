// Making star tiles: the draws read from lane outputs where none is rejected, from the tile's engine where one is.
#include "star_tiles.h"

#include <algorithm>
#include <iterator>

#include "sprite_sheet.h"

namespace {

// The draws of one tile in their order: the count, then for each star its
// picture and its two offsets, each offset the sum of a draw from 0 to 256
// and one from 0 to 255, x first. draw(n) gives a number in [0, n).
template <class Draw>
void draw_tile_stars(Draw& draw, TileStars& tile)
{
    constexpr auto sprites = static_cast<std::uint32_t>(std::size(star_sprites));
    auto offset = [&draw] {
        std::uint32_t first = draw(257);
        return first + draw(256);
    };
    tile.count = static_cast<std::uint8_t>(draw(max_tile_stars + 1));
    for (int n = 0; n < tile.count; ++n) {
        StarRecord& star = tile.stars[n];
        star.sprite = draw(sprites);
        star.offset_x = offset();
        star.offset_y = offset();
    }
}

// The draws from a tile's outputs in the lanes' word rows, each output taken
// as random_int would take it. False if one would have been rejected: the
// draws after it are then not the tile's.
bool draw_lane_stars(const std::uint32_t* outputs, int stride, TileStars& tile)
{
    bool accepted = true;
    auto draw = [&](std::uint32_t n) {
        std::uint32_t y = *outputs;
        outputs += stride;
        accepted &= y < random_int_limit(n);
        return y % n;
    };
    draw_tile_stars(draw, tile);
    return accepted;
}

} // namespace

void draw_engine_stars(Mt19937& engine, TileStars& tile)
{
    auto draw = [&engine](std::uint32_t n) { return random_int(engine, n); };
    draw_tile_stars(draw, tile);
}

void make_star_tiles(std::span<const StarTileJob> jobs, StarLanes lanes)
{
    const auto run = static_cast<std::size_t>(star_lane_tiles(lanes));
    std::uint32_t seeds[max_star_lane_tiles];
    std::uint32_t words[star_lane_rows * max_star_lane_tiles];
    for (std::size_t first = 0; first < jobs.size(); first += run) {
        std::span<const StarTileJob> part = jobs.subspan(first, std::min(run, jobs.size() - first));
        for (std::size_t t = 0; t < part.size(); ++t) seeds[t] = part[t].seed;
        star_lane_outputs(lanes, seeds, static_cast<int>(part.size()), words);
        for (std::size_t t = 0; t < part.size(); ++t) {
            if (draw_lane_stars(words + t, static_cast<int>(run), *part[t].stars)) continue;
            Mt19937 engine(part[t].seed);
            draw_engine_stars(engine, *part[t].stars);
        }
    }
}

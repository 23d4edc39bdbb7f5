// The star field's rule: four parallax layers of 256-pixel tiles, each tile from its own seed.
#pragma once

#include <array>
#include <cstdint>

#include "sim/geometry.h"


// Four layers, each cut into square tiles of 256 pixels; the view needs the
// 7 x 6 tiles from two columns and two rows before the one under the
// screen's top-left corner, as a tile's stars spread over twice its size.
constexpr int star_layer_count = 4;
constexpr std::int32_t star_tile_size = 256;
constexpr int star_layer_columns = 7;
constexpr int star_layer_rows = 6;
constexpr int tiles_per_star_layer = star_layer_columns * star_layer_rows;

// A layer as drawn: its seed and its scroll in pixels.
struct StarLayerView {
    std::uint32_t seed;
    float scroll_x, scroll_y;
};
using StarLayerViews = std::array<StarLayerView, star_layer_count>;

// The four layers as the camera places them: layer k has the seed 10 k and
// scrolls by k/32 of the camera's travel, so layer 0 never moves.
StarLayerViews star_layer_views(FixedPos camera);

// A tile as drawn: its 16-bit indices and its top-left corner on the screen.
struct StarTilePlace {
    std::int16_t tile_x, tile_y;
    std::int32_t origin_x, origin_y;
};

// The tiles of a layer with a given scroll, in drawing order: column by
// column, each from the top; and the scroll in whole pixels they follow from.
struct StarLayerTiles {
    std::int32_t scroll_x, scroll_y;
    std::array<StarTilePlace, tiles_per_star_layer> places;
};
StarLayerTiles star_layer_tiles(float scroll_x, float scroll_y);

// The seed of a tile's engine: the layer seed with the tile's indices packed in.
std::uint32_t star_tile_seed(std::uint32_t layer_seed, std::int16_t tile_x, std::int16_t tile_y);

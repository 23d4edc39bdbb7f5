// The star field's rule: the layers' scrolls, the tiles in view and their seeds.
#include "render/stars/star_field.h"

namespace {

// The tiles of a layer start two columns and two rows before the one under
// the screen's top-left corner.
constexpr std::int32_t first_tile = -2;

// Tile origins wrap like every screen coordinate rather than overflow.
std::int32_t tile_origin(std::int32_t tile, std::int32_t scroll)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(star_tile_size) * static_cast<std::uint32_t>(tile) -
                                     static_cast<std::uint32_t>(scroll));
}

// A tile index shifted from -32768..32767 to 1..65536, as the tile seed
// takes it.
std::uint32_t tile_key(std::int16_t index)
{
    return static_cast<std::uint32_t>(std::int32_t{index} + 32769);
}

} // namespace

StarLayerViews star_layer_views(FixedPos camera)
{
    // World pixel of the screen's top-left corner.
    float world_x = static_cast<float>(camera.x) * pixels_per_unit - static_cast<float>(screen_centre_x);
    float world_y = static_cast<float>(camera.y) * pixels_per_unit - static_cast<float>(screen_centre_y);
    StarLayerViews views;
    for (int k = 0; k < star_layer_count; ++k) {
        auto depth = static_cast<float>(k);
        views[k] = {static_cast<std::uint32_t>(10 * k), depth * (world_x / 32.0f), depth * (world_y / 32.0f)};
    }
    return views;
}

StarLayerTiles star_layer_tiles(float scroll_x, float scroll_y)
{
    StarLayerTiles tiles{trunc_to_i32(scroll_x), trunc_to_i32(scroll_y), {}};
    std::int32_t corner_column = tiles.scroll_x / star_tile_size;
    std::int32_t corner_row = tiles.scroll_y / star_tile_size;
    StarTilePlace* place = tiles.places.data();
    for (std::int32_t i = first_tile; i < first_tile + star_layer_columns; ++i) {
        for (std::int32_t j = first_tile; j < first_tile + star_layer_rows; ++j) {
            std::int32_t tx = corner_column + i;
            std::int32_t ty = corner_row + j;
            *place++ = {static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), tile_origin(tx, tiles.scroll_x),
                        tile_origin(ty, tiles.scroll_y)};
        }
    }
    return tiles;
}

std::uint32_t star_tile_seed(std::uint32_t layer_seed, std::int16_t tile_x, std::int16_t tile_y)
{
    return layer_seed ^ ((tile_key(tile_x) << 16) | tile_key(tile_y));
}

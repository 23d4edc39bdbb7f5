// The star field's rules: four parallax layers of 256-pixel tiles, each tile's stars from its own seeded engine; the plain drawing.
#include "render/stars/star_field.h"

#include "render/sprite_buffer.h"
#include "render/sprite_sheet.h"
#include "render/stars/star_tiles.h"
#include "sim/random.h"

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

void draw_star_field(RenderState& render, FixedPos camera)
{
    draw_star_layers(render, star_layer_views(camera));
}

void draw_star_layer(RenderState& render, std::uint32_t seed, float scroll_x, float scroll_y)
{
    for (const StarTilePlace& place : star_layer_tiles(scroll_x, scroll_y).places)
        draw_star_tile(render, seed, place.tile_x, place.tile_y, place.origin_x, place.origin_y);
}

void draw_star_tile(RenderState& render, std::uint32_t seed, std::int16_t tile_x,
                    std::int16_t tile_y, std::int32_t origin_x, std::int32_t origin_y)
{
    Mt19937 engine(star_tile_seed(seed, tile_x, tile_y));
    TileStars stars;
    draw_engine_stars(engine, stars);

    SpriteBuffer& buffer = render.background_sprites;
    for (int n = 0; n < stars.count; ++n) {
        const StarRecord& star = stars.stars[n];
        const TexelRect& sprite = star_sprites[star.sprite()];
        std::int32_t x = star_corner(origin_x, star.offset_x(), sprite.width);
        std::int32_t y = star_corner(origin_y, star.offset_y(), sprite.height);
        UvRect uv = texel_uv(buffer.texture, static_cast<float>(sprite.x), static_cast<float>(sprite.y),
                             static_cast<float>(sprite.width), static_cast<float>(sprite.height));
        buffer.add_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + sprite.width),
                        static_cast<float>(y + sprite.height), uv, white);
    }
}

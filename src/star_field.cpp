// The star field: four parallax layers of 256-pixel tiles, each tile's stars drawn from its own seeded engine.
#include "star_field.h"

#include "random.h"
#include "sprite_buffer.h"
#include "sprite_sheet.h"

namespace {

constexpr std::int32_t tile_size = 256;
constexpr int layer_count = 4;
// The tiles of a layer that can show: columns and rows from first_tile on.
// A tile's stars spread over twice its size, so the view needs two tiles
// before the one under its top-left corner.
constexpr std::int32_t first_tile = -2;
constexpr std::int32_t layer_columns = 7;
constexpr std::int32_t layer_rows = 6;

// Tile origins wrap like every screen coordinate rather than overflow.
std::int32_t tile_origin(std::int32_t tile, std::int32_t scroll)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(tile_size) * static_cast<std::uint32_t>(tile) -
                                     static_cast<std::uint32_t>(scroll));
}

// A tile index shifted from -32768..32767 to 1..65536, as the tile seed
// takes it.
std::uint32_t tile_key(std::int16_t index)
{
    return static_cast<std::uint32_t>(std::int32_t{index} + 32769);
}

// The layer seed with the tile's two keys packed in, column high, row low.
std::uint32_t tile_seed(std::uint32_t layer_seed, std::int16_t tile_x, std::int16_t tile_y)
{
    return layer_seed ^ ((tile_key(tile_x) << 16) | tile_key(tile_y));
}

// Offset of a star from its tile's corner along one axis: the sum of two
// draws, triangular over 0 to 511, so neighbouring tiles blend seamlessly.
std::int32_t star_offset(Mt19937& engine)
{
    auto first = static_cast<std::int32_t>(random_int(engine, 257));
    auto second = static_cast<std::int32_t>(random_int(engine, 256));
    return first + second;
}

} // namespace

void draw_star_field(RenderState& render, FixedPos camera)
{
    // World pixel of the screen's top-left corner.
    float world_x = static_cast<float>(camera.x) * pixels_per_unit - static_cast<float>(screen_centre_x);
    float world_y = static_cast<float>(camera.y) * pixels_per_unit - static_cast<float>(screen_centre_y);
    for (int k = 0; k < layer_count; ++k) {
        auto depth = static_cast<float>(k);
        draw_star_layer(render, static_cast<std::uint32_t>(10 * k), depth * (world_x / 32.0f),
                        depth * (world_y / 32.0f));
    }
}

void draw_star_layer(RenderState& render, std::uint32_t seed, float scroll_x, float scroll_y)
{
    std::int32_t sx = trunc_to_i32(scroll_x);
    std::int32_t sy = trunc_to_i32(scroll_y);
    std::int32_t corner_column = sx / tile_size;
    std::int32_t corner_row = sy / tile_size;
    for (std::int32_t i = first_tile; i < first_tile + layer_columns; ++i) {
        for (std::int32_t j = first_tile; j < first_tile + layer_rows; ++j) {
            std::int32_t tx = corner_column + i;
            std::int32_t ty = corner_row + j;
            draw_star_tile(render, seed, static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                           tile_origin(tx, sx), tile_origin(ty, sy));
        }
    }
}

void draw_star_tile(RenderState& render, std::uint32_t seed, std::int16_t tile_x,
                    std::int16_t tile_y, std::int32_t origin_x, std::int32_t origin_y)
{
    Mt19937 engine(tile_seed(seed, tile_x, tile_y));

    SpriteBuffer& buffer = render.background_sprites;
    std::uint32_t count = random_int(engine, 33);
    for (std::uint32_t n = 0; n < count; ++n) {
        const TexelRect& sprite = star_sprites[random_int(engine, 6)];
        // The draws are made in this order: x, then y.
        std::int32_t offset_x = star_offset(engine);
        std::int32_t offset_y = star_offset(engine);
        std::int32_t x = origin_x + offset_x - sprite.width / 2;
        std::int32_t y = origin_y + offset_y - sprite.height / 2;
        UvRect uv = texel_uv(buffer.texture, static_cast<float>(sprite.x),
                             static_cast<float>(sprite.y), static_cast<float>(sprite.width),
                             static_cast<float>(sprite.height));
        buffer.add_rect(static_cast<float>(x), static_cast<float>(y),
                        static_cast<float>(x + sprite.width), static_cast<float>(y + sprite.height),
                        uv, white);
    }
}

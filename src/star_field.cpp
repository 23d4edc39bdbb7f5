#include "star_field.h"

#include "entities.h"
#include "random.h"
#include "sprite_buffer.h"

namespace {

constexpr TexelRect star_sprites[6] = {{1, 1, 1, 1}, {3, 1, 1, 1}, {5, 1, 1, 1},
                                       {7, 1, 1, 1}, {9, 1, 3, 3}, {13, 1, 9, 9}};
constexpr std::int32_t tile_size = 256;
constexpr std::int32_t layer_columns = 6;
constexpr std::int32_t layer_rows = 5;
constexpr int layer_count = 4;

// Tile origins wrap like every screen coordinate rather than overflow.
std::int32_t tile_origin(std::int32_t tile, std::int32_t scroll)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(tile_size) * static_cast<std::uint32_t>(tile) -
                                     static_cast<std::uint32_t>(scroll));
}

} // namespace

void draw_star_field(RenderState& render, FixedPos camera)
{
    // World pixel of the screen's top-left corner.
    float world_x = static_cast<float>(camera.x) * 0.00390625f - 320.0f;
    float world_y = static_cast<float>(camera.y) * 0.00390625f - 240.0f;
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
    std::int32_t first_column = sx / tile_size;
    std::int32_t first_row = sy / tile_size;
    for (std::int32_t i = -2; i < layer_columns - 1; ++i) {
        for (std::int32_t j = -2; j < layer_rows - 1; ++j) {
            std::int32_t tx = first_column + i;
            std::int32_t ty = first_row + j;
            draw_star_tile(render, seed, static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                           tile_origin(tx, sx), tile_origin(ty, sy));
        }
    }
}

void draw_star_tile(RenderState& render, std::uint32_t seed, std::int16_t tile_x,
                    std::int16_t tile_y, std::int32_t origin_x, std::int32_t origin_y)
{
    std::uint32_t column_key = static_cast<std::uint32_t>(std::int32_t{tile_x} + 32769);
    std::uint32_t row_key = static_cast<std::uint32_t>(std::int32_t{tile_y} + 32769);
    Mt19937 engine(seed ^ ((column_key << 16) | row_key));

    SpriteBuffer& buffer = render.background_sprites;
    std::uint32_t count = random_int(engine, 33);
    for (std::uint32_t n = 0; n < count; ++n) {
        const TexelRect& sprite = star_sprites[random_int(engine, 6)];
        auto a = static_cast<std::int32_t>(random_int(engine, 257));
        auto b = static_cast<std::int32_t>(random_int(engine, 256));
        auto c = static_cast<std::int32_t>(random_int(engine, 257));
        auto d = static_cast<std::int32_t>(random_int(engine, 256));
        std::int32_t x = origin_x + a + b - sprite.width / 2;
        std::int32_t y = origin_y + c + d - sprite.height / 2;
        UvRect uv = texel_uv(buffer.texture, static_cast<float>(sprite.x),
                             static_cast<float>(sprite.y), static_cast<float>(sprite.width),
                             static_cast<float>(sprite.height));
        buffer.add_rect(static_cast<float>(x), static_cast<float>(y),
                        static_cast<float>(x + sprite.width), static_cast<float>(y + sprite.height),
                        uv, {255, 255, 255, 255});
    }
}

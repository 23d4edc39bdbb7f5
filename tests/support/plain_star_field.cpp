// The plain star field: every tile's stars from its freshly seeded engine, appended as quads.
#include "support/plain_star_field.h"

#include "render/sprite_buffer.h"
#include "render/sprite_sheet.h"
#include "render/stars/star_field.h"
#include "render/stars/star_tiles.h"
#include "sim/random.h"

// Each tile is drawn on its own: its engine is seeded afresh from the layer seed and the tile's
// indices, so no random state passes from one tile to the next and the order of drawing cannot
// change a tile's stars. The quads are appended to the background buffer in the order of the
// places; nothing here clears or uploads it.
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
        // The corner is worked out in integers and turned to float only for the quad, which keeps
        // the far corner exactly one sprite size away.
        std::int32_t x = star_corner(origin_x, star.offset_x(), sprite.width);
        std::int32_t y = star_corner(origin_y, star.offset_y(), sprite.height);
        UvRect uv = texel_uv(buffer.texture, static_cast<float>(sprite.x), static_cast<float>(sprite.y),
                             static_cast<float>(sprite.width), static_cast<float>(sprite.height));
        buffer.add_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + sprite.width),
                        static_cast<float>(y + sprite.height), uv, white);
    }
}

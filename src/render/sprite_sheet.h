// Where every picture lies in the images of data/: the texel rectangles and the font's glyph grid.
#pragma once

// Shared by the game, the image generator that draws the images and the
// tests that check them, so a rectangle is changed in one place only.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>

// A rectangle in an image, in texels from its top-left corner, y down.
struct TexelRect {
    std::int32_t x, y, width, height;
    bool operator==(const TexelRect&) const = default;
};

// ships.png: the player's ship and its two engine flames, an enemy ship and
// its two blinking lights (all drawn over the body), the shield flash and the
// four debris pieces, a 2 x 2 block with a one-texel gap.
constexpr TexelRect player_body{1, 1, 32, 24};
constexpr TexelRect player_thrust{1, 26, 32, 24};
constexpr TexelRect player_brake{1, 51, 32, 24};
constexpr TexelRect enemy_body{34, 1, 24, 24};
constexpr TexelRect enemy_first_light{34, 26, 24, 24};
constexpr TexelRect enemy_second_light{34, 51, 24, 24};
constexpr TexelRect shield_flash{42, 94, 16, 32};
constexpr TexelRect debris_sprites[4] = {{41, 76, 8, 8}, {50, 76, 8, 8}, {41, 85, 8, 8}, {50, 85, 8, 8}};

// bullets.png
constexpr TexelRect bullet_bolt{1, 10, 13, 3};

// background.png: four single-texel stars, a small one of 3 x 3 and a glow of 9 x 9.
constexpr TexelRect star_sprites[6] = {{1, 1, 1, 1}, {3, 1, 1, 1}, {5, 1, 1, 1},
                                       {7, 1, 1, 1}, {9, 1, 3, 3}, {13, 1, 9, 9}};

// debug.png: markers for sprites put in while debugging (the game itself draws none).
constexpr TexelRect debug_markers[3] = {{1, 1, 7, 7}, {9, 1, 6, 6}, {1, 9, 3, 3}};

// A grid of equally sized glyph cells in a texture, one per character code
// from first_char on, row by row.
struct FontInfo {
    signed char first_char;
    std::int32_t char_w, char_h;
    std::int32_t img_x, img_y;
    std::int32_t grid_w, grid_h;
};

// font-8x8.png: the codes 32 to 127 in cells of 8 x 8, 16 to a row.
constexpr FontInfo game_font{' ', 8, 8, 0, 0, 16, 6};

// The rectangle a font's glyph grid covers.
constexpr TexelRect glyph_grid(const FontInfo& font)
{
    return {font.img_x, font.img_y, font.grid_w * font.char_w, font.grid_h * font.char_h};
}

// The size an image needs at least so that every rectangle taken from it
// lies inside.
struct TexelExtent {
    std::int32_t width, height;
    bool operator==(const TexelExtent&) const = default;
};

constexpr TexelExtent extent_holding(std::span<const TexelRect> rects, TexelExtent extent = {0, 0})
{
    for (const TexelRect& r : rects) {
        extent.width = std::max(extent.width, r.x + r.width);
        extent.height = std::max(extent.height, r.y + r.height);
    }
    return extent;
}

constexpr TexelExtent extent_holding(std::initializer_list<TexelRect> rects, TexelExtent extent = {0, 0})
{
    return extent_holding(std::span<const TexelRect>(rects.begin(), rects.size()), extent);
}

// What each image must hold for the game to draw from it.
constexpr TexelExtent debug_extent{0, 0};  // the game itself draws nothing from debug.png
constexpr TexelExtent ships_extent = extent_holding(
    debris_sprites, extent_holding({player_body, player_thrust, player_brake, enemy_body, enemy_first_light,
                                    enemy_second_light, shield_flash}));
constexpr TexelExtent bullets_extent = extent_holding({bullet_bolt});
constexpr TexelExtent background_extent = extent_holding(star_sprites);
constexpr TexelExtent font_extent = extent_holding({glyph_grid(game_font)});

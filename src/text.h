#pragma once

#include <cstdint>
#include <string_view>

#include "sprite_buffer.h"

// A grid of equally sized glyph cells in a texture, one per character code
// from first_char on, row by row.
struct FontInfo {
    signed char first_char;
    std::int32_t char_w, char_h;
    std::int32_t img_x, img_y;
    std::int32_t grid_w, grid_h;
};

// Appends one axis-aligned quad per byte of text, the first glyph's top-left
// corner at (x, y), advancing char_w pixels per character.
void draw_string(std::int32_t x, std::int32_t y, std::string_view text, SpriteBuffer& buffer,
                 const FontInfo& font, const Color& color);

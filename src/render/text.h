// Fixed-cell bitmap text: one line of glyph quads from a font grid.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/sprite_buffer.h"
#include "render/sprite_sheet.h"

// Appends one axis-aligned quad per byte of text, the first glyph's top-left
// corner at (x, y), advancing char_w pixels per character.
void draw_string(std::int32_t x, std::int32_t y, std::string_view text, SpriteBuffer& buffer,
                 const FontInfo& font, const Color& color);

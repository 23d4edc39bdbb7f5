// Bitmap text: lays out glyph cells as quads, with '?' for characters the font lacks.
#include "render/text.h"

#include "base/check.h"

namespace {

// Grid cell of a character. Characters without a glyph (below first_char,
// which takes in the bytes 128 to 255, or past the grid) show as '?'; -1
// when even that has no cell.
std::int32_t glyph_cell(const FontInfo& font, signed char ch)
{
    std::int64_t cells = font.grid_w > 0 && font.grid_h > 0
                             ? std::int64_t{font.grid_w} * font.grid_h : 0;
    auto has_glyph = [cells](std::int32_t cell) { return cell >= 0 && cell < cells; };
    std::int32_t cell = std::int32_t{ch} - std::int32_t{font.first_char};
    if (has_glyph(cell)) return cell;
    cell = std::int32_t{'?'} - std::int32_t{font.first_char};
    return has_glyph(cell) ? cell : -1;
}

} // namespace

void draw_string(std::int32_t x, std::int32_t y, std::string_view text, SpriteBuffer& buffer,
                 const FontInfo& font, const Color& color)
{
    // 64-bit pen and texel arithmetic: no font geometry can overflow it.
    std::int64_t pen = x;
    auto top_y = static_cast<float>(y);
    auto bottom_y = static_cast<float>(std::int64_t{y} + font.char_h);
    for (char c : text) {
        std::int32_t cell = glyph_cell(font, static_cast<signed char>(c));
        if (cell >= 0) {
            std::int32_t column = cell % font.grid_w;
            std::int32_t grid_line = cell / font.grid_w;
            CHECK(grid_line < font.grid_h);
            std::int64_t left = std::int64_t{column} * font.char_w + font.img_x;
            std::int64_t top = std::int64_t{grid_line} * font.char_h + font.img_y;
            UvRect uv = texel_uv(buffer.texture, static_cast<float>(left), static_cast<float>(top),
                                 static_cast<float>(font.char_w), static_cast<float>(font.char_h));
            buffer.add_rect(static_cast<float>(pen), top_y, static_cast<float>(pen + font.char_w),
                            bottom_y, uv, color);
        }
        pen += font.char_w;
    }
}

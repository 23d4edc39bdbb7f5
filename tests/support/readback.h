// Reading drawn quads back: rectangles, centres and axes of sprites, label text, recorded draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/sprite_buffer.h"
#include "render/sprite_sheet.h"
#include "sim/geometry.h"
#include "support/fake_gl.h"

// The source rectangle of a quad, read back from its texture coordinates.
TexelRect quad_rect(const SpriteVertex* quad, std::int32_t texture_w, std::int32_t texture_h);

struct Centre {
    float x, y;
};
Centre quad_centre(const SpriteVertex* quad);

// What one quad of a buffer shows: its source rectangle, centre, the
// direction of its local x axis on screen and its colour.
struct DrawnSprite {
    TexelRect rect;
    Centre centre;
    Vec2 axis;
    Color color;
};
std::vector<DrawnSprite> drawn_sprites(const std::vector<SpriteVertex>& vertices, std::int32_t texture_w,
                                       std::int32_t texture_h);
std::vector<DrawnSprite> drawn_sprites(const SpriteBuffer& buffer);

// Text drawn into a font buffer: one entry per run of adjacent upright glyphs
// on one line in one colour. A quad that is not a glyph cell of the font fails the test.
struct TextLine {
    std::int32_t x, y;
    std::string text;
    Color color;
};
std::vector<TextLine> text_lines(const std::vector<SpriteVertex>& vertices, std::int32_t texture_w,
                                 std::int32_t texture_h, const FontInfo& font = game_font);
std::vector<TextLine> text_lines(const SpriteBuffer& buffer, const FontInfo& font = game_font);

bool same_vertices(const std::vector<SpriteVertex>& a, const std::vector<SpriteVertex>& b);
// Fails the test at the first vertex that differs in any byte.
void expect_same_vertices(const std::vector<SpriteVertex>& actual, const std::vector<SpriteVertex>& expected);

// One glDrawElements as GL saw it: the texture bound, the index count and the
// vertices last uploaded to the array buffer bound.
struct RecordedDraw {
    GLuint texture;
    std::int64_t index_count;
    std::vector<SpriteVertex> vertices;
};
std::vector<RecordedDraw> recorded_draws(const FakeGl& fake);

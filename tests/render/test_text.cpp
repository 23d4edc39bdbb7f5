// Tests of bitmap text: glyph cells, layout and characters the font lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "render/text.h"
#include "support/alloc_counter.h"
#include "support/fake_gl.h"

namespace {

// 16 x 6 cells of 8 x 8 for the codes 32 to 127, in a 128 x 48 texture.
constexpr FontInfo game_font{' ', 8, 8, 0, 0, 16, 6};
constexpr Color green{0, 255, 0, 255};

// The counter is an int because a char could never reach 256 and the loop would not end. Byte
// value k lands at index k, the zero byte included, so callers can use the index as the character
// code.
std::string all_bytes()
{
    std::string text;
    for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
    return text;
}

class TextDrawString : public testing::Test {
protected:
    FakeGl fake;
    // GoogleTest builds a new fixture for each test, so counts start from an empty buffer, but
    // draws within one test add up unless it clears the buffer.
    SpriteBuffer buffer;

    // 16 columns and 6 rows of 8 x 8 cells fill 128 x 48 exactly, so game_font's outer cells end
    // at texture coordinate 1.
    TextDrawString() { set_texture_size(128, 48); }

    void set_texture_size(std::int32_t width, std::int32_t height)
    {
        buffer.texture.width = width;
        buffer.texture.height = height;
    }

    // Quad `quad` shows the glyph cell (column, row) of the font with its
    // top-left corner at (pen_x, pen_y).
    void expect_glyph(std::size_t quad, const FontInfo& font, std::int32_t pen_x, std::int32_t pen_y,
                      std::int32_t column, std::int32_t row) const
    {
        SCOPED_TRACE(testing::Message() << "quad " << quad);
        // Guards the vertex pointer below. A failed assertion leaves only this helper, and the
        // calling test goes on.
        ASSERT_LE((quad + 1) * 4, buffer.vertices.size());
        const SpriteVertex* v = &buffer.vertices[quad * 4];
        auto w = static_cast<float>(buffer.texture.width);
        auto h = static_cast<float>(buffer.texture.height);
        // Cell edges are worked out in whole texels before the division. With cells 6 wide and
        // img_x 3, column 1 spans texels 9 to 15.
        float left = static_cast<float>(column * font.char_w + font.img_x) / w;
        float top = static_cast<float>(row * font.char_h + font.img_y) / h;
        float right = static_cast<float>((column + 1) * font.char_w + font.img_x) / w;
        float bottom = static_cast<float>((row + 1) * font.char_h + font.img_y) / h;
        float x0 = static_cast<float>(pen_x), x1 = static_cast<float>(pen_x + font.char_w);
        float y0 = static_cast<float>(pen_y), y1 = static_cast<float>(pen_y + font.char_h);
        struct Expected {
            float x, y, u, v;
        };
        // Corners run top left, top right, bottom right, bottom left, so vertices 0 and 2 of a
        // quad are opposite corners. Tests that read only those two depend on this order.
        const Expected corners[] = {{x0, y0, left, top}, {x1, y0, right, top}, {x1, y1, right, bottom},
                                    {x0, y1, left, bottom}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, corners[i].x) << "vertex " << i;
            EXPECT_FLOAT_EQ(v[i].y, corners[i].y) << "vertex " << i;
            EXPECT_FLOAT_EQ(v[i].u, corners[i].u) << "vertex " << i;
            EXPECT_FLOAT_EQ(v[i].v, corners[i].v) << "vertex " << i;
        }
    }
};

TEST_F(TextDrawString, LetterAIsColumnOneRowTwo)
{
    draw_string(0, 0, "A", buffer, game_font, green);
    ASSERT_EQ(buffer.vertices.size(), 4u);
    const SpriteVertex* v = buffer.vertices.data();
    // These literals are worked out apart from expect_glyph's formula: 'A' is 65, and 65 - 32 = 33
    // = 2 * 16 + 1, which is row 2, column 1.
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 128);
    EXPECT_FLOAT_EQ(v[2].u, 16.0f / 128);
    EXPECT_FLOAT_EQ(v[0].v, 16.0f / 48);
    EXPECT_FLOAT_EQ(v[2].v, 24.0f / 48);
    expect_glyph(0, game_font, 0, 0, 1, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].color, green);
}

TEST_F(TextDrawString, CharactersFindTheirCells)
{
    struct Case {
        char ch;
        std::int32_t column, row;
    };
    // The cases sit at row ends and starts: '/' is cell 15, the last of row 0, '0' is cell 16, the
    // first of row 1, and code 127 is cell 95, the last of the grid.
    const Case cases[] = {{' ', 0, 0}, {'!', 1, 0},  {'/', 15, 0}, {'0', 0, 1},
                          {'?', 15, 1}, {'A', 1, 2}, {'~', 14, 5}, {'\x7f', 15, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        buffer.clear();
        draw_string(40, 30, std::string(1, c.ch), buffer, game_font, green);
        EXPECT_EQ(buffer.sprite_count, 1);
        expect_glyph(0, game_font, 40, 30, c.column, c.row);
    }
}

TEST_F(TextDrawString, SevenCharactersGiveTwentyEightVerticesAcrossFiftySixPixels)
{
    // An earlier string shows that drawing appends: its one quad stays in front, and the second
    // string starts at quad 1.
    draw_string(0, 100, "X", buffer, game_font, green);
    draw_string(300, 0, "HULL: 9", buffer, game_font, green);

    EXPECT_EQ(buffer.sprite_count, 8);
    ASSERT_EQ(buffer.vertices.size(), 32u);
    auto by_x = [](const SpriteVertex& a, const SpriteVertex& b) { return a.x < b.x; };
    auto by_y = [](const SpriteVertex& a, const SpriteVertex& b) { return a.y < b.y; };
    // Skipping four vertices leaves out the "X", whose x of 0 and y of 100 would spoil the bounds.
    // Seven glyphs of 8 pixels then reach from 300 to 356.
    auto [min_x, max_x] = std::minmax_element(buffer.vertices.begin() + 4, buffer.vertices.end(), by_x);
    auto [min_y, max_y] = std::minmax_element(buffer.vertices.begin() + 4, buffer.vertices.end(), by_y);
    EXPECT_FLOAT_EQ(min_x->x, 300);
    EXPECT_FLOAT_EQ(max_x->x, 356);
    EXPECT_FLOAT_EQ(min_y->y, 0);
    EXPECT_FLOAT_EQ(max_y->y, 8);
    expect_glyph(1, game_font, 300, 0, 8, 2);  // 'H'
    expect_glyph(6, game_font, 340, 0, 0, 0);  // ' '
    expect_glyph(7, game_font, 348, 0, 9, 1);  // '9''
}

TEST_F(TextDrawString, EmptyTextAppendsNothing)
{
    draw_string(0, 0, "", buffer, game_font, green);
    // A default view has a null data pointer as well as length zero, unlike the empty literal
    // above.
    draw_string(0, 0, std::string_view(), buffer, game_font, green);
    EXPECT_EQ(buffer.sprite_count, 0);
    EXPECT_TRUE(buffer.vertices.empty());
}

TEST_F(TextDrawString, TextLengthIsItsOwnNotUpToATerminator)
{
    // The zero byte in third place takes a quad like any other character, giving 4. The next view
    // stops after "AB" although more letters follow, giving 6.
    draw_string(0, 0, std::string_view("AB\0C", 4), buffer, game_font, green);
    EXPECT_EQ(buffer.sprite_count, 4);
    draw_string(0, 0, std::string_view("ABCD", 2), buffer, game_font, green);
    EXPECT_EQ(buffer.sprite_count, 6);
}

TEST_F(TextDrawString, CharactersWithoutAGlyphDrawTheQuestionMark)
{
    // Below the first character, and the bytes 128 to 255, which are negative.
    const std::string text("\x00\x01\x1f" "A" "\x80\xa0\xff", 7);
    // The explicit length of 7 keeps the text from ending at its leading zero byte, and the split
    // literal keeps "A" from being read as another hex digit of \x1f.
    draw_string(16, 4, text, buffer, game_font, green);

    ASSERT_EQ(buffer.sprite_count, 7);
    for (std::size_t k = 0; k < text.size(); ++k) {
        // The fallback '?' is 63 - 32 = 31, so column 15 of row 1. Replaced characters still
        // advance the pen by 8.
        bool is_a = text[k] == 'A';
        expect_glyph(k, game_font, 16 + 8 * static_cast<std::int32_t>(k), 4, is_a ? 1 : 15, is_a ? 2 : 1);
    }
}

TEST_F(TextDrawString, CharactersPastTheGridDrawTheQuestionMark)
{
    const FontInfo two_rows{' ', 8, 8, 0, 0, 16, 2};  // 32 to 63
    // The grid has 32 cells: '5' is cell 21, while 'A' (33) and '~' (94) lie past it and fall back
    // to '?', its last cell.
    draw_string(0, 0, "5A~", buffer, two_rows, green);
    ASSERT_EQ(buffer.sprite_count, 3);
    expect_glyph(0, two_rows, 0, 0, 5, 1);
    expect_glyph(1, two_rows, 8, 0, 15, 1);
    expect_glyph(2, two_rows, 16, 0, 15, 1);
}

TEST_F(TextDrawString, WithoutAQuestionMarkGlyphThePenStillAdvances)
{
    const FontInfo capitals{'A', 8, 8, 0, 0, 16, 1};  // 'A' to 'P'
    // 'z' would be cell 57 of 16, and '?' comes before 'A', so neither can be drawn. 'B' is only
    // the second quad but keeps its fourth place, at 3 * 8 = 24.
    draw_string(0, 0, "Az?B", buffer, capitals, green);
    ASSERT_EQ(buffer.sprite_count, 2);
    EXPECT_EQ(buffer.vertices.size(), 8u);
    expect_glyph(0, capitals, 0, 0, 0, 0);
    expect_glyph(1, capitals, 24, 0, 1, 0);
}

TEST_F(TextDrawString, GridOffsetAndCellSizeShapeEveryGlyph)
{
    // The grid spans texels 3 to 51 across and 5 to 125 down, so it fits this size but would
    // overrun the default height of 48.
    set_texture_size(64, 128);
    const FontInfo font{' ', 6, 10, 3, 5, 8, 12};
    draw_string(-7, 9, "A ~", buffer, font, green);
    ASSERT_EQ(buffer.sprite_count, 3);
    expect_glyph(0, font, -7, 9, 1, 4);   // 'A' is cell 33
    expect_glyph(1, font, -1, 9, 0, 0);
    expect_glyph(2, font, 5, 9, 6, 11);  // '~' is cell 94
}

TEST_F(TextDrawString, EveryByteDrawsACellInsideTheGrid)
{
    std::string text = all_bytes();
    draw_string(0, 0, text, buffer, game_font, green);
    ASSERT_EQ(buffer.sprite_count, 256);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const SpriteVertex& top_left = buffer.vertices[k * 4];
        const SpriteVertex& bottom_right = buffer.vertices[k * 4 + 2];
        float left = top_left.u * 128, top = top_left.v * 48;
        float right = bottom_right.u * 128, bottom = bottom_right.v * 48;
        EXPECT_GE(left, 0) << k;
        EXPECT_GE(top, 0) << k;
        EXPECT_LE(right, 128.0001f) << k;
        EXPECT_LE(bottom, 48.0001f) << k;
        EXPECT_FLOAT_EQ(right - left, 8) << k;
        // Dividing by 48 is inexact, and subtracting values near 48 can magnify the rounding
        // beyond what EXPECT_FLOAT_EQ accepts at 8. Widths divide by 128, a power of two, and stay
        // exact.
        EXPECT_NEAR(bottom - top, 8, 1e-4) << k;
    }
}

TEST_F(TextDrawString, NoAllocationPerGlyphOnceStorageHasGrown)
{
    std::string text = all_bytes();
    // The first pass grows the storage to 8 * 256 quads. The measured pass draws the same amount,
    // so it passes only if clear keeps the capacity.
    for (int i = 0; i < 8; ++i) draw_string(0, i * 8, text, buffer, game_font, green);
    buffer.clear();

    std::size_t before = allocation_count();
    for (int i = 0; i < 8; ++i) draw_string(0, i * 8, text, buffer, game_font, green);
    EXPECT_EQ(allocation_count(), before);
    EXPECT_EQ(buffer.sprite_count, 8 * 256);
}

// Whatever the font says, drawing stays inside the grid and defined: the
// sanitizer build runs these.
TEST_F(TextDrawString, ArbitraryFontGeometryNeverFails)
{
    // Counts of -16 and -6 multiply to a positive 96, and INT32_MIN squared is 2^62, so the
    // product's sign does not reveal bad counts and 32 bits cannot hold it.
    const FontInfo fonts[] = {
        {' ', 8, 8, 0, 0, 0, 6},
        {' ', 8, 8, 0, 0, 16, 0},
        {' ', 8, 8, 0, 0, -16, -6},
        {' ', 8, 8, 0, 0, -16, 6},
        {' ', 8, 8, 0, 0, INT32_MIN, INT32_MIN},
        {' ', -8, -8, 0, 0, 16, 6},
        {' ', 0, 0, 0, 0, 16, 6},
        {' ', 8, 8, INT32_MAX, INT32_MAX, 16, 6},
        {' ', 8, 8, INT32_MIN, INT32_MIN, 16, 6},
        {' ', INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 16, 6},
        {' ', INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 16, 6},
        {' ', 8, 8, 0, 0, INT32_MAX, INT32_MAX},
        {' ', 8, 8, 0, 0, 1, INT32_MAX},
        {' ', 8, 8, 0, 0, INT32_MAX, 1},
        {-128, 8, 8, 0, 0, 16, 16},
        {127, 8, 8, 0, 0, 1, 1},
        {'?', 8, 8, 0, 0, 1, 1},
    };
    const std::int32_t pens[][2] = {{0, 0}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
    std::string text = all_bytes();
    for (const FontInfo& font : fonts) {
        for (const auto& pen : pens) {
            SCOPED_TRACE(testing::Message() << "font " << (&font - fonts) << " pen " << pen[0]);
            buffer.clear();
            draw_string(pen[0], pen[1], text, buffer, font, green);
            ASSERT_EQ(buffer.vertices.size(), std::size_t(buffer.sprite_count) * 4);
            // A character gives one quad or none, so 256 bytes bound the count. Positions are left
            // unchecked because these fonts have no meaningful layout.
            ASSERT_LE(buffer.sprite_count, 256);
            for (const SpriteVertex& v : buffer.vertices) EXPECT_EQ(v.color, green);
        }
    }
}

TEST_F(TextDrawString, PenAdvancesPastThe32BitRange)
{
    draw_string(INT32_MAX - 8, INT32_MAX, "AAA", buffer, game_font, green);
    ASSERT_EQ(buffer.sprite_count, 3);
    // Vertex 8 is the third glyph's top-left corner, two advances of 8 past INT32_MAX - 8. As a
    // float the sum rounds to 2^31, so the check tells a wrapped negative pen from a correct one,
    // not single pixels.
    EXPECT_FLOAT_EQ(buffer.vertices[8].x, static_cast<float>(std::int64_t{INT32_MAX} + 8));
    EXPECT_FLOAT_EQ(buffer.vertices[10].y, static_cast<float>(std::int64_t{INT32_MAX} + 8));
}

} // namespace

// Reading drawn quads back into what they show.
#include "support/readback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {

// Turns vertices back into source rectangles, centres, axes and text, and a fake GL's call record
// into the draws it stands for. A quad is four vertices in a row: corner 0 is the origin, corner 1
// lies along the width, corner 2 is opposite and corner 3 lies along the height. Texture
// coordinates are scaled by the texture's size and rounded, so the results are whole texels
// despite float error.
std::int32_t texels(float coordinate, std::int32_t size)
{
    return static_cast<std::int32_t>(std::lround(coordinate * static_cast<float>(size)));
}

std::vector<SpriteVertex> decode_vertices(const std::vector<unsigned char>& bytes)
{
    // A remainder means that the upload was not made of whole vertices; the test fails, but the
    // whole ones are still decoded.
    EXPECT_EQ(bytes.size() % sizeof(SpriteVertex), 0u);
    std::vector<SpriteVertex> vertices(bytes.size() / sizeof(SpriteVertex));
    // Copying avoids reading the bytes through a pointer of another type; an empty vector may have
    // a null data pointer, so it is skipped.
    if (!vertices.empty()) std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(SpriteVertex));
    return vertices;
}

} // namespace

TexelRect quad_rect(const SpriteVertex* quad, std::int32_t texture_w, std::int32_t texture_h)
{
    // Corners 0 and 2 span the rectangle. In a texture 128 wide, u from 0.25 to 0.3125 gives x 32
    // and width 8.
    return {texels(quad[0].u, texture_w), texels(quad[0].v, texture_h),
            texels(quad[2].u - quad[0].u, texture_w), texels(quad[2].v - quad[0].v, texture_h)};
}

Centre quad_centre(const SpriteVertex* quad)
{
    // The middle of a diagonal is the centre whatever the quad's rotation.
    return {(quad[0].x + quad[2].x) * 0.5f, (quad[0].y + quad[2].y) * 0.5f};
}

std::vector<DrawnSprite> drawn_sprites(const std::vector<SpriteVertex>& vertices, std::int32_t texture_w,
                                       std::int32_t texture_h)
{
    std::vector<DrawnSprite> sprites;
    // Up to three vertices left over at the end are passed by.
    for (std::size_t i = 0; i + 4 <= vertices.size(); i += 4) {
        const SpriteVertex* quad = &vertices[i];
        TexelRect rect = quad_rect(quad, texture_w, texture_h);
        auto width = static_cast<float>(rect.width);
        // The top edge divided by the width in texels: (1, 0) for an upright sprite at its own
        // size, (2, 0) at double size. The width must not round to 0.
        sprites.push_back({rect, quad_centre(quad),
                           {(quad[1].x - quad[0].x) / width, (quad[1].y - quad[0].y) / width}, quad[0].color});
    }
    return sprites;
}

std::vector<DrawnSprite> drawn_sprites(const SpriteBuffer& buffer)
{
    return drawn_sprites(buffer.vertices, buffer.texture.width, buffer.texture.height);
}

std::vector<TextLine> text_lines(const std::vector<SpriteVertex>& vertices, std::int32_t texture_w,
                                 std::int32_t texture_h, const FontInfo& font)
{
    std::vector<TextLine> lines;
    for (std::size_t q = 0; q + 4 <= vertices.size(); q += 4) {
        const SpriteVertex* v = &vertices[q];
        TexelRect cell = quad_rect(v, texture_w, texture_h);
        // The cell's column and row in the font's grid, counted from the grid's own corner in the
        // texture.
        std::int32_t column = (cell.x - font.img_x) / font.char_w;
        std::int32_t row = (cell.y - font.img_y) / font.char_h;
        EXPECT_TRUE(cell.width == font.char_w && cell.height == font.char_h &&
                    (cell.x - font.img_x) % font.char_w == 0 && (cell.y - font.img_y) % font.char_h == 0)
            << "quad " << q / 4 << " is not a glyph cell";
        // Exact comparison, so a scaled or turned glyph fails.
        EXPECT_TRUE(v[1].x == v[0].x + static_cast<float>(font.char_w) &&
                    v[2].y == v[0].y + static_cast<float>(font.char_h) && v[3].x == v[0].x && v[1].y == v[0].y)
            << "quad " << q / 4 << " is not an upright glyph";
        // With a first character of 32 and 16 columns, row 2 and column 1 give 65, an 'A'.
        auto ch = static_cast<char>(font.first_char + row * font.grid_w + column);
        auto x = static_cast<std::int32_t>(v[0].x);
        auto y = static_cast<std::int32_t>(v[0].y);
        TextLine* last = lines.empty() ? nullptr : &lines.back();
        // Only the latest run can grow, so the order of drawing matters. A run at x 10 with three
        // glyphs 8 wide goes on at x 34; a gap, another y or another colour starts a new entry.
        if (last && last->y == y && last->color == v[0].color &&
            last->x + font.char_w * static_cast<std::int32_t>(last->text.size()) == x)
            last->text += ch;
        else
            lines.push_back({x, y, std::string(1, ch), v[0].color});
    }
    return lines;
}

std::vector<TextLine> text_lines(const SpriteBuffer& buffer, const FontInfo& font)
{
    return text_lines(buffer.vertices, buffer.texture.width, buffer.texture.height, font);
}

bool same_vertices(const std::vector<SpriteVertex>& a, const std::vector<SpriteVertex>& b)
{
    // Bytes are stricter than float comparison: 0.0 and -0.0 differ here.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(SpriteVertex)) == 0);
}

void expect_same_vertices(const std::vector<SpriteVertex>& actual, const std::vector<SpriteVertex>& expected)
{
    // The sizes must agree first, since the loop indexes both vectors by the first one's size.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const SpriteVertex& a = actual[i];
        const SpriteVertex& e = expected[i];
        ASSERT_EQ(std::memcmp(&a, &e, sizeof a), 0)
            << "vertex " << i << ": (" << a.x << ", " << a.y << ") instead of (" << e.x << ", " << e.y << ")";
    }
}

std::vector<RecordedDraw> recorded_draws(const FakeGl& fake)
{
    std::vector<RecordedDraw> draws;
    // The vertices last uploaded to each buffer, kept by name so that a draw finds them after
    // other buffers were bound.
    std::map<GLuint, std::vector<SpriteVertex>> contents;
    GLuint texture = 0;
    GLuint array_buffer = 0;
    std::size_t upload = 0;
    for (const FakeGl::Call& call : fake.calls) {
        if (call.name == "glBindTexture") {
            texture = static_cast<GLuint>(call.args[1]);
        } else if (call.name == "glBindBuffer" && call.args[0] == GL_ARRAY_BUFFER) {
            array_buffer = static_cast<GLuint>(call.args[1]);
        } else if (call.name == "glBufferData") {
            // Every glBufferData takes the next upload, those for other targets too, or the calls
            // and uploads would fall out of step.
            const FakeGl::BufferUpload& up = fake.buffer_uploads[upload++];
            if (up.target == GL_ARRAY_BUFFER) contents[up.buffer] = decode_vertices(up.bytes);
        } else if (call.name == "glDrawElements") {
            // The vertices are copied here, so a later upload to the same buffer leaves this draw
            // as it was.
            draws.push_back({texture, call.args[1], contents[array_buffer]});
        }
    }
    return draws;
}

// Fuzz target: draw_string with arbitrary bytes and font geometry.
#include <cstdint>

#include "base/check.h"
#include "fuzz_input.h"
#include "render/sprite_buffer.h"
#include "render/text.h"
#include "support/fake_gl.h"

namespace {

struct TextTarget {
    FakeGl fake;
    SpriteBuffer buffer;
};

} // namespace

// The input holds the FontInfo, the font texture's width and height and the
// pen, in that order, then the text: every byte value, any geometry.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TextTarget target;
    FuzzInput input{data, size};
    FontInfo font{};
    font.first_char = input.take<signed char>();
    font.char_w = input.take<std::int32_t>();
    font.char_h = input.take<std::int32_t>();
    font.img_x = input.take<std::int32_t>();
    font.img_y = input.take<std::int32_t>();
    font.grid_w = input.take<std::int32_t>();
    font.grid_h = input.take<std::int32_t>();
    SpriteBuffer& buffer = target.buffer;
    buffer.clear();
    buffer.texture.width = input.take<std::int32_t>();
    buffer.texture.height = input.take<std::int32_t>();
    auto x = input.take<std::int32_t>();
    auto y = input.take<std::int32_t>();
    std::string_view text = input.rest();

    const Color color{1, 2, 3, 4};
    draw_string(x, y, text, buffer, font, color);

    CHECK(buffer.sprite_count >= 0 && static_cast<std::size_t>(buffer.sprite_count) <= text.size());
    CHECK(buffer.vertices.size() == 4 * static_cast<std::size_t>(buffer.sprite_count));
    // Every glyph is an upright rectangle on the pen's line in the given colour.
    for (std::size_t q = 0; q < buffer.vertices.size(); q += 4) {
        const SpriteVertex* v = &buffer.vertices[q];
        CHECK(v[0].y == static_cast<float>(y) && v[1].y == v[0].y);
        CHECK(v[2].y == v[3].y && v[0].x == v[3].x && v[1].x == v[2].x);
        for (int corner = 0; corner < 4; ++corner) CHECK(v[corner].color == color);
    }
    return 0;
}

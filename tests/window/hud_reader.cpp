// Reading the HUD's frame statistics off a screenshot, glyph cell by glyph cell against the font.
#include "hud_reader.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The font's grid: the codes 32 to 127 in cells of 8 x 8, 16 to a row.
constexpr int cell = 8;
constexpr int first_code = 32;
constexpr int columns = 16;
constexpr int glyph_count = 96;
// The HUD's four lines, right-aligned to the picture's right edge.
constexpr int picture_width = 640;
constexpr int hud_lines = 4;

using Glyph = std::array<bool, cell * cell>;

std::vector<Glyph> load_font()
{
    std::filesystem::path path = source_dir / "data" / "font-8x8.png";
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> texels(stbi_load(path.c_str(), &width, &height, &channels, 4),
                                                           stbi_image_free);
    EXPECT_TRUE(texels) << "cannot read " << path;
    if (!texels || width < columns * cell || height * columns < glyph_count * cell) return {};
    std::vector<Glyph> glyphs(glyph_count);
    for (int code = 0; code < glyph_count; ++code) {
        int left = code % columns * cell;
        int top = code / columns * cell;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                glyphs[code][y * cell + x] = texels.get()[((top + y) * width + left + x) * 4 + 3] != 0;
    }
    return glyphs;
}

const std::vector<Glyph>& font()
{
    static const std::vector<Glyph> glyphs = load_font();
    return glyphs;
}

bool is_white(Rgb pixel)
{
    return pixel.r == 255 && pixel.g == 255 && pixel.b == 255;
}

// The character whose glyph the cell shows: the one that matches it exactly,
// else (a white star behind the text) the largest one whose every texel is
// lit there. A cell with none of them is a space.
char read_cell(const Screenshot& shot, int left, int top)
{
    Glyph lit{};
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) lit[y * cell + x] = is_white(shot.at(left + x, top + y));
    int best = 0;
    int best_size = -1;
    for (int code = 0; code < static_cast<int>(font().size()); ++code) {
        const Glyph& glyph = font()[code];
        if (glyph == lit) return static_cast<char>(first_code + code);
        bool covered = true;
        int size = 0;
        for (int i = 0; i < cell * cell; ++i) {
            covered = covered && (!glyph[i] || lit[i]);
            size += glyph[i] ? 1 : 0;
        }
        if (covered && size > best_size) {
            best = code;
            best_size = size;
        }
    }
    return static_cast<char>(first_code + best);
}

// One line, read leftwards from the right edge up to the first two spaces
// in a row (the labels have single spaces).
std::string read_line(const Screenshot& shot, int top)
{
    std::string reversed;
    for (int left = picture_width - cell; left >= 0; left -= cell) {
        reversed.push_back(read_cell(shot, left, top));
        if (reversed.ends_with("  ")) break;
    }
    std::string line(reversed.rbegin(), reversed.rend());
    line.erase(0, line.find_first_not_of(' '));
    return line;
}

} // namespace

std::string read_hud_line(const Screenshot& shot, std::string_view label)
{
    if (shot.width < picture_width || shot.height < hud_lines * cell) return {};
    for (int line = 0; line < hud_lines; ++line) {
        std::string text = read_line(shot, line * cell);
        if (text.starts_with(label)) return text;
    }
    return {};
}

std::optional<double> read_hud_value(const Screenshot& shot, std::string_view label)
{
    std::string line = read_hud_line(shot, label);
    if (line.empty()) return std::nullopt;
    const char* number = line.c_str() + label.size();
    char* end = nullptr;
    double value = std::strtod(number, &end);
    if (end == number) return std::nullopt;
    return value;
}

// The committed sprite sheets against the rectangles that the game draws from them.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#ifndef SHIELDFALL_SOURCE_DIR
#error "SHIELDFALL_SOURCE_DIR must hold the source folder as a string literal"
#endif

namespace {

// Decodes the PNG sheets under data/ and checks their texels against the rectangles listed here.
// Tests that index by rectangle first assert holds(), because texel() does no bounds check of its
// own. The layout tests walk the rectangles through sprite_sheets() and the shape tests use the
// same constants by name, so both follow when one is edited. Shape tests reduce a sprite to its
// alpha centroid or its right-most opaque column and compare that with the sprite's own size. The
// font tests get their cells from glyph_cell() instead.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* texel(int x, int y) const
    {
        // Rows follow one another with four bytes a texel: in an image 128 wide, texel (8, 16)
        // starts at byte (16 * 128 + 8) * 4 = 8224. An x past the width would silently read the
        // next row.
        return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    }
    int alpha(int x, int y) const { return texel(x, y)[3]; }
    bool opaque(int x, int y) const { return alpha(x, y) >= 128; }
};

DecodedImage decode_data_file(const std::string& name)
{
    const std::string path = std::string(SHIELDFALL_SOURCE_DIR) + "/data/" + name;
    int w = 0;
    int h = 0;
    int channels = 0;
    // The final 4 forces RGBA whatever the file stores, which the size computed below relies on.
    // The file's own channel count lands in channels and must not be used for that size.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    DecodedImage image;
    if (pixels == nullptr) {
        // This fails the test without stopping it. The caller goes on with a 0 by 0 image, which
        // holds() then rejects, so no texel is read from the empty vector.
        ADD_FAILURE() << "cannot decode " << path;
        return image;
    }
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w * h * 4));
    stbi_image_free(pixels);
    return image;
}

struct SheetRect {
    int x, y, w, h;

    // Right and bottom edges are exclusive: {1, 1, 32, 24} covers columns 1 to 32, and column 33
    // is already the gap.
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Sprites keep one clear texel between them. The player frames are 24 rows high and start 25
// apart, which leaves rows 25 and 50 free.
constexpr SheetRect player_body{1, 1, 32, 24};
constexpr SheetRect player_thrust{1, 26, 32, 24};
constexpr SheetRect player_brake{1, 51, 32, 24};
constexpr SheetRect enemy_body{34, 1, 24, 24};
constexpr SheetRect enemy_first_light{34, 26, 24, 24};
constexpr SheetRect enemy_second_light{34, 51, 24, 24};
constexpr SheetRect shield_flash{42, 94, 16, 32};
constexpr SheetRect debris[4] = {{41, 76, 8, 8}, {50, 76, 8, 8}, {41, 85, 8, 8}, {50, 85, 8, 8}};

struct SpriteSheet {
    const char* file;
    std::vector<SheetRect> sprites;
};

const std::vector<SpriteSheet>& sprite_sheets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SpriteSheet> sheets{
        {"ships.png",
            {player_body, player_thrust, player_brake, enemy_body, enemy_first_light,
                enemy_second_light, shield_flash, debris[0], debris[1], debris[2], debris[3]}},
        {"bullets.png", {{1, 10, 13, 3}}},
        {"background.png",
            {{1, 1, 1, 1}, {3, 1, 1, 1}, {5, 1, 1, 1}, {7, 1, 1, 1}, {9, 1, 3, 3}, {13, 1, 9, 9}}},
        // The debug sheet's markers: a cross, a square outline and a dot.
        {"debug.png", {{1, 1, 7, 7}, {9, 1, 6, 6}, {1, 9, 3, 3}}},
    };
    return sheets;
}

bool inside_any(const std::vector<SheetRect>& rects, int x, int y)
{
    for (const SheetRect& r : rects)
        if (r.contains(x, y)) return true;
    return false;
}

struct Centroid {
    float x = 0, y = 0;
};

// Alpha-weighted centre of a sprite, relative to its rectangle's top-left corner.
Centroid alpha_centroid(const DecodedImage& image, SheetRect r)
{
    float sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            float a = static_cast<float>(image.alpha(r.x + x, r.y + y));
            sum += a;
            // The half moves the weight to the texel's centre, so an evenly filled sprite 32 wide
            // gives exactly 16, its w / 2.
            sx += a * (x + 0.5f);
            sy += a * (y + 0.5f);
        }
    // A fully transparent rectangle has no weight to divide by and yields (0, 0).
    return sum > 0 ? Centroid{sx / sum, sy / sum} : Centroid{};
}

// Copies the RGBA bytes row by row, so two rectangles of the same size compare equal exactly when
// every texel matches.
std::vector<std::uint8_t> texels_of(const DecodedImage& image, SheetRect r)
{
    std::vector<std::uint8_t> out;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            out.insert(out.end(), image.texel(x, y), image.texel(x, y) + 4);
    return out;
}

bool holds(const DecodedImage& image, SheetRect r)
{
    // The far edges may equal the image size, since they are exclusive.
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= image.width && r.y + r.h <= image.height;
}

std::string describe(SheetRect r)
{
    return "rect " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) +
        "x" + std::to_string(r.h);
}

// Sixteen cells to a row, starting with code 32. 'A' is 65, so index 33 gives column 1 and row 2:
// the cell at (8, 16). Codes below 32 would give negative positions.
SheetRect glyph_cell(int code)
{
    return {(code - 32) % 16 * 8, (code - 32) / 16 * 8, 8, 8};
}

} // namespace

TEST(SpriteSheets, EverySpriteLiesInsideItsImageAndIsDrawn)
{
    for (const SpriteSheet& sheet : sprite_sheets()) {
        SCOPED_TRACE(sheet.file);
        DecodedImage image = decode_data_file(sheet.file);
        for (const SheetRect& r : sheet.sprites) {
            SCOPED_TRACE(describe(r));
            // Has to be an ASSERT: the loop below reads without bounds checks.
            ASSERT_TRUE(holds(image, r));
            int drawn = 0;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) drawn += image.alpha(x, y) > 0;
            EXPECT_GT(drawn, 0);
        }
    }
}

TEST(SpriteSheets, TexelsOutsideEverySpriteAreTransparent)
{
    for (const SpriteSheet& sheet : sprite_sheets()) {
        SCOPED_TRACE(sheet.file);
        DecodedImage image = decode_data_file(sheet.file);
        int stray = 0;
        // The counter is last in the condition, so it counts stray texels alone; the first one is
        // reported with its position and the rest just add to the total.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (!inside_any(sheet.sprites, x, y) && image.alpha(x, y) != 0 && stray++ == 0)
                    ADD_FAILURE() << "first stray texel at " << x << "," << y;
        EXPECT_EQ(stray, 0);
    }
}

// Linear filtering reads one texel past a sprite's edge: that ring must exist and be clear.
TEST(SpriteSheets, EverySpriteHasATransparentRingInsideItsImage)
{
    for (const SpriteSheet& sheet : sprite_sheets()) {
        SCOPED_TRACE(sheet.file);
        DecodedImage image = decode_data_file(sheet.file);
        for (const SheetRect& r : sheet.sprites) {
            SCOPED_TRACE(describe(r));
            // Grown by one texel on each side, so a sprite touching the image's border fails here.
            // It also covers the reads at x - 1 and y - 1 below.
            ASSERT_TRUE(holds(image, SheetRect{r.x - 1, r.y - 1, r.w + 2, r.h + 2}));
            for (int y = r.y - 1; y <= r.y + r.h; ++y)
                for (int x = r.x - 1; x <= r.x + r.w; ++x)
                    if (!inside_any(sheet.sprites, x, y)) {
                        EXPECT_EQ(image.alpha(x, y), 0) << "at " << x << "," << y;
                    }
        }
    }
}

TEST(FontImage, HoldsSixteenBySixCellsOfEightTexels)
{
    DecodedImage font = decode_data_file("font-8x8.png");
    EXPECT_EQ(font.width, 128);
    EXPECT_EQ(font.height, 48);
}

TEST(FontImage, EveryPrintableGlyphIsDrawnAndSpaceIsBlank)
{
    DecodedImage font = decode_data_file("font-8x8.png");
    // Code 127 maps to the last cell, (120, 40), so an image that holds it holds the cells before
    // it too.
    ASSERT_TRUE(holds(font, glyph_cell(127)));
    for (int code = 32; code < 127; ++code) {
        SheetRect cell = glyph_cell(code);
        int drawn = 0;
        int visible = 0;
        for (int y = cell.y; y < cell.y + 8; ++y)
            for (int x = cell.x; x < cell.x + 8; ++x) {
                // Two thresholds on purpose: a glyph needs at least one texel of alpha 128 or
                // more, while a space may not have even a faint one.
                drawn += font.opaque(x, y);
                visible += font.alpha(x, y) > 0;
            }
        if (code == ' ') {
            EXPECT_EQ(visible, 0) << "space";
        } else {
            EXPECT_GT(drawn, 0) << "glyph '" << static_cast<char>(code) << "'";
        }
    }
}

// The draw colour tints the glyphs, and half-covered texels would blur the text at 1:1.
TEST(FontImage, GlyphTexelsAreOpaqueWhiteOrClear)
{
    DecodedImage font = decode_data_file("font-8x8.png");
    for (int y = 0; y < font.height; ++y)
        for (int x = 0; x < font.width; ++x) {
            const std::uint8_t* t = font.texel(x, y);
            // The colour under a fully clear texel doesn't matter.
            if (t[3] == 0) continue;
            EXPECT_TRUE(t[0] == 255 && t[1] == 255 && t[2] == 255 && t[3] == 255)
                << "at " << x << "," << y;
        }
}

TEST(FontImage, PrintableGlyphsAreDistinct)
{
    DecodedImage font = decode_data_file("font-8x8.png");
    ASSERT_TRUE(holds(font, glyph_cell(127)));
    // Compares the 94 glyphs from '!' to '~' in pairs, each pair once. The space is left out.
    for (int a = 33; a < 127; ++a)
        for (int b = a + 1; b < 127; ++b)
            EXPECT_NE(texels_of(font, glyph_cell(a)), texels_of(font, glyph_cell(b)))
                << "'" << static_cast<char>(a) << "' and '" << static_cast<char>(b) << "'";
}

TEST(ShipsImage, DebrisFragmentsArePairwiseDifferent)
{
    DecodedImage ships = decode_data_file("ships.png");
    // The last fragment is the lower right one of the four, so its fit implies that of the others.
    ASSERT_TRUE(holds(ships, debris[3]));
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(texels_of(ships, debris[i]), texels_of(ships, debris[j]))
                << i << " and " << j;
}

// The sprite's x axis is the heading: the right-most part is the nose, a narrow point on the
// centre line (a tail or wing tips there would be wide or off-centre).
TEST(ShipsImage, PlayerNosePointsAlongX)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, player_body));
    const SheetRect r = player_body;
    int tip_x = -1;
    int tip_rows_min = r.h;
    int tip_rows_max = -1;
    // Walks columns from the right and stops after the first with an opaque texel. The inner loop
    // has no break, so that column's top and bottom rows are both found.
    for (int x = r.w - 1; x >= 0 && tip_x < 0; --x)
        for (int y = 0; y < r.h; ++y)
            if (ships.opaque(r.x + x, r.y + y)) {
                tip_x = x;
                tip_rows_min = std::min(tip_rows_min, y);
                tip_rows_max = std::max(tip_rows_max, y);
            }
    // With a 32 by 24 body the tip must be at column 24 or beyond, at most 3 rows high, and
    // centred within 4 rows of 12. Tip rows 11 and 12 give height 2 and centre 12. With nothing
    // opaque, tip_x stays -1 and fails.
    EXPECT_GE(tip_x, r.w * 3 / 4);
    EXPECT_LE(tip_rows_max - tip_rows_min + 1, r.h / 8);
    EXPECT_NEAR((tip_rows_min + tip_rows_max + 1) / 2.0f, r.h / 2.0f, r.h / 6.0f);
}

TEST(ShipsImage, ThrustFlameTrailsAndBrakeJetsLead)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, player_thrust) && holds(ships, player_brake));
    // Both frames are 32 wide, so the dividing line is x = 16: flame weight behind it, brake jets
    // ahead.
    EXPECT_LT(alpha_centroid(ships, player_thrust).x, player_thrust.w / 2.0f);
    EXPECT_GT(alpha_centroid(ships, player_brake).x, player_brake.w / 2.0f);
}

TEST(ShipsImage, EnemyLightsSitAtDifferentSpots)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, enemy_first_light) && holds(ships, enemy_second_light));
    Centroid first = alpha_centroid(ships, enemy_first_light);
    Centroid second = alpha_centroid(ships, enemy_second_light);
    // Sums the distances along both axes, so the lights may differ in x, in y or in both.
    EXPECT_GT(std::abs(first.x - second.x) + std::abs(first.y - second.y), 4.0f);
}

// Drawn along the direction of the bullet, the arc must bulge toward it: its middle rows lie
// further along +x than its ends.
TEST(ShipsImage, ShieldFlashBulgesAlongX)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, shield_flash));
    const SheetRect r = shield_flash;
    auto mean_x = [&](int first_row, int rows) {
        return alpha_centroid(ships, SheetRect{r.x, r.y + first_row, r.w, rows}).x;
    };
    // A quarter of 32 rows is 8: the middle band is rows 12 to 19, the ends are rows 0 to 7 and 24
    // to 31. The middle must lead both by more than two texels.
    const int band = r.h / 4;
    float middle = mean_x(r.h / 2 - band / 2, band);
    EXPECT_GT(middle, mean_x(0, band) + 2.0f);
    EXPECT_GT(middle, mean_x(r.h - band, band) + 2.0f);
}

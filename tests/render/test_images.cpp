// The committed sprite sheets against the rectangles that the game draws from them.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render/sprite_sheet.h"

#ifndef SHIELDFALL_SOURCE_DIR
#error "SHIELDFALL_SOURCE_DIR must hold the source folder as a string literal"
#endif

namespace {

// Pixels are stored row by row from the top, four bytes each. A failed decode leaves the image
// empty at 0 by 0, so no rectangle with an area fits inside it.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* texel(int x, int y) const
    {
        // For a width of 128, texel (3, 2) starts at byte (2 * 128 + 3) * 4 = 1036. Coordinates
        // are not checked, so callers first test the rectangle with holds or stay within width and
        // height.
        return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    }
    int alpha(int x, int y) const { return texel(x, y)[3]; }
    // Half coverage or more counts as solid, which leaves the faint edge of a smoothed shape out.
    bool opaque(int x, int y) const { return alpha(x, y) >= 128; }
};

DecodedImage decode_data_file(const std::string& name)
{
    const std::string path = std::string(SHIELDFALL_SOURCE_DIR) + "/data/" + name;
    int w = 0;
    int h = 0;
    int channels = 0;
    // The final 4 makes the decoder deliver RGBA whatever the file holds; channels receives the
    // file's own count and is not needed.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    DecodedImage image;
    if (pixels == nullptr) {
        // This failure does not stop the test, so an empty image is returned and the caller's own
        // checks run on it.
        ADD_FAILURE() << "cannot decode " << path;
        return image;
    }
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w * h * 4));
    // The decoder allocated the pixels, so they are released through its own function once copied.
    stbi_image_free(pixels);
    return image;
}

bool contains(const TexelRect& r, int x, int y)
{
    // The right and bottom edges are exclusive, so rectangles that touch share no texel.
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The list must name every rectangle drawn from the file, because the tests treat the rest of the
// image as empty space. A new sprite has to be added here too.
struct SpriteSheet {
    const char* file;
    std::vector<TexelRect> sprites;
};

const std::vector<SpriteSheet>& sprite_sheets()
{
    static const std::vector<SpriteSheet> sheets{
        {"ships.png",
            {player_body, player_thrust, player_brake, enemy_body, enemy_first_light,
                enemy_second_light, shield_flash, debris_sprites[0], debris_sprites[1],
                debris_sprites[2], debris_sprites[3]}},
        {"bullets.png", {bullet_bolt}},
        {"background.png", {std::begin(star_sprites), std::end(star_sprites)}},
        {"debug.png", {std::begin(debug_markers), std::end(debug_markers)}},
    };
    return sheets;
}

// Serves the tests of the space between sprites; an empty list makes every texel count as outside.
bool inside_any(const std::vector<TexelRect>& rects, int x, int y)
{
    for (const TexelRect& r : rects)
        if (contains(r, x, y)) return true;
    return false;
}

struct Centroid {
    float x = 0, y = 0;
};

// Alpha-weighted centre of a sprite, relative to its rectangle's top-left corner.
Centroid alpha_centroid(const DecodedImage& image, TexelRect r)
{
    float sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            float a = static_cast<float>(image.alpha(r.x + x, r.y + y));
            sum += a;
            // Half a texel is added to measure from texel centres: an evenly filled sprite 8 wide
            // then has its centre at 4.0, exactly half its width, which the comparisons with width
            // / 2 rely on.
            sx += a * (x + 0.5f);
            sy += a * (y + 0.5f);
        }
    // A fully transparent rectangle has no weight, so the result is (0, 0) instead of a division
    // by zero.
    return sum > 0 ? Centroid{sx / sum, sy / sum} : Centroid{};
}

std::vector<std::uint8_t> texels_of(const DecodedImage& image, TexelRect r)
{
    // The bytes are copied row by row, so two rectangles of equal size hold the same picture
    // exactly when their vectors are equal.
    std::vector<std::uint8_t> out;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            out.insert(out.end(), image.texel(x, y), image.texel(x, y) + 4);
    return out;
}

// A rectangle may end exactly at the image's edge, as its far sides are exclusive.
bool holds(const DecodedImage& image, TexelRect r)
{
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= image.width && r.y + r.height <= image.height;
}

std::string describe(TexelRect r)
{
    return "rect " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
        "x" + std::to_string(r.height);
}

TexelRect glyph_cell(int code)
{
    const FontInfo& f = game_font;
    // Cells run left to right, then down. With 32 as the first code and 16 cells to a row, 'A'
    // (65) is cell 33: column 1, row 2, so its corner is at (8, 16) from the grid's origin.
    int cell = code - f.first_char;
    return {f.img_x + cell % f.grid_w * f.char_w, f.img_y + cell / f.grid_w * f.char_h, f.char_w, f.char_h};
}

} // namespace

TEST(SpriteSheets, EverySpriteLiesInsideItsImageAndIsDrawn)
{
    for (const SpriteSheet& sheet : sprite_sheets()) {
        SCOPED_TRACE(sheet.file);
        DecodedImage image = decode_data_file(sheet.file);
        for (const TexelRect& r : sheet.sprites) {
            SCOPED_TRACE(describe(r));
            // This must stop the test, not just report: the loops below read texels without a
            // bounds check.
            ASSERT_TRUE(holds(image, r));
            int drawn = 0;
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) drawn += image.alpha(x, y) > 0;
            EXPECT_GT(drawn, 0);
        }
    }
}

TEST(SpriteSheets, TexelsOutsideEverySpriteAreTransparent)
{
    for (const SpriteSheet& sheet : sprite_sheets()) {
        SCOPED_TRACE(sheet.file);
        DecodedImage image = decode_data_file(sheet.file);
        // Only the first stray texel gets a message with its place, so a bad sheet does not flood
        // the log; the count still covers them all.
        int stray = 0;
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
        for (const TexelRect& r : sheet.sprites) {
            SCOPED_TRACE(describe(r));
            // The rectangle grown by one texel on each side must fit as well: one at (10, 10) of 8
            // by 8 needs (9, 9) to 10 by 10. A sprite flush with the image's edge therefore fails.
            ASSERT_TRUE(holds(image, TexelRect{r.x - 1, r.y - 1, r.width + 2, r.height + 2}));
            // The bounds run from one before the sprite to one past it, hence the <=. Texels
            // inside a sprite are skipped, which leaves the ring.
            for (int y = r.y - 1; y <= r.y + r.height; ++y)
                for (int x = r.x - 1; x <= r.x + r.width; ++x)
                    if (!inside_any(sheet.sprites, x, y)) {
                        EXPECT_EQ(image.alpha(x, y), 0) << "at " << x << "," << y;
                    }
        }
    }
}

TEST(FontImage, HoldsSixteenBySixCellsOfEightTexels)
{
    DecodedImage font = decode_data_file("font-8x8.png");
    // The size is checked twice: against the grid the game computes glyph positions from, and
    // against the plain numbers, so that changing both grid and image together is noticed.
    EXPECT_EQ(font.width, game_font.img_x + game_font.grid_w * game_font.char_w);
    EXPECT_EQ(font.height, game_font.img_y + game_font.grid_h * game_font.char_h);
    EXPECT_EQ(font.width, 128);
    EXPECT_EQ(font.height, 48);
}

TEST(FontImage, EveryPrintableGlyphIsDrawnAndSpaceIsBlank)
{
    DecodedImage font = decode_data_file("font-8x8.png");
    // Code 127 falls in the last cell, at the bottom right of the 16 by 6 grid, so if it fits, the
    // cells before it do too.
    ASSERT_TRUE(holds(font, glyph_cell(127)));
    for (int code = 32; code < 127; ++code) {
        TexelRect cell = glyph_cell(code);
        int drawn = 0;
        int visible = 0;
        for (int y = cell.y; y < cell.y + 8; ++y)
            for (int x = cell.x; x < cell.x + 8; ++x) {
                // Two counts with different limits: a glyph needs at least one solid texel, while
                // a space may not hold even a faint one.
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
            // The colour stored under full transparency does not matter, so such texels may hold
            // any value.
            if (t[3] == 0) continue;
            EXPECT_TRUE(t[0] == 255 && t[1] == 255 && t[2] == 255 && t[3] == 255)
                << "at " << x << "," << y;
        }
}

TEST(FontImage, PrintableGlyphsAreDistinct)
{
    DecodedImage font = decode_data_file("font-8x8.png");
    ASSERT_TRUE(holds(font, glyph_cell(127)));
    // Starts at 33 because the space is blank by rule. Each pair is compared once, 94 * 93 / 2 =
    // 4371 in all.
    for (int a = 33; a < 127; ++a)
        for (int b = a + 1; b < 127; ++b)
            EXPECT_NE(texels_of(font, glyph_cell(a)), texels_of(font, glyph_cell(b)))
                << "'" << static_cast<char>(a) << "' and '" << static_cast<char>(b) << "'";
}

// The fragments differ by kind only through their picture, so two equal pictures would make two
// kinds look the same.
TEST(ShipsImage, DebrisFragmentsArePairwiseDifferent)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, debris_sprites[3]));
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(texels_of(ships, debris_sprites[i]), texels_of(ships, debris_sprites[j]))
                << i << " and " << j;
}

// The sprite's x axis is the heading: the right-most part is the nose, a narrow point on the
// centre line (a tail or wing tips there would be wide or off-centre).
TEST(ShipsImage, PlayerNosePointsAlongX)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, player_body));
    const TexelRect r = player_body;
    int tip_x = -1;
    int tip_rows_min = r.height;
    int tip_rows_max = -1;
    // Columns are searched from the right until one holds a solid texel. The inner loop still
    // finishes that column, so the two row limits span the whole tip.
    for (int x = r.width - 1; x >= 0 && tip_x < 0; --x)
        for (int y = 0; y < r.height; ++y)
            if (ships.opaque(r.x + x, r.y + y)) {
                tip_x = x;
                tip_rows_min = std::min(tip_rows_min, y);
                tip_rows_max = std::max(tip_rows_max, y);
            }
    // If no solid texel is found, tip_x stays -1 and fails here. For a sprite 32 by 32, the tip
    // must lie at column 24 or beyond and be at most 4 rows high.
    EXPECT_GE(tip_x, r.width * 3 / 4);
    EXPECT_LE(tip_rows_max - tip_rows_min + 1, r.height / 8);
    // The +1 gives the middle of the span in texel edges: rows 15 and 16 have their middle at
    // 16.0, the centre line of a sprite 32 high.
    EXPECT_NEAR((tip_rows_min + tip_rows_max + 1) / 2.0f, r.height / 2.0f, r.height / 6.0f);
}

TEST(ShipsImage, ThrustFlameTrailsAndBrakeJetsLead)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, player_thrust) && holds(ships, player_brake));
    // With the heading along +x, the left half is behind the ship and the right half ahead of it.
    EXPECT_LT(alpha_centroid(ships, player_thrust).x, player_thrust.width / 2.0f);
    EXPECT_GT(alpha_centroid(ships, player_brake).x, player_brake.width / 2.0f);
}

TEST(ShipsImage, EnemyLightsSitAtDifferentSpots)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, enemy_first_light) && holds(ships, enemy_second_light));
    Centroid first = alpha_centroid(ships, enemy_first_light);
    Centroid second = alpha_centroid(ships, enemy_second_light);
    // The distance is the sum of the x and y differences, each centre being measured from its own
    // rectangle's corner; more than 4 texels keeps the two lights apart to the eye.
    EXPECT_GT(std::abs(first.x - second.x) + std::abs(first.y - second.y), 4.0f);
}

// Drawn along the direction of the bullet, the arc must bulge toward it: its middle rows lie
// further along +x than its ends.
TEST(ShipsImage, ShieldFlashBulgesAlongX)
{
    DecodedImage ships = decode_data_file("ships.png");
    ASSERT_TRUE(holds(ships, shield_flash));
    const TexelRect r = shield_flash;
    // Gives the mean x of a horizontal strip. The strips share the left edge r.x, so their results
    // can be compared directly.
    auto mean_x = [&](int first_row, int rows) {
        return alpha_centroid(ships, TexelRect{r.x, r.y + first_row, r.width, rows}).x;
    };
    // For a height of 32 the bands are 8 rows each: 0 to 7, 12 to 19 and 24 to 31. The middle one
    // must lead both ends by more than 2 texels, which a straight or reversed arc does not.
    const int band = r.height / 4;
    float middle = mean_x(r.height / 2 - band / 2, band);
    EXPECT_GT(middle, mean_x(0, band) + 2.0f);
    EXPECT_GT(middle, mean_x(r.height - band, band) + 2.0f);
}

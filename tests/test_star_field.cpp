// Tests of the star field against the tile rule, worked examples and the layer layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "alloc_counter.h"
#include "fake_gl.h"
#include "random.h"
#include "readback.h"
#include "sprite_buffer.h"
#include "sprite_sheet.h"
#include "star_field.h"

namespace {

// Sizes whose reciprocals are inexact, so the texture coordinates show
// whether they follow the reciprocal rule rather than a division.
constexpr int texture_w = 24;
constexpr int texture_h = 12;

std::uint32_t tile_seed(std::uint32_t layer_seed, std::int16_t tx, std::int16_t ty)
{
    auto column_key = static_cast<std::uint32_t>(std::int32_t{tx} + 32769);
    auto row_key = static_cast<std::uint32_t>(std::int32_t{ty} + 32769);
    return layer_seed ^ ((column_key << 16) | row_key);
}

// A star as the tile's engine places it: the picture and the top-left corner.
struct Star {
    int sprite;
    std::int32_t x, y;
};

// The documented draws of one tile: count, then per star the picture and
// the two offset pairs, in that order.
std::vector<Star> documented_stars(std::uint32_t seed, std::int32_t origin_x, std::int32_t origin_y)
{
    Mt19937 engine(seed);
    std::vector<Star> stars(random_int(engine, 33));
    for (Star& star : stars) {
        star.sprite = static_cast<int>(random_int(engine, 6));
        auto a = static_cast<std::int32_t>(random_int(engine, 257));
        auto b = static_cast<std::int32_t>(random_int(engine, 256));
        auto c = static_cast<std::int32_t>(random_int(engine, 257));
        auto d = static_cast<std::int32_t>(random_int(engine, 256));
        star.x = origin_x + a + b - star_sprites[star.sprite].width / 2;
        star.y = origin_y + c + d - star_sprites[star.sprite].height / 2;
    }
    return stars;
}

void expect_star_quad(const SpriteVertex* v, const Star& star)
{
    const TexelRect& r = star_sprites[star.sprite];
    float u_left = static_cast<float>(r.x) * (1.0f / texture_w);
    float v_top = static_cast<float>(r.y) * (1.0f / texture_h);
    float u_right = u_left + static_cast<float>(r.width) * (1.0f / texture_w);
    float v_bottom = v_top + static_cast<float>(r.height) * (1.0f / texture_h);
    auto left = static_cast<float>(star.x);
    auto top = static_cast<float>(star.y);
    auto right = static_cast<float>(star.x + r.width);
    auto bottom = static_cast<float>(star.y + r.height);
    const SpriteVertex expected[4] = {{left, top, u_left, v_top, white},
                                      {right, top, u_right, v_top, white},
                                      {right, bottom, u_right, v_bottom, white},
                                      {left, bottom, u_left, v_bottom, white}};
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(testing::Message() << "corner " << corner);
        EXPECT_EQ(v[corner].x, expected[corner].x);
        EXPECT_EQ(v[corner].y, expected[corner].y);
        EXPECT_EQ(v[corner].u, expected[corner].u);
        EXPECT_EQ(v[corner].v, expected[corner].v);
        EXPECT_EQ(v[corner].color, expected[corner].color);
    }
}

// Two render states: one for the code under test, one for the expected
// output assembled from single tiles.
struct StarFieldTest : testing::Test {
    FakeGl fake;
    RenderState render;
    RenderState expected;

    StarFieldTest()
    {
        for (RenderState* state : {&render, &expected}) {
            state->background_sprites.texture.width = texture_w;
            state->background_sprites.texture.height = texture_h;
        }
    }

    std::vector<SpriteVertex>& stars() { return render.background_sprites.vertices; }
    std::vector<SpriteVertex>& expected_stars() { return expected.background_sprites.vertices; }
};

TEST_F(StarFieldTest, TileZeroZeroOfLayerZeroMatchesTheWorkedExample)
{
    draw_star_tile(render, 0, 0, 0, 0, 0);
    ASSERT_EQ(render.background_sprites.sprite_count, 10);
    ASSERT_EQ(stars().size(), 40u);
    // Sprite 1 with offsets 205 + 60 and 135 + 185.
    expect_star_quad(&stars()[0], {1, 265, 320});
}

TEST_F(StarFieldTest, StarCountsOfTheWorkedTiles)
{
    const struct {
        std::uint32_t layer_seed;
        std::int16_t tx, ty;
        std::int32_t count;
    } cases[] = {{0, 0, 0, 10}, {10, 0, 0, 24}, {0, -1, 0, 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.layer_seed << " tile " << c.tx << "," << c.ty);
        render.background_sprites.clear();
        draw_star_tile(render, c.layer_seed, c.tx, c.ty, 0, 0);
        EXPECT_EQ(render.background_sprites.sprite_count, c.count);
        EXPECT_EQ(stars().size(), 4u * static_cast<std::size_t>(c.count));
    }
}

// The tile seed, worked out by hand from the rule (indices + 32769, the
// column sum shifted left by 16 within 32 bits), and every star's picture,
// corner and texture coordinates from the draws of an engine with that seed.
TEST_F(StarFieldTest, TileStarsFollowTheTileSeedAndTheDrawOrder)
{
    const struct {
        std::uint32_t layer_seed;
        std::int16_t tx, ty;
        std::uint32_t seed;
        std::int32_t origin_x, origin_y;
    } cases[] = {
        {0, 0, 0, 0x80018001u, 0, 0},
        {10, 0, 0, 0x8001800Bu, 256, -256},
        {0, -1, 0, 0x80008001u, -300, 77},
        {30, -32768, 32767, 0x0001001Eu, -512, 768},  // sums 1 and 65536: 65536 << 16 is 0
        {20, 32767, -32768, 0x00000015u, 1024, -512},
        {0xFFFFFFFFu, 5, -7, 0x7FF98005u, -255, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.layer_seed << " tile " << c.tx << "," << c.ty);
        render.background_sprites.clear();
        draw_star_tile(render, c.layer_seed, c.tx, c.ty, c.origin_x, c.origin_y);
        std::vector<Star> want = documented_stars(c.seed, c.origin_x, c.origin_y);
        ASSERT_EQ(render.background_sprites.sprite_count, static_cast<std::int32_t>(want.size()));
        ASSERT_EQ(stars().size(), 4 * want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "star " << i);
            expect_star_quad(&stars()[4 * i], want[i]);
        }
    }
}

TEST_F(StarFieldTest, ATileWithoutStarsAppendsNothing)
{
    // The first column of row 0 whose count draw gives 0.
    std::int16_t empty_column = 0;
    for (;; ++empty_column) {
        Mt19937 engine(tile_seed(0, empty_column, 0));
        if (random_int(engine, 33) == 0) break;
    }

    draw_star_tile(render, 0, 0, 0, 0, 0);
    std::vector<SpriteVertex> before = stars();
    draw_star_tile(render, 0, empty_column, 0, 0, 0);
    EXPECT_EQ(render.background_sprites.sprite_count, 10);
    expect_same_vertices(stars(), before);
}

TEST_F(StarFieldTest, ATileAlwaysGivesTheSameStars)
{
    draw_star_tile(expected, 20, 3, -4, 0, 0);

    // Other tiles and layers first, and the tile placed elsewhere: the same
    // stars, moved with the origin.
    draw_star_layer(render, 10, 123.0f, -456.0f);
    draw_star_tile(render, 20, 2, -4, 0, 0);
    render.background_sprites.clear();
    draw_star_tile(render, 20, 3, -4, -300, 512);
    for (SpriteVertex& v : expected_stars()) {
        v.x += -300.0f;
        v.y += 512.0f;
    }
    expect_same_vertices(stars(), expected_stars());
}

// Each row: the scroll on one axis, the first tile index T of the layer and
// where one column (or row) lands, worked out by hand from the rule.
struct AxisCase {
    float scroll;
    std::int32_t first;   // T (or U)
    std::int32_t tile;    // a tile index on this axis ...
    std::int32_t origin;  // ... and its screen coordinate
};

// The seven column (or six row) indices as 16-bit tile indices, with their
// origins: one every 256 pixels through the worked tile.
std::vector<std::pair<std::int16_t, std::int32_t>> axis_tiles(const AxisCase& c, int count)
{
    std::vector<std::pair<std::int16_t, std::int32_t>> tiles;
    for (int k = 0; k < count; ++k) {
        std::int64_t tile = std::int64_t{c.first} - 2 + k;
        auto origin = static_cast<std::int32_t>(c.origin + 256 * (tile - c.tile));
        tiles.emplace_back(static_cast<std::int16_t>(tile), origin);
    }
    return tiles;
}

TEST_F(StarFieldTest, LayerVisitsSevenBySixTilesColumnByColumn)
{
    const AxisCase zero{0.0f, 0, 0, 0};
    const AxisCase minus_5{-5.0f, 0, 0, 5};
    const AxisCase minus_300{-300.0f, -1, -1, 44};
    const AxisCase plus_300{300.0f, 1, 1, -44};
    const AxisCase truncated{255.9f, 0, 0, -255};
    // Tile indices wrap to 16 bits, origins do not.
    const AxisCase index_wrap{8388352.0f, 32767, 32767, 0};
    const AxisCase index_wrap_down{-8388608.0f, -32768, -32768, 0};
    // 256 * (T + 4) passes the 32-bit range: the origin still comes out right.
    const AxisCase near_max{2147483520.0f, 8388607, 8388607, -128};
    const AxisCase at_min{-2147483648.0f, -8388608, -8388608, 0};
    const struct {
        AxisCase x, y;
    } cases[] = {{zero, zero},           {minus_5, plus_300},      {minus_300, truncated},
                 {plus_300, minus_5},    {truncated, minus_300},   {index_wrap, index_wrap_down},
                 {index_wrap_down, zero}, {near_max, at_min},      {at_min, near_max}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.x.scroll << ", " << c.y.scroll);
        render.background_sprites.clear();
        expected.background_sprites.clear();
        draw_star_layer(render, 10, c.x.scroll, c.y.scroll);
        for (auto [tx, ox] : axis_tiles(c.x, 7))
            for (auto [ty, oy] : axis_tiles(c.y, 6)) draw_star_tile(expected, 10, tx, ty, ox, oy);
        expect_same_vertices(stars(), expected_stars());
        EXPECT_EQ(render.background_sprites.sprite_count, expected.background_sprites.sprite_count);
    }
}

TEST_F(StarFieldTest, LayerZeroIsTheSameWhateverTheCamera)
{
    draw_star_layer(expected, 0, 0.0f, 0.0f);
    const FixedPos cameras[] = {{81920, 61440}, {0, 0}, {INT32_MIN, INT32_MAX},
                                {-123456789, 987654321}, {INT32_MAX, INT32_MIN}};
    for (FixedPos camera : cameras) {
        SCOPED_TRACE(testing::Message() << "camera " << camera.x << ", " << camera.y);
        render.background_sprites.clear();
        draw_star_field(render, camera);
        ASSERT_GE(stars().size(), expected_stars().size());
        std::vector<SpriteVertex> layer_zero(stars().begin(),
                                             stars().begin() + static_cast<long>(expected_stars().size()));
        expect_same_vertices(layer_zero, expected_stars());
    }
}

// A camera whose screen corner lies 32 * (dx, dy) pixels from the world
// origin: layer k scrolls by k * (dx, dy) and is drawn with seed 10 k.
TEST_F(StarFieldTest, LayersDriftByKThirtySecondsOfTheCameraTravel)
{
    const struct {
        float dx, dy;
    } cases[] = {{0.0f, 0.0f}, {100.0f, -37.0f}, {0.5f, -0.5f}, {-2000.25f, 1234.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "travel " << c.dx << ", " << c.dy);
        FixedPos camera{static_cast<std::int32_t>((320.0f + 32.0f * c.dx) * 256.0f),
                        static_cast<std::int32_t>((240.0f + 32.0f * c.dy) * 256.0f)};
        render.background_sprites.clear();
        expected.background_sprites.clear();
        draw_star_field(render, camera);
        for (int k = 0; k < 4; ++k)
            draw_star_layer(expected, static_cast<std::uint32_t>(10 * k), static_cast<float>(k) * c.dx,
                            static_cast<float>(k) * c.dy);
        expect_same_vertices(stars(), expected_stars());
    }
}

TEST_F(StarFieldTest, NoAllocationPerLayerInSteadyState)
{
    const FixedPos cameras[] = {{81920, 61440}, {-5000000, 700000}, {123456, -654321}};
    auto draw_all = [&] {
        for (FixedPos camera : cameras) {
            render.background_sprites.clear();
            draw_star_field(render, camera);
        }
    };
    draw_all();
    std::size_t before = allocation_count();
    for (int frame = 0; frame < 20; ++frame) draw_all();
    EXPECT_EQ(allocation_count() - before, 0u);
}

} // namespace

// Tests of the star field against the tile rule, worked examples and the layer layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/frame.h"
#include "render/sprite_buffer.h"
#include "render/sprite_sheet.h"
#include "render/stars/star_cache.h"
#include "render/stars/star_field.h"
#include "render/stars/star_lanes.h"
#include "render/stars/star_tiles.h"
#include "sim/random.h"
#include "sim/world.h"
#include "support/alloc_counter.h"
#include "support/fake_gl.h"
#include "support/plain_star_field.h"
#include "support/readback.h"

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
// the two offset pairs, in that order. draw(n) gives a number in [0, n).
template <class Draw>
std::vector<Star> stars_from_draws(Draw draw, std::int32_t origin_x, std::int32_t origin_y)
{
    std::vector<Star> stars(draw(33));
    for (Star& star : stars) {
        star.sprite = static_cast<int>(draw(6));
        auto a = static_cast<std::int32_t>(draw(257));
        auto b = static_cast<std::int32_t>(draw(256));
        auto c = static_cast<std::int32_t>(draw(257));
        auto d = static_cast<std::int32_t>(draw(256));
        star.x = origin_x + a + b - star_sprites[star.sprite].width / 2;
        star.y = origin_y + c + d - star_sprites[star.sprite].height / 2;
    }
    return stars;
}

std::vector<Star> documented_stars(std::uint32_t seed, std::int32_t origin_x, std::int32_t origin_y)
{
    Mt19937 engine(seed);
    return stars_from_draws([&engine](std::uint32_t n) { return random_int(engine, n); }, origin_x, origin_y);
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

// ---- tiles made in lanes, against the documented draws ----

std::string lanes_name(const testing::TestParamInfo<StarLanes>& info)
{
    return info.param == StarLanes::avx2 ? "Avx2" : "Sse2";
}

class StarTilesInLanes : public testing::TestWithParam<StarLanes> {
protected:
    void SetUp() override
    {
        if (!star_lanes_supported(GetParam())) GTEST_SKIP() << "this processor lacks these lanes";
    }

    // Makes the tiles of the seeds in one batch.
    std::vector<TileStars> make(const std::vector<std::uint32_t>& seeds)
    {
        std::vector<TileStars> tiles(seeds.size());
        std::vector<StarTileJob> jobs;
        for (std::size_t t = 0; t < seeds.size(); ++t) jobs.push_back({seeds[t], &tiles[t]});
        make_star_tiles(jobs, GetParam());
        return tiles;
    }
};

// The records against the documented draws of an engine with that seed, the
// corner put back from the offset.
void expect_documented_stars(const TileStars& tile, std::uint32_t seed)
{
    std::vector<Star> want = documented_stars(seed, 0, 0);
    ASSERT_EQ(tile.count, want.size()) << "seed " << seed;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const StarRecord& star = tile.stars[i];
        const TexelRect& sprite = star_sprites[want[i].sprite];
        ASSERT_EQ(static_cast<int>(star.sprite()), want[i].sprite) << "seed " << seed << " star " << i;
        ASSERT_EQ(star.offset_x() - sprite.width / 2, want[i].x) << "seed " << seed << " star " << i;
        ASSERT_EQ(star.offset_y() - sprite.height / 2, want[i].y) << "seed " << seed << " star " << i;
    }
}

// Batches of every size up to two runs (one word of lanes alone, runs partly
// filled, full runs), a whole frame's 168 tiles and more; seeds at both ends
// of the range and scattered over it.
TEST_P(StarTilesInLanes, HoldTheDocumentedDrawsOfEachTilesEngine)
{
    std::mt19937 pick(77u);
    std::vector<std::size_t> batches;
    for (std::size_t batch = 1; batch <= 2 * max_lane_run_tiles; ++batch) batches.push_back(batch);
    batches.push_back(168);
    batches.push_back(200);
    for (std::size_t batch : batches) {
        std::vector<std::uint32_t> seeds(batch);
        for (std::uint32_t& seed : seeds) seed = static_cast<std::uint32_t>(pick());
        seeds[0] = tile_seed(0, 0, 0);
        seeds[batch - 1] = batch % 2 == 0 ? 0u : 0xffffffffu;
        std::vector<TileStars> tiles = make(seeds);
        for (std::size_t t = 0; t < batch; ++t) {
            SCOPED_TRACE(testing::Message() << "batch of " << batch << ", tile " << t);
            ASSERT_NO_FATAL_FAILURE(expect_documented_stars(tiles[t], seeds[t]));
        }
    }
}

// Tile seeds, found by searching, whose draws include one that random_int
// rejects; no tile any camera reaches has such a draw.
const struct {
    std::uint32_t seed;
    const char* rejected;
} rejecting_tiles[] = {
    {3950538743u, "the count, output 0xfffffffc (the first rejected)"},
    {726175548u, "the count, output 0xffffffff"},
    {20675268u, "the first star's picture"},
    {1456908120u, "the first star's first y offset draw"},
    {107573263u, "the last star's first x offset draw"},
};

// The stars the tile would get if the draws were taken from the standard
// engine's outputs in turn with none ever rejected.
std::vector<Star> stars_without_rejection(std::uint32_t seed)
{
    std::mt19937 engine(seed);
    return stars_from_draws([&engine](std::uint32_t n) { return static_cast<std::uint32_t>(engine()) % n; }, 0, 0);
}

bool same_stars(const std::vector<Star>& a, const std::vector<Star>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].sprite != b[i].sprite || a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

// Each such tile among others in one batch, at a different lane each time.
TEST_P(StarTilesInLanes, ATileWithARejectedDrawIsMadeByItsOwnEngine)
{
    std::mt19937 pick(5u);
    std::size_t lane = 0;
    for (const auto& tile : rejecting_tiles) {
        SCOPED_TRACE(testing::Message() << "seed " << tile.seed << ", rejected: " << tile.rejected);
        ASSERT_FALSE(same_stars(stars_without_rejection(tile.seed), documented_stars(tile.seed, 0, 0)));
        std::vector<std::uint32_t> seeds(60);
        for (std::uint32_t& seed : seeds) seed = static_cast<std::uint32_t>(pick());
        lane = (lane + 13) % seeds.size();
        seeds[lane] = tile.seed;
        std::vector<TileStars> tiles = make(seeds);
        for (std::size_t t = 0; t < seeds.size(); ++t)
            ASSERT_NO_FATAL_FAILURE(expect_documented_stars(tiles[t], seeds[t])) << "tile " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, StarTilesInLanes, testing::Values(StarLanes::sse2, StarLanes::avx2), lanes_name);

// ---- the kept field against the plain drawing ----

// Each frame is drawn into the background buffer as the last frame left it,
// through the render state's star cache, and from nothing by draw_star_layer
// for each layer; the bytes must be the same.
class KeptStarField : public StarFieldTest, public testing::WithParamInterface<StarLanes> {
protected:
    void SetUp() override
    {
        if (!star_lanes_supported(GetParam())) GTEST_SKIP() << "this processor lacks these lanes";
        star_cache(render).lanes = GetParam();
    }

    void expect_plain_bytes(const StarLayerViews& views)
    {
        draw_star_layers(render, views);
        expected.background_sprites.clear();
        for (const StarLayerView& view : views) draw_star_layer(expected, view.seed, view.scroll_x, view.scroll_y);
        expect_same_vertices(stars(), expected_stars());
        EXPECT_EQ(render.background_sprites.sprite_count, expected.background_sprites.sprite_count);
    }

    void expect_plain_bytes_along(const std::vector<FixedPos>& cameras)
    {
        for (std::size_t f = 0; f < cameras.size(); ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f << ", camera " << cameras[f].x << ", " << cameras[f].y);
            expect_plain_bytes(star_layer_views(cameras[f]));
            if (HasFailure()) return;
        }
    }
};

std::vector<FixedPos> camera_path(FixedPos start, std::int32_t step_x, std::int32_t step_y, int frames)
{
    std::vector<FixedPos> path;
    for (FixedPos camera = start; frames-- > 0; camera = {wrap_add(camera.x, step_x), wrap_add(camera.y, step_y)})
        path.push_back(camera);
    return path;
}

TEST_P(KeptStarField, MatchesThePlainDrawingAlongCameraPaths)
{
    const FixedPos start{81920, 61440};
    const struct {
        const char* name;
        std::vector<FixedPos> cameras;
    } paths[] = {
        // A seventh of a pixel a frame: layers move a pixel now and then.
        {"slow drift", camera_path(start, 37, -11, 200)},
        // 4 pixels a frame at 30 degrees, from where layer 3 scrolls by
        // (250, -260): a column of its tiles enters on the right, a row at the
        // top as the scroll passes -256.
        {"4 px a frame", camera_path({764586, -648533}, 887, 512, 200)},
        // 300 and 20,000 pixels a frame: tiles enter every frame, then every tile is new.
        {"fast", camera_path(start, 77000, -54000, 40)},
        {"very fast", camera_path(start, 5000000, 3000000, 30)},
        // Through the 32-bit wrap of both coordinates, opposite ways.
        {"across the 32-bit wrap", camera_path({INT32_MAX - 20 * 20000, INT32_MIN + 20 * 15000}, 20000, -15000, 40)},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        expect_plain_bytes_along(path.cameras);
        if (HasFailure()) return;
    }
}

// Jumps anywhere, then the same cameras again backwards and two places in
// turn: tiles left in the store must never stand in for others.
TEST_P(KeptStarField, MatchesThePlainDrawingAcrossJumps)
{
    std::mt19937 pick(99u);
    std::vector<FixedPos> cameras;
    for (int i = 0; i < 30; ++i)
        cameras.push_back({static_cast<std::int32_t>(pick()), static_cast<std::int32_t>(pick())});
    cameras.insert(cameras.end(), cameras.rbegin(), cameras.rend());
    for (int i = 0; i < 10; ++i) {
        // 8 tiles of layer 3 apart: the same slots, other tiles.
        cameras.push_back({81920, 61440});
        cameras.push_back({81920 + 8 * 256 * 256 * 32 / 3, 61440 - 8 * 256 * 256 * 32 / 3 + i * 256});
    }
    cameras.push_back({INT32_MIN, INT32_MIN});
    cameras.push_back({INT32_MAX, INT32_MAX});
    expect_plain_bytes_along(cameras);
}

// No camera reaches the 16-bit wrap of the tile indices (layer 3 scrolls at
// most 786,432 pixels), so the layers are given scrolls that do: across the
// wrap both ways, and at the ends of the 32-bit scroll range.
TEST_P(KeptStarField, MatchesThePlainDrawingAtTheTileIndexWrap)
{
    const struct {
        float x, y, step_x, step_y;
    } drifts[] = {
        {8388352.0f - 700.0f, -8388608.0f + 700.0f, 7.0f, -7.0f},  // T from 32764 on, U from -32766 down
        {-8388608.0f - 300.0f, 8388352.0f + 300.0f, 5.0f, -5.0f},
        {2147483520.0f, -2147483648.0f, 0.0f, 256.0f},  // origins wrap at 32 bits
    };
    for (const auto& drift : drifts) {
        SCOPED_TRACE(testing::Message() << "from " << drift.x << ", " << drift.y);
        for (int f = 0; f < 60 && !HasFailure(); ++f) {
            StarLayerViews views;
            for (int k = 0; k < star_layer_count; ++k) {
                auto steps = static_cast<float>(f * k);
                views[k] = {static_cast<std::uint32_t>(7 * k + 1), drift.x + steps * drift.step_x,
                            drift.y + steps * drift.step_y};
            }
            SCOPED_TRACE(testing::Message() << "frame " << f);
            expect_plain_bytes(views);
        }
    }
}

// A layer's seed or the texture's size may change between frames, and the
// buffer may have been emptied or written to: what was kept then no longer holds.
TEST_P(KeptStarField, FollowsNewSeedsTextureSizesAndOtherWritesToTheBuffer)
{
    StarLayerViews views = star_layer_views({81920, 61440});
    expect_plain_bytes(views);
    views[2].seed = 1234u;
    expect_plain_bytes(views);
    for (RenderState* state : {&render, &expected}) {
        state->background_sprites.texture.width = 32;
        state->background_sprites.texture.height = 16;
    }
    expect_plain_bytes(views);
    views[2].seed = 20u;
    expect_plain_bytes(views);

    render.background_sprites.clear();
    expect_plain_bytes(views);
    draw_star_tile(render, 3, 1, 1, 0, 0);
    expect_plain_bytes(views);
    views[3].scroll_x += 1.0f;
    render.background_sprites.clear();
    draw_star_layer(render, 0, 0.0f, 0.0f);
    expect_plain_bytes(views);
}

// The frame composition leaves the background buffer to the star field from
// frame to frame: along a path, what draw_frame uploads for the background is
// the plain drawing of the frame's layers.
TEST_P(KeptStarField, DrawFrameUploadsThePlainDrawingAlongAPath)
{
    render.ship_sprites.texture.width = render.ship_sprites.texture.height = 128;
    render.bullet_sprites.texture.width = render.bullet_sprites.texture.height = 16;
    render.font_sprites.texture.width = 128;
    render.font_sprites.texture.height = 48;
    GameState world;
    init_world(world);
    for (const FixedPos& camera : camera_path({764586, -648533}, 9000, 5100, 60)) {
        SCOPED_TRACE(testing::Message() << "camera " << camera.x << ", " << camera.y);
        world.camera = camera;
        fake.clear_record();
        draw_frame(world, FrameStats{}, render);
        std::vector<RecordedDraw> draws = recorded_draws(fake);
        ASSERT_FALSE(draws.empty());
        expected.background_sprites.clear();
        for (const StarLayerView& view : star_layer_views(camera))
            draw_star_layer(expected, view.seed, view.scroll_x, view.scroll_y);
        expect_same_vertices(draws[0].vertices, expected_stars());
        if (HasFailure()) return;
    }
}

// The tiles whose draws include a rejected one, placed in view through layer
// seeds: tile (0, 0) of layer k with scroll 0 has the engine seed wanted.
TEST_P(KeptStarField, MakesTilesWithARejectedDrawAsTheirEnginesDo)
{
    StarLayerViews views{};
    for (int k = 0; k < star_layer_count; ++k) {
        std::uint32_t engine_seed = rejecting_tiles[k].seed;
        views[k] = {engine_seed ^ tile_seed(0, 0, 0), static_cast<float>(k) * 100.0f, 0.0f};
    }
    expect_plain_bytes(views);
}

INSTANTIATE_TEST_SUITE_P(Lanes, KeptStarField, testing::Values(StarLanes::sse2, StarLanes::avx2), lanes_name);

} // namespace

// Tests of frame composition: the HUD numbers, the buffers filled and drawn back to front.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "render/frame.h"
#include "render/sprite_buffer.h"
#include "render/stars/star_cache.h"
#include "sim/world.h"
#include "support/alloc_counter.h"
#include "support/fake_gl.h"
#include "support/readback.h"

namespace {

// ---- format_fixed3 ----

// Decimal digits of the whole number m * 2^e, by repeated doubling.
std::string whole_number_text(std::uint64_t m, int e)
{
    // The digits stand most significant first, so each doubling walks them backwards to pass the
    // carry to the left. No floating point is involved, which keeps the expected text independent
    // of the formatter. With m = 1 and e = 4 the text goes 1, 2, 4, 8, 16.
    std::string digits = std::to_string(m);
    for (int i = 0; i < e; ++i) {
        int carry = 0;
        for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
            // The largest value is 9 * 2 + 1 = 19, so the carry is 0 or 1 and one doubling adds at
            // most one digit.
            int d = (*digit - '0') * 2 + carry;
            *digit = static_cast<char>('0' + d % 10);
            carry = d / 10;
        }
        if (carry != 0) digits.insert(digits.begin(), static_cast<char>('0' + carry));
    }
    return digits;
}

TEST(FormatFixed3, ThreeDecimalsRoundedToNearest)
{
    // The cases cover a carry through the whole part (999.9996 becomes 1000.000), zeros kept after
    // the point (0.0996 becomes 0.100), negative values rounded by magnitude (-0.0006 becomes
    // -0.001), and a whole part too large for a 64-bit integer (1e22).
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {60.0, "60.000"},       {1000.0 / 60.0, "16.667"}, {0.5, "0.500"},
        {0.0, "0.000"},         {144.25, "144.250"},       {250.0, "250.000"},
        {2.0004, "2.000"},      {2.0006, "2.001"},         {999.9996, "1000.000"},
        {0.0004, "0.000"},      {0.0996, "0.100"},         {-1.5, "-1.500"},
        {-1000.0 / 60.0, "-16.667"}, {-0.0006, "-0.001"},  {-2.0004, "-2.000"},
        {1e22, "10000000000000000000000.000"}, {123456789.0125, "123456789.013"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_fixed3(c.value).view(), c.text);
    }
}

TEST(FormatFixed3, LargeValuesKeepEveryDigit)
{
    // A double has 53 significant bits, so DBL_MAX is exactly (2^53 - 1) * 2^971, and
    // whole_number_text can spell it out from those two numbers.
    const std::uint64_t largest_mantissa = (std::uint64_t{1} << 53) - 1;
    const struct {
        double value;
        std::string digits;
    } cases[] = {
        {std::ldexp(1.0, 130), whole_number_text(1, 130)},
        {std::ldexp(1.0, 500), whole_number_text(1, 500)},
        {DBL_MAX, whole_number_text(largest_mantissa, 971)},
        {-DBL_MAX, whole_number_text(largest_mantissa, 971)},
    };
    for (const auto& c : cases) {
        // whole_number_text knows no sign, so it is put in front here. Doubles this large have no
        // fraction, hence the fixed ".000".
        std::string text = c.value < 0 ? "-" : "";
        text += c.digits;
        text += ".000";
        SCOPED_TRACE(text);
        EXPECT_EQ(format_fixed3(c.value).view(), text);
    }
}

// ---- draw_frame through the recording table ----

GLuint give_texture(SpriteBuffer& buffer, std::int32_t width, std::int32_t height)
{
    // The buffer keeps the texture; the caller gets just its GL name, to recognise later which
    // draw call had this buffer's texture bound.
    buffer.texture = fake_texture(width, height);
    return buffer.texture.handle.name;
}

// The readback needs the texture's size to turn texture coordinates back into glyph cells, so
// these must match the texture given to the font buffer.
constexpr std::int32_t font_texture_w = 128;
constexpr std::int32_t font_texture_h = 48;

constexpr Color label_green{49, 209, 17, 0};

// Every frame of the last 60 took 1/60 s.
constexpr FrameStats steady_60_hz{1.0 / 60.0, 1.0 / 60.0, 1.0 / 60.0, 60.0};

// A render state whose four buffers carry textures of different names and
// sizes, the world after init_world, and 60 Hz statistics.
struct FrameTest : testing::Test {
    static constexpr std::int32_t ships_w = 64, ships_h = 128;

    // The fake table must be declared before the render state: members are destroyed in reverse
    // order, so it is still in place when the buffers go.
    FakeGl fake;
    RenderState render;
    // These initialisers change render, so they must stay below it. The returned names are kept to
    // check the texture of each draw.
    GLuint background_texture = give_texture(render.background_sprites, 24, 12);
    GLuint ships_texture = give_texture(render.ship_sprites, ships_w, ships_h);
    GLuint bullets_texture = give_texture(render.bullet_sprites, 16, 16);
    GLuint font_texture = give_texture(render.font_sprites, font_texture_w, font_texture_h);
    GameState world;
    FrameStats stats = steady_60_hz;

    FrameTest() { init_world(world); }

    // One frame from a clean record.
    std::vector<RecordedDraw> draw_one_frame()
    {
        // Dropping the earlier calls makes the result hold this frame's draws alone, so tests can
        // index them from 0.
        fake.clear_record();
        draw_frame(world, stats, render);
        return recorded_draws(fake);
    }

    // A few seconds of play: firing while turning, two ships burst.
    void play_a_while()
    {
        // Ships without hull burst once the world ticks, which supplies the debris.
        world.ships[0].hull = 0;
        world.ships[5].hull = 0;
        // Thrust is on for the first 10 of every 40 ticks, so for 40 of the 150; fire and right
        // turn are held throughout.
        for (int t = 0; t < 150; ++t) world.tick(input_fire | input_right | (t % 40 < 10 ? input_up : 0));
        // Tests that call this rely on bullets and debris still being alive after the last tick,
        // so that is checked here.
        ASSERT_FALSE(world.bullets.empty());
        ASSERT_FALSE(world.debris.empty());
    }
};

TEST_F(FrameTest, OneClearAfterAllQuadsThenFourDrawsBackToFront)
{
    play_a_while();
    std::vector<RecordedDraw> draws = draw_one_frame();

    // Appending quads makes no GL call: the clear is the frame's first call.
    ASSERT_FALSE(fake.calls.empty());
    EXPECT_EQ(fake.calls[0].name, "glClear");
    ASSERT_EQ(fake.count("glClear"), 1u);
    EXPECT_EQ(fake.calls_named("glClear")[0]->args, std::vector<std::int64_t>{GL_COLOR_BUFFER_BIT});

    ASSERT_EQ(draws.size(), 4u);
    // This is the back-to-front order: stars, ships, bullets, text. A later draw covers an earlier
    // one, so the text must come last to stay readable.
    const SpriteBuffer* buffers[] = {&render.background_sprites, &render.ship_sprites,
                                     &render.bullet_sprites, &render.font_sprites};
    const GLuint textures[] = {background_texture, ships_texture, bullets_texture, font_texture};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "draw " << i);
        EXPECT_EQ(draws[i].texture, textures[i]);
        // An empty buffer would satisfy the comparisons below without proving anything;
        // play_a_while is there to fill all four.
        EXPECT_GT(buffers[i]->sprite_count, 0);
        // A sprite has four vertices, drawn as two triangles of three indices each.
        EXPECT_EQ(draws[i].index_count, 6 * buffers[i]->sprite_count);
        EXPECT_TRUE(same_vertices(draws[i].vertices, buffers[i]->vertices));
    }
}

TEST_F(FrameTest, HudShowsTheStatisticsRightAligned)
{
    // Times are held in seconds and shown in milliseconds, so 0.25 must read 250.000, whereas the
    // frame rate is shown unscaled.
    FrameStats quarter_second_max = steady_60_hz;
    quarter_second_max.max_time = 0.25;
    quarter_second_max.fps = 144.25;
    // A line starts at 640 minus 8 pixels per character: "FPS: 60.000" has 11 characters and
    // starts at 552, and "FPS: 144.250" has 12 and starts at 544.
    const struct {
        const char* name;
        FrameStats stats;
        TextLine lines[4];
    } cases[] = {
        {"all frames 1/60 s",
         steady_60_hz,
         {{552, 0, "FPS: 60.000", white},
          {552, 8, "MIN: 16.667", white},
          {552, 16, "AVG: 16.667", white},
          {552, 24, "MAX: 16.667", white}}},
        {"0.25 s maximum at 144.25 fps",
         quarter_second_max,
         {{544, 0, "FPS: 144.250", white},
          {552, 8, "MIN: 16.667", white},
          {552, 16, "AVG: 16.667", white},
          {544, 24, "MAX: 250.000", white}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stats = c.stats;
        std::vector<TextLine> lines = text_lines(draw_one_frame().at(3).vertices, font_texture_w, font_texture_h);
        ASSERT_GE(lines.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            // The ship labels precede the HUD in the same buffer, so its four lines are counted
            // from the end.
            const TextLine& line = lines[lines.size() - 4 + static_cast<std::size_t>(i)];
            const TextLine& want = c.lines[i];
            EXPECT_EQ(line.text, want.text);
            EXPECT_EQ(line.x, want.x);
            EXPECT_EQ(line.x + 8 * static_cast<std::int32_t>(line.text.size()), 640) << want.text;
            EXPECT_EQ(line.y, want.y) << want.text;
            EXPECT_EQ(line.color, want.color) << want.text;
        }
    }
}

TEST_F(FrameTest, AnEmptyWorldStillShowsStarsPlayerAndHud)
{
    // No tick has run since init_world, so with the ships gone there are no bullets or debris
    // either.
    world.ships.clear();
    std::vector<RecordedDraw> draws = draw_one_frame();
    ASSERT_EQ(draws.size(), 4u);

    // A second render state receives the stars alone, for comparison. Its texture needs the same
    // 24 by 12 size as the fixture's, or the texture coordinates would differ.
    RenderState stars_alone;
    stars_alone.background_sprites.texture.width = 24;
    stars_alone.background_sprites.texture.height = 12;
    draw_star_field(stars_alone, world.camera);
    EXPECT_FALSE(draws[0].vertices.empty());
    EXPECT_TRUE(same_vertices(draws[0].vertices, stars_alone.background_sprites.vertices));

    // Four vertices are one quad: the body without overlays, as the player has not thrust or
    // braked yet.
    ASSERT_EQ(draws[1].vertices.size(), 4u);
    TexelRect body = quad_rect(draws[1].vertices.data(), ships_w, ships_h);
    EXPECT_EQ(body, player_body);

    // The empty bullet buffer is still drawn, with zero indices, which keeps the number of draws
    // at four and their positions fixed.
    EXPECT_EQ(draws[2].index_count, 0);
    EXPECT_TRUE(draws[2].vertices.empty());

    std::vector<TextLine> lines = text_lines(draws[3].vertices, font_texture_w, font_texture_h);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "FPS: 60.000");
    EXPECT_EQ(lines[3].text, "MAX: 16.667");
}

// init_world puts the ships on whole pixels and the camera at pixel
// (320, 240), so a ship at pixel p is drawn centred at screen p.
TEST_F(FrameTest, ShipLabelsComeBeforeTheHudInTheTopmostBuffer)
{
    // One damaged ship in the middle of the list shows that labels follow the order of world.ships
    // and carry that ship's own values.
    world.ships[3].hull = 3;
    world.ships[3].shield = 0;
    std::vector<TextLine> lines = text_lines(draw_one_frame().at(3).vertices, font_texture_w, font_texture_h);
    // Two label lines for each ship, then the four of the HUD.
    ASSERT_EQ(lines.size(), 2 * world.ships.size() + 4);
    for (std::size_t i = 0; i < world.ships.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "ship " << i);
        const Ship& ship = world.ships[i];
        // Positions are fixed point with 256 units to a pixel.
        std::int32_t sx = ship.pos.x / 256;
        std::int32_t sy = ship.pos.y / 256;
        const TextLine& hull = lines[2 * i];
        const TextLine& shield = lines[2 * i + 1];
        EXPECT_EQ(hull.text, i == 3 ? "HULL: 3/10" : "HULL: 10/10");
        EXPECT_EQ(shield.text, i == 3 ? "SHLD: 0/20" : "SHLD: 20/20");
        EXPECT_EQ(hull.x, sx + 16);
        EXPECT_EQ(hull.y, sy - 24);
        EXPECT_EQ(shield.x, sx + 16);
        EXPECT_EQ(shield.y, sy - 16);
        EXPECT_EQ(hull.color, label_green);
        EXPECT_EQ(shield.color, label_green);
    }
    EXPECT_EQ(lines[2 * world.ships.size()].text, "FPS: 60.000");
}

TEST_F(FrameTest, ShipBufferHoldsShipsThenDebrisThenThePlayer)
{
    world.ships.resize(2);
    // Ship 0 gives one quad and ship 1 gives four: body, two lights and flash. With three
    // fragments and the player's two, that makes ten.
    world.ships[0].pos = {100 * 256, 50 * 256};
    world.ships[1].pos = {-20 * 256, 400 * 256};
    world.ships[1].blink_flags = Ship::blink_first | Ship::blink_second;
    world.ships[1].flash_timer = 1;
    world.ships[1].flash_dir = {1.0f, 0.0f};
    // The kinds are out of order on purpose: fragments must be drawn in list order, not sorted by
    // picture.
    const std::uint32_t kinds[3] = {3, 0, 2};
    for (int i = 0; i < 3; ++i) {
        Debris fragment;
        fragment.pos = {(200 + 30 * i) * 256, 300 * 256};
        fragment.heading = {1.0f, 0.0f};
        fragment.kind = kinds[i];
        fragment.life = 240;
        world.debris.push_back(fragment);
    }
    world.player.anim_flags = PlayerShip::anim_thrust;
    world.player.pos = {player_start.x + 256 * 7, player_start.y - 256 * 3};
    // No tick runs here to move the camera, so it is set by hand to the player's position, which
    // keeps the player at (320, 240).
    world.camera = world.player.pos;

    // Ships relative to the camera: 7 pixels right and 3 up of the start.
    const struct {
        // A ship at pixel (100, 50) appears at (93, 53), since the camera moved 7 right and 3 up.
        // The flash lies 8 pixels further along its direction, +x.
        TexelRect rect;
        float x, y;
    } expected[] = {
        {enemy_body, 100 - 7, 50 + 3},
        {enemy_body, -20 - 7, 400 + 3},
        {enemy_first_light, -20 - 7, 400 + 3},
        {enemy_second_light, -20 - 7, 400 + 3},
        {shield_flash, -20 - 7 + 8, 400 + 3},
        {debris_sprites[3], 200 - 7, 300 + 3},
        {debris_sprites[0], 230 - 7, 300 + 3},
        {debris_sprites[2], 260 - 7, 300 + 3},
        {player_body, 320, 240},
        {player_thrust, 320, 240},
    };
    std::vector<SpriteVertex> quads = draw_one_frame().at(1).vertices;
    ASSERT_EQ(quads.size(), 4 * std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "quad " << i);
        EXPECT_EQ(quad_rect(&quads[4 * i], ships_w, ships_h), expected[i].rect);
        Centre centre = quad_centre(&quads[4 * i]);
        EXPECT_NEAR(centre.x, expected[i].x, 1e-3);
        EXPECT_NEAR(centre.y, expected[i].y, 1e-3);
    }
}

TEST_F(FrameTest, TwoFramesOfOneWorldUploadTheSame)
{
    play_a_while();
    // The copy shows that draw_frame leaves the world as it was. Equal uploads in turn show that
    // the buffers are refilled for each frame and not added to.
    GameState before = world;
    std::vector<RecordedDraw> first = draw_one_frame();
    std::vector<RecordedDraw> second = draw_one_frame();
    EXPECT_TRUE(world == before);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "draw " << i);
        EXPECT_EQ(first[i].texture, second[i].texture);
        EXPECT_EQ(first[i].index_count, second[i].index_count);
        EXPECT_TRUE(same_vertices(first[i].vertices, second[i].vertices));
    }
}

TEST_F(FrameTest, ThePlayerIsDrawnAtTheScreenCentreAfterEveryTick)
{
    // The vertex count below allows for one overlay at most, so no entry here may combine up with
    // down.
    const InputBits inputs[] = {input_up, input_up | input_left, input_fire | input_right, input_down, 0};
    for (int t = 0; t < 200; ++t) {
        // Division comes first, so an input is held for 20 ticks and the cycle of five repeats
        // after 100: tick 130 gives 6 % 5 = 1, up with left.
        world.tick(inputs[t / 20 % std::size(inputs)]);
        std::vector<SpriteVertex> quads = draw_one_frame().at(1).vertices;
        ASSERT_GE(quads.size(), 4u);
        // The body is the player's first quad; an overlay may follow it.
        std::size_t body = quads.size() - (world.player.anim_flags != 0 ? 8 : 4);
        // The player is appended last, so its body is found from the end: 4 vertices back without
        // an overlay, 8 with one.
        Centre centre = quad_centre(&quads[body]);
        ASSERT_NEAR(centre.x, 320.0f, 1e-3) << "tick " << t;
        ASSERT_NEAR(centre.y, 240.0f, 1e-3) << "tick " << t;
    }
}

// The recording table allocates for every call it records, so the measured
// frames run through entry points that do nothing.
void GL_APIENTRY ignore_enum(GLenum) {}
void GL_APIENTRY ignore_bind(GLenum, GLuint) {}
void GL_APIENTRY ignore_data(GLenum, GLsizeiptr, const void*, GLenum) {}
void GL_APIENTRY ignore_pointer(GLint, GLenum, GLsizei, const void*) {}
void GL_APIENTRY ignore_draw(GLenum, GLsizei, GLenum, const void*) {}

// Only these entries are replaced. If draw_frame comes to call another GL function, that call
// would still be recorded and its allocations counted, so it needs a stub here as well.
void install_silent_draw_calls()
{
    // glClear takes a GLbitfield, which is the same unsigned type as GLenum, so one stub fits both
    // functions.
    gl.glClear = ignore_enum;
    gl.glEnableClientState = ignore_enum;
    gl.glBindBuffer = ignore_bind;
    gl.glBindTexture = ignore_bind;
    gl.glBufferData = ignore_data;
    gl.glVertexPointer = ignore_pointer;
    gl.glTexCoordPointer = ignore_pointer;
    gl.glColorPointer = ignore_pointer;
    gl.glDrawElements = ignore_draw;
}

TEST_F(FrameTest, NoAllocationPerFrameInSteadyState)
{
    play_a_while();
    // The warm-up frames let the buffers grow to the size this world needs; growth in the measured
    // frames would count as allocations.
    for (int frame = 0; frame < 3; ++frame) draw_frame(world, stats, render);

    // The recording table is saved whole and put back before the check, so the fixture is torn
    // down through the fake's own functions.
    GlFunctions recording = gl;
    install_silent_draw_calls();
    std::size_t before = allocation_count();
    for (int frame = 0; frame < 300; ++frame) draw_frame(world, stats, render);
    // The difference is taken before anything else runs, so that only the 300 frames are counted.
    std::size_t allocations = allocation_count() - before;
    gl = recording;
    EXPECT_EQ(allocations, 0u);
}

} // namespace

// Tests of the entities as sprites: pictures, positions, headings, colours, fades and labels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/draw_world.h"
#include "render/sprite_buffer.h"
#include "sim/world.h"
#include "support/fake_gl.h"
#include "support/readback.h"
#include "support/sim_helpers.h"

namespace {

// Vertex positions come out of float rotations: centres and axes are
// compared to well within a pixel's rounding.
void expect_sprite(const DrawnSprite& sprite, TexelRect rect, float cx, float cy, Vec2 axis,
                   Color color)
{
    EXPECT_EQ(sprite.rect, rect);
    EXPECT_NEAR(sprite.centre.x, cx, 0.01f);
    EXPECT_NEAR(sprite.centre.y, cy, 0.01f);
    // The axis is a direction of length one, not a pixel position, so it gets a tolerance a
    // hundred times tighter than the centre's.
    EXPECT_NEAR(sprite.axis.x, axis.x, 1e-4f);
    EXPECT_NEAR(sprite.axis.y, axis.y, 1e-4f);
    EXPECT_EQ(sprite.color, color);
}

// Sprite buffers need a GL table: the fake goes first and outlives them.
struct DrawTest : testing::Test {
    FakeGl fake;
    SpriteBuffer sprites;
    SpriteBuffer font_buffer;

    DrawTest()
    {
        // Only the sizes are set and no texture is created: they are what texel rectangles are
        // scaled by. 128 by 48 is a grid of 16 by 6 glyphs of 8 texels.
        sprites.texture.width = 256;
        sprites.texture.height = 256;
        font_buffer.texture.width = 128;
        font_buffer.texture.height = 48;
    }
};


} // namespace

TEST_F(DrawTest, PlayerShipDrawsBodyAndOverlays)
{
    // The rectangles are listed in the order in which the quads must be appended, so a wrong order
    // fails as surely as a missing overlay.
    struct Case {
        std::uint32_t anim_flags;
        std::vector<TexelRect> rects;
    };
    const TexelRect body = player_body, thrust = player_thrust, brake = player_brake;
    const Case cases[] = {
        {0, {body}},
        {PlayerShip::anim_thrust, {body, thrust}},
        {PlayerShip::anim_brake, {body, brake}},
        {PlayerShip::anim_thrust | PlayerShip::anim_brake, {body, thrust, brake}},
    };
    for (const Case& c : cases) {
        PlayerShip player = player_at_start();
        player.heading = {0.0f, 1.0f};
        player.anim_flags = c.anim_flags;
        // The buffer is shared by the cases; without the clear, the readback would also return the
        // quads of the case before.
        sprites.clear();
        // The camera is player_start, where the ship also stands, so the expected centre is the
        // middle of the 640 by 480 screen.
        draw_player(player, sprites, player_start);
        std::vector<DrawnSprite> drawn = drawn_sprites(sprites);
        ASSERT_EQ(drawn.size(), c.rects.size()) << "flags " << c.anim_flags;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "flags " << c.anim_flags << " sprite " << i);
            // The overlays carry no offset of their own: they share the body's centre and heading,
            // and their pictures alone place the flames.
            expect_sprite(drawn[i], c.rects[i], 320.0f, 240.0f, player.heading, white);
        }
    }
}

TEST_F(DrawTest, ShipDrawsBodyLightsFlashAndLabel)
{
    const TexelRect body = enemy_body, first = enemy_first_light, second = enemy_second_light,
                    flash = shield_flash;
    // Any flash_timer above zero shows the flash, so the cases use 1 and 2. The flash comes after
    // the lights in the expected order.
    struct Case {
        std::uint32_t blink_flags;
        std::int32_t flash_timer;
        std::int32_t hull, shield;
        std::vector<TexelRect> rects;
        const char* hull_text;
        const char* shield_text;
    };
    const Case cases[] = {
        {0, 0, 10, 20, {body}, "HULL: 10/10", "SHLD: 20/20"},
        {Ship::blink_first, 0, 10, 20, {body, first}, "HULL: 10/10", "SHLD: 20/20"},
        {Ship::blink_second, 1, 10, 7, {body, second, flash}, "HULL: 10/10", "SHLD: 7/20"},
        {Ship::blink_first | Ship::blink_second, 2, 3, 0, {body, first, second, flash}, "HULL: 3/10",
         "SHLD: 0/20"},
    };
    // The ship stands 100 px right of and 50 px above the camera.
    const FixedPos camera{-5000, 7000};
    // The camera is deliberately not at the origin, so that a position drawn without subtracting
    // it would fail.
    const FixedPos at = offset(camera, units(100.0), units(-50.0));
    // Screen position is the offset from the camera plus the screen centre: 320 + 100 = 420 and
    // 240 - 50 = 190, as y grows downward.
    constexpr std::int32_t sx = 420, sy = 190;
    for (const Case& c : cases) {
        Ship ship = ship_at(at);
        ship.heading = {0.8f, 0.6f};
        ship.blink_flags = c.blink_flags;
        ship.flash_timer = c.flash_timer;
        // This is at right angles to the heading, so a flash drawn along the heading, or a body
        // drawn along flash_dir, cannot pass.
        ship.flash_dir = {0.6f, -0.8f};
        ship.hull = c.hull;
        ship.shield = c.shield;
        sprites.clear();
        font_buffer.clear();
        draw_ship(ship, sprites, font_buffer, game_font, camera);

        std::vector<DrawnSprite> drawn = drawn_sprites(sprites);
        // The loop indexes c.rects by the drawn sprite, so the counts must agree before it starts.
        ASSERT_EQ(drawn.size(), c.rects.size()) << c.shield_text;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.shield_text << " sprite " << i);
            if (c.rects[i] == flash) {
                // 8 px toward the bullet, each product truncated: 4.8 -> 4, -6.4 -> -6.
                expect_sprite(drawn[i], flash, sx + 4.0f, sy - 6.0f, ship.flash_dir, {0, 156, 255, 0});
            } else {
                expect_sprite(drawn[i], c.rects[i], sx, sy, ship.heading, white);
            }
        }

        // The glyph quads are read back into lines of text. For the ship at (420, 190) the hull
        // line starts at (436, 166) and the shield line one 8-pixel row below, at (436, 174).
        std::vector<TextLine> lines = text_lines(font_buffer, game_font);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, c.hull_text);
        EXPECT_EQ(lines[0].x, sx + 16);
        EXPECT_EQ(lines[0].y, sy - 24);
        EXPECT_EQ(lines[1].text, c.shield_text);
        EXPECT_EQ(lines[1].x, sx + 16);
        EXPECT_EQ(lines[1].y, sy - 16);
        for (const TextLine& line : lines) EXPECT_EQ(line.color, (Color{49, 209, 17, 0}));
    }
}

// Nothing is culled: a ship tens of thousands of pixels away still yields its body and both
// labels, and its coordinates must survive without wrapping.
TEST_F(DrawTest, ShipFarOffScreenIsStillAppended)
{
    Ship ship = ship_at({units(50000.0), units(-70000.0)});
    draw_ship(ship, sprites, font_buffer, game_font, {0, 0});
    EXPECT_EQ(sprites.sprite_count, 1);
    std::vector<TextLine> lines = text_lines(font_buffer, game_font);
    ASSERT_EQ(lines.size(), 2u);
    // 320 + 50000 gives x = 50320 and 240 - 70000 gives y = -69760; the label offsets of +16 and
    // -16 are then added.
    EXPECT_EQ(lines[0].x, 50320 + 16);
    EXPECT_EQ(lines[1].y, -69760 - 16);
}

// A bullet on the exact centre leaves the flash pointing along +x (the
// rule's own test, TakeHit): it is drawn 8 px right of the centre.
TEST_F(DrawTest, FlashAlongXIsDrawnEightPixelsRight)
{
    Ship ship = ship_at({1000, 2000});
    ship.flash_timer = 2;
    ship.flash_dir = {1.0f, 0.0f};
    draw_ship(ship, sprites, font_buffer, game_font, {1000, 2000});
    std::vector<DrawnSprite> drawn = drawn_sprites(sprites);
    // The flash is the last quad that draw_ship appends, so back() finds it whether or not lights
    // were drawn before it.
    expect_sprite(drawn.back(), shield_flash, 328.0f, 240.0f, {1.0f, 0.0f}, {0, 156, 255, 0});
    for (const SpriteVertex& v : sprites.vertices) {
        EXPECT_TRUE(std::isfinite(v.x));
        EXPECT_TRUE(std::isfinite(v.y));
    }
}

// The expected brightness is 32 per remaining tick, capped at 255: 7 ticks give 224, while 8 would
// give 256 and so stay at full brightness.
TEST_F(DrawTest, BulletFadesOverItsLastSevenTicks)
{
    struct Case {
        std::int32_t life;
        std::uint8_t v;
    };
    const Case cases[] = {{600, 255}, {8, 255}, {7, 224}, {4, 128}, {1, 32}};
    for (const Case& c : cases) {
        Bullet bullet{{units(-10.0), units(20.0)}, {4.0f, 0.0f}, {0.0f, -1.0f}, c.life};
        sprites.clear();
        draw_bullet(bullet, sprites, {0, 0});
        std::vector<DrawnSprite> drawn = drawn_sprites(sprites);
        ASSERT_EQ(drawn.size(), 1u);
        SCOPED_TRACE(testing::Message() << "life " << c.life);
        // The fade scales all four channels alike. The bullet at (-10, 20) from the camera lands
        // at (310, 260).
        expect_sprite(drawn[0], bullet_bolt, 310.0f, 260.0f, bullet.heading, {c.v, c.v, c.v, c.v});
    }
}

// The expected brightness is twice the remaining life, capped at 255: 127 gives 254, and 128 is
// the first value to reach the cap.
TEST_F(DrawTest, DebrisFadesOverItsLast127Ticks)
{
    struct Case {
        std::int32_t life;
        std::uint8_t g;
    };
    const Case cases[] = {{240, 255}, {128, 255}, {127, 254}, {100, 200}, {1, 2}};
    for (const Case& c : cases) {
        // Kind 1 selects debris_sprites[1], and the offset (30, -40) puts the centre at (350,
        // 200).
        Debris fragment{{units(30.0), units(-40.0)}, {}, {0.6f, 0.8f}, no_spin, 1, c.life};
        sprites.clear();
        draw_fragment(fragment, sprites, {0, 0});
        std::vector<DrawnSprite> drawn = drawn_sprites(sprites);
        ASSERT_EQ(drawn.size(), 1u);
        SCOPED_TRACE(testing::Message() << "life " << c.life);
        expect_sprite(drawn[0], debris_sprites[1], 350.0f, 200.0f, fragment.heading, {c.g, c.g, c.g, c.g});
    }
}

TEST_F(DrawTest, EachKindOfFragmentShowsItsOwnPicture)
{
    // The kind is a direct index into debris_sprites, so the two must keep the same order and
    // length.
    for (std::uint32_t kind = 0; kind < debris_kinds; ++kind) {
        Debris fragment{{0, 0}, {}, {1.0f, 0.0f}, no_spin, kind, 240};
        sprites.clear();
        draw_fragment(fragment, sprites, {0, 0});
        std::vector<DrawnSprite> drawn = drawn_sprites(sprites);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].rect, debris_sprites[kind]) << "kind " << kind;
    }
}

// Drawing the entities: their pictures, colours and fades, and the ships' label lines.
#include "render/draw_world.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "render/text.h"
#include "sim/world.h"

namespace {

// fragment_picture indexes this table by kind without a check, so a kind added without a picture
// has to stop the build here.
static_assert(std::size(debris_sprites) == debris_kinds, "a picture for every kind of fragment");

constexpr Color flash_color{0, 156, 255, 0};
constexpr Color label_color{49, 209, 17, 0};

void add_centred(SpriteBuffer& buffer, ScreenPos at, TexelRect rect, Color color, Vec2 heading)
{
    buffer.add_sprite({at.x, at.y, rect.x, rect.y, rect.width, rect.height, color},
                      Mat2::from_heading(heading));
}

// Fade for the last ticks of a life: life * per_tick, capped at 255.
std::uint8_t fade(std::int32_t life, std::int32_t per_tick)
{
    // The product is taken in 64 bits so that a long life cannot overflow before the cap, and a
    // negative life gives 0 instead of wrapping to a bright value.
    std::int64_t v = std::int64_t{life} * per_tick;
    return static_cast<std::uint8_t>(v <= 255 ? (v < 0 ? 0 : v) : 255);
}

void draw_label_line(SpriteBuffer& font_buffer, const FontInfo& font, std::int32_t x,
                     std::int32_t y, const char* name, std::int32_t value, std::int32_t max)
{
    char text[48];
    // snprintf returns the length the full text needs, which is the stored length only if it fits.
    // A four-letter name with two 11-character numbers takes 4 + 2 + 11 + 1 + 11 = 29 characters,
    // well within 48; a much longer name would need a larger buffer.
    int length = std::snprintf(text, sizeof text, "%s: %d/%d", name, static_cast<int>(value),
                               static_cast<int>(max));
    draw_string(x, y, std::string_view(text, static_cast<std::size_t>(length)), font_buffer, font,
                label_color);
}

} // namespace

void draw_player(const PlayerShip& player, SpriteBuffer& ships, FixedPos camera)
{
    ScreenPos at = screen_pos(player.pos, camera);
    add_centred(ships, at, player_body, white, player.heading);
    if (player.anim_flags & PlayerShip::anim_thrust) add_centred(ships, at, player_thrust, white, player.heading);
    if (player.anim_flags & PlayerShip::anim_brake) add_centred(ships, at, player_brake, white, player.heading);
}

void draw_ship(const Ship& ship, SpriteBuffer& ships, SpriteBuffer& font_buffer, const FontInfo& font,
               FixedPos camera)
{
    ScreenPos at = screen_pos(ship.pos, camera);
    add_centred(ships, at, enemy_body, white, ship.heading);
    if (ship.blink_flags & Ship::blink_first) add_centred(ships, at, enemy_first_light, white, ship.heading);
    if (ship.blink_flags & Ship::blink_second) add_centred(ships, at, enemy_second_light, white, ship.heading);
    if (ship.flash_timer > 0) {
        // The flash is shifted from the ship's centre along flash_dir and turned to it, not to the
        // ship's heading: a direction of (1, 0) puts it 8 to the right.
        ScreenPos flash_at{at.x + trunc_to_i32(8.0f * ship.flash_dir.x),
                           at.y + trunc_to_i32(8.0f * ship.flash_dir.y)};
        add_centred(ships, flash_at, shield_flash, flash_color, ship.flash_dir);
    }
    // The hull line sits one character height above the shield line, so the two stack without
    // overlapping.
    draw_label_line(font_buffer, font, at.x + 16, at.y - font.char_h - 16, "HULL", ship.hull, ship.max_hull);
    draw_label_line(font_buffer, font, at.x + 16, at.y - 16, "SHLD", ship.shield, ship.max_shield);
}

void draw_bullet(const Bullet& bullet, SpriteBuffer& bullets, FixedPos camera)
{
    // Full brightness down to 8 ticks left (8 * 32 = 256, capped at 255), then 224 at 7 and 32 at
    // 1.
    std::uint8_t v = fade(bullet.life, 32);
    add_centred(bullets, screen_pos(bullet.pos, camera), bullet_bolt, {v, v, v, v}, bullet.heading);
}

const TexelRect& fragment_picture(std::uint32_t kind)
{
    return debris_sprites[kind];
}

void draw_fragment(const Debris& fragment, SpriteBuffer& ships, FixedPos camera)
{
    // Fades over a longer stretch than a bullet: 128 ticks left still give 255, 127 give 254.
    std::uint8_t g = fade(fragment.life, 2);
    add_centred(ships, screen_pos(fragment.pos, camera), fragment_picture(fragment.kind), {g, g, g, g},
                fragment.heading);
}

// Only appends, so draw_frame clears the buffers first. The order here settles overlaps within one
// buffer; between buffers draw_frame's order decides, which puts bullets over the player's ship
// and labels over both.
void draw_world(const GameState& world, RenderState& render)
{
    for (const Ship& ship : world.ships)
        draw_ship(ship, render.ship_sprites, render.font_sprites, game_font, world.camera);
    for (const Debris& fragment : world.debris) draw_fragment(fragment, render.ship_sprites, world.camera);
    for (const Bullet& bullet : world.bullets) draw_bullet(bullet, render.bullet_sprites, world.camera);
    draw_player(world.player, render.ship_sprites, world.camera);
}

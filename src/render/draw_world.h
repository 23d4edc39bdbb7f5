// The world's entities as sprites: the ships with their labels, the debris, bullets, the player.
#pragma once

#include "render/sprite_buffer.h"
#include "render/sprite_sheet.h"
#include "sim/entities.h"

struct GameState;

// Each entity's quads, centred on its screen position for the camera and
// turned to its heading.
void draw_player(const PlayerShip& player, SpriteBuffer& ships, FixedPos camera);
// The body, the lights that blink, the shield flash while it shows, and the
// two label lines (hull and shield) above and right of the ship.
void draw_ship(const Ship& ship, SpriteBuffer& ships, SpriteBuffer& font_buffer, const FontInfo& font,
               FixedPos camera);
void draw_bullet(const Bullet& bullet, SpriteBuffer& bullets, FixedPos camera);
void draw_fragment(const Debris& fragment, SpriteBuffer& ships, FixedPos camera);

// The picture of a kind of fragment in ships.png.
const TexelRect& fragment_picture(std::uint32_t kind);

// Appends the whole world, back to front: the enemy ships with their labels,
// the debris, the bullets, then the player's ship.
void draw_world(const GameState& world, RenderState& render);

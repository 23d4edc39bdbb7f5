// The world's set-up and the fixed order of one tick.
#include "sim/world.h"

void init_world(GameState& world)
{
    world = GameState{};
    world.player.pos = player_start;
    world.player.heading = {1.0f, 0.0f};

    // A field of 1920 x 1440 pixels centred on the player's start; y is
    // drawn before x.
    world.ships.resize(24);
    for (Ship& ship : world.ships) {
        ship.init(world.rng);
        auto y = static_cast<std::int32_t>(random_int(world.rng, 1440)) - 480;
        auto x = static_cast<std::int32_t>(random_int(world.rng, 1920)) - 640;
        ship.pos = {x * 256, y * 256};
    }
}

void GameState::tick(InputBits input)
{
    player.update(input, bullets);
    for (Bullet& bullet : bullets) bullet.update();
    for (Ship& ship : ships) ship.update();
    resolve_bullets(bullets, ships);
    remove_dead_ships(ships, debris, rng);
    for (Debris& fragment : debris) fragment.update();
    remove_spent_debris(debris);
    camera = player.pos;
}

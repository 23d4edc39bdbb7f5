// The simulated world: its record, its set-up and the order of one tick.
#pragma once

#include <vector>

#include "sim/entities.h"
#include "sim/geometry.h"
#include "sim/random.h"

// The player starts at the centre of the first screen.
constexpr FixedPos player_start{screen_centre_x * units_per_pixel, screen_centre_y * units_per_pixel};

// The whole simulated world. Created once, never copied by the game.
struct GameState {
    Mt19937 rng{5489u};
    FixedPos camera = player_start;
    PlayerShip player;
    std::vector<Ship> ships;
    std::vector<Bullet> bullets;
    std::vector<Debris> debris;

    // One tick of 1/60 s with the given controls held.
    void tick(InputBits input);
    bool operator==(const GameState&) const = default;
};

void init_world(GameState& world);


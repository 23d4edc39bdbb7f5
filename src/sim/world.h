// The simulated world: its record, its set-up and the order of one tick.
#pragma once

// Errors: the simulation has none to report. A tick cannot fail; a broken
// invariant is a CHECK (base/check.h) and stops the program.

#include <vector>

#include "sim/entities.h"
#include "sim/geometry.h"
#include "sim/random.h"

// The player starts at the centre of the first screen.
constexpr FixedPos player_start{screen_centre_x * units_per_pixel, screen_centre_y * units_per_pixel};

// The seed of the world's engine: every game starts from it.
constexpr std::uint32_t world_seed = 1235u;

// The whole simulated world. Created once, never copied by the game.
struct GameState {
    Mt19937 rng{world_seed};
    FixedPos camera = player_start;
    PlayerShip player;
    std::vector<Ship> ships;
    std::vector<Bullet> bullets;
    std::vector<Debris> debris;

    // One tick of 1/60 s with the given controls held.
    void tick(InputBits input);
    bool operator==(const GameState&) const = default;
};

// Makes the world the start of a game, whatever it held: the engine freshly
// seeded, the player at rest at player_start, the 24 enemy ships placed.
void init_world(GameState& world);


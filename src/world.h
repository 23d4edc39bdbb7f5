#pragma once

#include <vector>

#include "entities.h"
#include "geometry.h"
#include "random.h"

// Frame times of the last 60 displayed frames, in seconds.
struct FrameStats {
    double min_time = 0.0;
    double avg_time = 0.0;
    double max_time = 0.0;
    double fps = 0.0;
    bool operator==(const FrameStats&) const = default;
};

// The whole simulated world. Created once, never copied by the game.
struct GameState {
    Mt19937 rng{5489u};
    FixedPos camera{81920, 61440};
    FrameStats stats;
    PlayerShip player;
    std::vector<Ship> ships;
    std::vector<Bullet> bullets;
    std::vector<Debris> debris;

    // One tick with the keys as the window sees them now.
    void update();
    // One tick with the given controls.
    void tick(InputBits input);
    bool operator==(const GameState&) const = default;
};

void init_world(GameState& world);

// The five controls as currently held.
InputBits read_input();

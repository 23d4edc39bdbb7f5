// Small helpers of the tests that set up entities and worlds: the rules' and the drawing's.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "sim/world.h"

inline bool same_bits(Vec2 a, Vec2 b)
{
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y);
}

// Pixels to 1/256 pixel units, to the nearest unit.
inline std::int32_t units(double pixels)
{
    return static_cast<std::int32_t>(std::lround(pixels * 256.0));
}

inline FixedPos offset(FixedPos p, std::int32_t dx, std::int32_t dy)
{
    return {p.x + dx, p.y + dy};
}

// A spin that turns nothing.
constexpr Vec2 no_spin{1.0f, 0.0f};

// The player's ship as init_world leaves it: at the start, facing (1, 0).
inline PlayerShip player_at_start()
{
    PlayerShip player;
    player.pos = player_start;
    player.heading = {1.0f, 0.0f};
    return player;
}

// A ship set up by init at `pos`, facing (1, 0) and not turning.
inline Ship ship_at(FixedPos pos, std::int32_t shield = 20, std::int32_t hull = 10)
{
    Ship ship;
    Mt19937 rng(7u);
    ship.init(rng);
    ship.pos = pos;
    ship.heading = {1.0f, 0.0f};
    ship.spin = {1.0f, 0.0f};
    ship.shield = shield;
    ship.hull = hull;
    return ship;
}

// A bullet that stays put, so the test decides where it is tested.
inline Bullet bullet_at(FixedPos pos, Vec2 heading = {1.0f, 0.0f})
{
    return {pos, {0.0f, 0.0f}, heading, 300};
}

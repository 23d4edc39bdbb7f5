// The player's ship, the enemy ships, bullets and their hits, and debris: records and ticks.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/geometry.h"
#include "sim/input.h"
#include "sim/random.h"
#include "sim/trig.h"

struct Bullet;
struct Debris;

// The angles, in radians, of every cosine and sine the game takes: the
// player's turn step and three scalings of a uniform draw u in [0, 1].
// 6.2831855 is the float nearest 2 pi.
constexpr float player_turn_angle = 0.05235988f;  // 3 degrees a tick: the float nearest pi/60
// A ship's or fragment's heading, a fragment's direction of flight.
constexpr float full_turn_angle(float u) { return u * 6.2831855f; }
// About +-1.08 degrees a tick: 0.018849557 is the float of pi * 0.006.
constexpr float ship_spin_angle(float u) { return u * 0.037699115f - 0.018849557f; }
// Up to pi/10 a tick either way.
constexpr float debris_spin_angle(float u) { return u * 0.62831855f - 0.31415927f; }

// (cos a, sin a), each correctly rounded, the same on every platform.
constexpr Vec2 unit_from_angle(float a) { return {cosine(a), sine(a)}; }

struct PlayerShip {
    static constexpr std::uint32_t anim_thrust = 1;
    static constexpr std::uint32_t anim_brake = 8;

    FixedPos pos;
    Vec2 vel;
    Vec2 heading;
    Vec2 spin{1.0f, 0.0f};
    std::int32_t fire_cooldown = 0;
    std::uint32_t anim_flags = 0;

    void update(InputBits input, std::vector<Bullet>& bullets);
    bool operator==(const PlayerShip&) const = default;
};

struct Ship {
    static constexpr std::uint32_t blink_first = 1;
    static constexpr std::uint32_t blink_second = 2;
    // A hit on the shield lights it for this many ticks: flash_timer holds
    // exactly this at the end of a tick in which the shield took a hit.
    static constexpr std::int32_t flash_ticks = 2;

    FixedPos pos;
    Vec2 vel;
    Vec2 heading;
    Vec2 spin{1.0f, 0.0f};
    std::int32_t hull = 0;
    std::int32_t max_hull = 0;
    std::int32_t shield = 0;
    std::int32_t max_shield = 0;
    std::int32_t regen_timer = 0;
    std::int32_t blink_phase = 0;
    std::int32_t flash_timer = 0;
    Vec2 flash_dir;
    std::uint32_t blink_flags = 0;

    void init(Mt19937& rng);
    void update();
    // (ox, oy): offset in pixels from the ship's centre to the bullet.
    void take_hit(float ox, float oy);
    void spawn_debris(std::vector<Debris>& debris, Mt19937& rng) const;
    bool operator==(const Ship&) const = default;
};

struct Bullet {
    FixedPos pos;
    Vec2 vel;
    Vec2 heading;
    std::int32_t life = 0;

    void update();
    bool operator==(const Bullet&) const = default;
};

// A wreck bursts into fragments of debris_kinds kinds, each a shape of its own.
constexpr std::uint32_t debris_kinds = 4;

struct Debris {
    FixedPos pos;
    Vec2 vel;
    Vec2 heading;
    Vec2 spin{1.0f, 0.0f};
    std::uint32_t kind = 0;  // below debris_kinds
    std::int32_t life = 0;

    void update();
    bool operator==(const Debris&) const = default;
};

// True when the bullet's 13 x 3 box touches the ship's circle (radius 16
// with shield, 8 without).
bool bullet_hits_ship(const Bullet& bullet, const Ship& ship);

// Drops expired bullets and bullets that hit, applying each hit to the first
// ship touched, in one stable pass.
void resolve_bullets(std::vector<Bullet>& bullets, std::vector<Ship>& ships);

// Drops ships without hull, each bursting into debris in list order.
void remove_dead_ships(std::vector<Ship>& ships, std::vector<Debris>& debris, Mt19937& rng);

// Drops fragments whose life has run out.
void remove_spent_debris(std::vector<Debris>& debris);

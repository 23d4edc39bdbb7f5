// The rules of the player's ship, the enemy ships, bullets, hits and debris.
#include "sim/entities.h"

#include <cmath>

#include "sim/compact.h"

namespace {

// Player. The turn is worked out by the compiler, so no static
// initialisation order is involved.
constexpr Vec2 player_turn = unit_from_angle(player_turn_angle);
constexpr float thrust_per_tick = 0.05f;
constexpr float brake_factor = 0.96f;
constexpr float bullet_speed = 4.0f;
// The cooldown also drops in the tick that fires, so holding fire shoots on ticks 0, 5, 10 and so
// on.
constexpr std::int32_t fire_interval = 5;
constexpr std::int32_t bullet_life = 600;

// Enemy ships.
constexpr std::int32_t ship_hull = 10;
constexpr std::int32_t ship_shield = 20;
constexpr std::int32_t blink_cycle = 180;
constexpr std::int32_t regen_delay = 120;
constexpr std::int32_t regen_interval = 10;

// Debris.
constexpr std::int32_t debris_life = 240;

// Offset in pixels from the bullet to the ship's centre.
Vec2 bullet_to_ship(const Bullet& bullet, const Ship& ship)
{
    // The wrapped difference keeps two positions on either side of the 32-bit seam close together.
    return {pixels_between(bullet.pos.x, ship.pos.x), pixels_between(bullet.pos.y, ship.pos.y)};
}

} // namespace

// Thrust, the shot and the move all use the heading from before this tick's turn, and a bullet
// starts where the ship stood before moving.
void PlayerShip::update(InputBits input, std::vector<Bullet>& bullets)
{
    anim_flags = 0;

    bool left = (input & input_left) != 0;
    bool right = (input & input_right) != 0;
    if (left && !right)
        spin = {player_turn.x, -player_turn.y};
    else if (right && !left)
        spin = player_turn;
    else
        spin = {1.0f, 0.0f};

    if (input & input_up) {
        vel = {vel.x + heading.x * thrust_per_tick, vel.y + heading.y * thrust_per_tick};
        anim_flags |= anim_thrust;
    } else if (input & input_down) {
        vel = {vel.x * brake_factor, vel.y * brake_factor};
        anim_flags |= anim_brake;
    }

    if ((input & input_fire) && fire_cooldown == 0) {
        Vec2 bullet_vel{vel.x + heading.x * bullet_speed, vel.y + heading.y * bullet_speed};
        bullets.push_back({pos, bullet_vel, heading, bullet_life});
        fire_cooldown = fire_interval;
    }
    if (fire_cooldown > 0) --fire_cooldown;

    pos = move_step(pos, vel);
    heading = turn(heading, spin);
}

// The order of the draws (heading, spin, blink phase) is part of the result: swapping them gives
// another ship from the same engine state.
void Ship::init(Mt19937& rng)
{
    hull = max_hull = ship_hull;
    shield = max_shield = ship_shield;
    regen_timer = -1;
    heading = unit_from_angle(full_turn_angle(random_float(rng)));
    spin = unit_from_angle(ship_spin_angle(random_float(rng)));
    blink_phase = static_cast<std::int32_t>(random_int(rng, blink_cycle));
    flash_timer = 0;
}

void Ship::update()
{
    blink_flags = 0;
    // Two blinks of three ticks in a 180-tick cycle, tested before the phase advances, so a ship
    // starting at phase 0 lights up on its first update.
    if (blink_phase >= 0 && blink_phase <= 2) blink_flags |= blink_first;
    if (blink_phase >= 15 && blink_phase <= 17) blink_flags |= blink_second;
    blink_phase = blink_phase + 1 == blink_cycle ? 0 : blink_phase + 1;

    if (flash_timer > 0) --flash_timer;

    // The timer runs while the shield is short: the first point returns 120 updates after the last
    // hit, further ones 10 apart.
    if (shield < max_shield) {
        --regen_timer;
        if (regen_timer == 0) {
            ++shield;
            regen_timer = regen_interval;
        }
    }

    pos = move_step(pos, vel);
    heading = turn(heading, spin);
}

// Takes one point, from the shield if there is any. A shield of 1 drops to 0 and spares the hull;
// a shield of 0 goes to -1, which is carried into the hull (10 becomes 9) and reset.
void Ship::take_hit(float ox, float oy)
{
    regen_timer = regen_delay;
    if (shield > 0) {
        flash_timer = flash_ticks;
        float length_squared = ox * ox + oy * oy;
        // A bullet right on the centre has no direction: flash along +x.
        if (length_squared > 0.0f) {
            float inv_length = 1.0f / std::sqrt(length_squared);
            flash_dir = {ox * inv_length, oy * inv_length};
        } else {
            flash_dir = {1.0f, 0.0f};
        }
    }
    --shield;
    if (shield < 0) {
        hull = hull + shield < 0 ? 0 : hull + shield;
        shield = 0;
    }
}

void Ship::spawn_debris(std::vector<Debris>& debris, Mt19937& rng) const
{
    // Gives 8 to 32 fragments.
    std::uint32_t count = 8 + random_int(rng, 25);
    for (std::uint32_t i = 0; i < count; ++i) {
        Debris fragment;
        // Between 0.25 and 1.5 pixels a tick; the ship's own velocity is not added.
        float speed = random_float(rng) * 1.25f + 0.25f;
        Vec2 direction = unit_from_angle(full_turn_angle(random_float(rng)));
        fragment.vel = {direction.x * speed, direction.y * speed};
        fragment.heading = unit_from_angle(full_turn_angle(random_float(rng)));
        fragment.spin = unit_from_angle(debris_spin_angle(random_float(rng)));
        fragment.kind = random_int(rng, debris_kinds);
        fragment.pos = pos;
        fragment.life = debris_life;
        debris.push_back(fragment);
    }
}

void Bullet::update()
{
    --life;
    pos = move_step(pos, vel);
}

bool bullet_hits_ship(const Bullet& bullet, const Ship& ship)
{
    Vec2 d = bullet_to_ship(bullet, ship);
    float r = ship.shield > 0 ? 16.0f : 8.0f;
    float c = bullet.heading.x;
    float s = bullet.heading.y;
    // Turns the offset into the bullet's frame, where its box lies along the axes with half sides
    // 6.5 and 1.5.
    float lx = c * d.x + s * d.y;
    float ly = -s * d.x + c * d.y;
    float qx = std::fabs(lx) - 6.5f;
    float qy = std::fabs(ly) - 1.5f;
    if (qx > r || qy > r) return false;
    if (qx <= 0.0f || qy <= 0.0f) return true;
    // Beyond a corner the distance decides: with a shield, lx = 20 and ly = 10 give 13.5 and 8.5,
    // and 254.5 <= 256 is a hit.
    return qx * qx + qy * qy <= r * r;
}

// Hits take effect during the pass: once a bullet empties a shield, later ones meet the radius of
// 8. A ship at hull 0 still stops bullets until remove_dead_ships runs.
void resolve_bullets(std::vector<Bullet>& bullets, std::vector<Ship>& ships)
{
    compact_in_place(bullets, [&ships](const Bullet& bullet) {
        // Tested before the hits, so a bullet whose life has just run out does no damage.
        if (bullet.life == 0) return true;
        for (Ship& ship : ships) {
            if (bullet_hits_ship(bullet, ship)) {
                Vec2 d = bullet_to_ship(bullet, ship);
                // Negated because take_hit wants the offset from ship to bullet.
                ship.take_hit(-d.x, -d.y);
                return true;
            }
        }
        return false;
    });
}

void remove_dead_ships(std::vector<Ship>& ships, std::vector<Debris>& debris, Mt19937& rng)
{
    compact_in_place(ships, [&](const Ship& ship) {
        if (ship.hull > 0) return false;
        // Runs once per dead ship in list order, which fixes the sequence of draws, and before a
        // survivor is moved over the wreck.
        ship.spawn_debris(debris, rng);
        return true;
    });
}

void Debris::update()
{
    --life;
    pos = move_step(pos, vel);
    heading = turn(heading, spin);
}

void remove_spent_debris(std::vector<Debris>& debris)
{
    // The test is for exactly 0, so this must run between the update that reaches 0 and the next
    // one.
    compact_in_place(debris, [](const Debris& fragment) { return fragment.life == 0; });
}

// A deterministic stand-in player for long runs.
#pragma once

#include <cmath>
#include <cstdint>

#include "sim/world.h"

// A deterministic stand-in for the player for long runs: it flies to the
// nearest enemy ship, stops near it, turns onto it and fires, with seeded
// random key chords mixed in. Once every ship is gone it thrusts on and
// fires, and the ever faster flight carries the positions across the 32-bit edge.
struct Pilot {
    Mt19937 keys;

    explicit Pilot(std::uint32_t seed) : keys(seed) {}

    InputBits next(const GameState& world)
    {
        InputBits input = steer(world);
        std::uint32_t roll = random_int(keys, 16);
        if (roll == 0) input = random_int(keys, 32);
        if (roll == 1) input &= ~input_fire;
        return input;
    }

private:
    static Vec2 to_pixels(FixedPos from, FixedPos to)
    {
        return {static_cast<float>(wrap_sub(to.x, from.x)) / 256.0f,
                static_cast<float>(wrap_sub(to.y, from.y)) / 256.0f};
    }

    // Right turns the heading toward positive angles (y points down).
    static InputBits turn_toward(Vec2 heading, Vec2 target)
    {
        float cross = heading.x * target.y - heading.y * target.x;
        float dot = heading.x * target.x + heading.y * target.y;
        float length = std::hypot(target.x, target.y);
        if (dot > 0.0f && std::fabs(cross) < 0.03f * length) return 0;
        return cross >= 0.0f ? input_right : input_left;
    }

    static InputBits steer(const GameState& world)
    {
        const PlayerShip& player = world.player;
        if (world.ships.empty()) return input_fire | input_up;

        Vec2 to_target{};
        float nearest = INFINITY;
        for (const Ship& ship : world.ships) {
            Vec2 d = to_pixels(player.pos, ship.pos);
            float distance = std::hypot(d.x, d.y);
            if (distance < nearest) {
                nearest = distance;
                to_target = d;
            }
        }

        float speed = std::hypot(player.vel.x, player.vel.y);
        if (nearest < 120.0f)
            return input_fire | turn_toward(player.heading, to_target) | (speed > 0.3f ? input_down : 0);

        // Cruise toward the target at 2 px a tick: point the thrust at the
        // velocity error, and aim at the target once the error is small.
        float scale = 2.0f / nearest;
        Vec2 error{to_target.x * scale - player.vel.x, to_target.y * scale - player.vel.y};
        float error_length = std::hypot(error.x, error.y);
        if (error_length < 0.3f) return input_fire | turn_toward(player.heading, to_target);
        InputBits input = input_fire | turn_toward(player.heading, error);
        float along = (player.heading.x * error.x + player.heading.y * error.y) / error_length;
        if (along > 0.95f) input |= input_up;
        else if (speed > 2.5f) input |= input_down;
        return input;
    }
};

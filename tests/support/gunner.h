// A player who stays put and shoots at chosen ships, for the sound test's short recording.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "sim/world.h"

// Turns on the spot toward one ship of the world's start after another and
// fires a number of shots at each, one every `interval` ticks; after the
// last, waits, thrusts for a while, then holds nothing. Every sound of the
// game in a few seconds, each hit beside the player and apart from the shots
// in time: shield hits to the right, then shield and hull hits and a burst
// to the left, then the engine.
struct Gunner {
    struct Target {
        int ship;  // index in the world's start
        int shots;
    };
    std::vector<Target> targets;
    int interval = 13;
    int wait_ticks = 0;
    int thrust_ticks = 0;
    std::vector<FixedPos> places; // the ships' places at the start
    std::size_t next = 0;
    int fired = 0;
    int since_shot = 1 << 20;

    Gunner(const GameState& start, std::vector<Target> aims, int wait, int thrust)
        : targets(std::move(aims)), wait_ticks(wait), thrust_ticks(thrust)
    {
        for (const Ship& ship : start.ships) places.push_back(ship.pos);
    }

    // The sound test's: four shots at ship 23 (below and to the right, off the
    // screen), then 30 at ship 20 (up and to the left), which bursts, its
    // hits landing 3 to 5 ticks after a shot; two seconds later, a third of a
    // second of thrust.
    static Gunner sound_test(const GameState& start) { return Gunner(start, {{23, 4}, {20, 30}}, 120, 20); }

    InputBits next_input(const GameState& world)
    {
        ++since_shot;
        if (next == targets.size()) {
            if (wait_ticks > 0) {
                --wait_ticks;
                return 0;
            }
            return thrust_ticks-- > 0 ? input_up : 0;
        }
        const Target& target = targets[next];
        const PlayerShip& player = world.player;
        float dx = static_cast<float>(wrap_sub(places[target.ship].x, player.pos.x)) / 256.0f;
        float dy = static_cast<float>(wrap_sub(places[target.ship].y, player.pos.y)) / 256.0f;
        float cross = player.heading.x * dy - player.heading.y * dx;
        float dot = player.heading.x * dx + player.heading.y * dy;
        // Aimed within half a turn step (1.5 degrees), which the shield's
        // radius of 16 pixels covers from 600 pixels: fire once the gun is ready.
        if (dot > 0.0f && std::fabs(cross) < 0.027f * std::hypot(dx, dy)) {
            if (player.fire_cooldown != 0 || since_shot < interval) return 0;
            since_shot = 0;
            if (++fired == target.shots) {
                ++next;
                fired = 0;
            }
            return input_fire;
        }
        return cross >= 0.0f ? input_right : input_left;
    }
};

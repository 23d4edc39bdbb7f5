// A player who stays put and shoots at chosen ships, for the sound test's short recording.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "sim/world.h"

// Turns on the spot toward one ship of the world's start after another and
// fires a number of shots at each, as fast as the gun allows but not before
// a given tick; then thrusts for a while from a given tick, and holds nothing
// otherwise.
struct Gunner {
    struct Target {
        int ship; // index in the world's start
        int shots;
        int not_before; // the first tick it may fire at it
    };
    std::vector<Target> targets;
    int thrust_from = 0;
    int thrust_ticks = 0;
    std::vector<FixedPos> places; // the ships' places at the start
    std::size_t next = 0;
    int fired = 0;
    int tick = 0;

    Gunner(const GameState& start, std::vector<Target> aims, int thrust_start, int thrust_length)
        : targets(std::move(aims)), thrust_from(thrust_start), thrust_ticks(thrust_length)
    {
        for (const Ship& ship : start.ships) places.push_back(ship.pos);
    }

    // The sound test's: every sound of the game in a few seconds, each apart
    // from the others. Nothing is heard for two and a half seconds, while the
    // sound device opens. Then four shots at ship 17, off the screen to the
    // right, whose shield hits land after the last of them; then, once they
    // have, 30 shots at ship 20, up and to the left, in three volleys, each
    // fired before its first bullet lands (13 shots take 60 ticks, a bullet
    // 68), and each after the last hit of the one before: 20 shield hits, 10
    // hull hits and the burst. A second after it, a third of a second of thrust.
    static Gunner sound_test(const GameState& start)
    {
        return Gunner(start, {{17, 4, 150}, {20, 13, 320}, {20, 13, 460}, {20, 4, 600}}, 740, 20);
    }

    InputBits next_input(const GameState& world)
    {
        int now = tick++;
        if (next == targets.size()) return now >= thrust_from && now < thrust_from + thrust_ticks ? input_up : 0;
        const Target& target = targets[next];
        const PlayerShip& player = world.player;
        float dx = static_cast<float>(wrap_sub(places[target.ship].x, player.pos.x)) / 256.0f;
        float dy = static_cast<float>(wrap_sub(places[target.ship].y, player.pos.y)) / 256.0f;
        float cross = player.heading.x * dy - player.heading.y * dx;
        float dot = player.heading.x * dx + player.heading.y * dy;
        // Aimed within half a turn step (1.5 degrees), which the shield's
        // radius of 16 pixels covers from 600 pixels: fire once the gun is ready.
        if (dot > 0.0f && std::fabs(cross) < 0.027f * std::hypot(dx, dy)) {
            if (player.fire_cooldown != 0 || now < target.not_before) return 0;
            if (++fired == target.shots) {
                ++next;
                fired = 0;
            }
            return input_fire;
        }
        return cross >= 0.0f ? input_right : input_left;
    }
};

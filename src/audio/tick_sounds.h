// What the world let be heard in a tick, read from its states before and after the tick.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "audio/sound_synth.h"
#include "sim/geometry.h"

struct GameState;

// Where a sound is heard: its direction from the player, -1 (all left) to 1
// (all right), and its loudness, 0 to 1.
struct SoundPlace {
    float pan = 0.0f;
    float gain = 1.0f;

    bool operator==(const SoundPlace&) const = default;
};

// Sounds on the screen are heard in full, panned by their screen x
// relative to the player at the centre; beyond the screen's edge they fade
// with the distance past it, and from this far past it on they are silent.
constexpr float silent_past_edge = 640.0f;

// The place of a sound at world position `at`, heard by a player at `player`.
SoundPlace place_sound(FixedPos at, FixedPos player);

struct SoundEvent {
    SoundKind kind = SoundKind::shot;
    SoundPlace place;

    bool operator==(const SoundEvent&) const = default;
};

// The sounds of one frame's ticks, to be started together after them; a
// fixed number, so that a frame never allocates. When more come, the
// quietest give way.
struct FrameSounds {
    static constexpr int capacity = 64;
    std::array<SoundEvent, capacity> events{};
    int count = 0;
    bool thrust = false; // the player thrusts in the frame's last tick

    void clear();
    void add(SoundEvent event);
};

// Reads a tick's sounds from what the tick changed: a shot when the
// player's fire cooldown was restarted, a shield hit when a ship's shield
// flash was lit anew, a hull hit when a ship lost hull, a burst where a
// ship was removed; the thrust as the player's flag shows it. The enemy
// ships never move and are only ever removed, so a ship after the tick is
// the next one before it at the same place. Silent events are left out.
struct TickListener {
    struct ShipBefore {
        FixedPos pos;
        std::int32_t hull = 0;
    };
    std::int32_t fire_cooldown = 0;
    std::vector<ShipBefore> ships;

    // Room for every ship of the world, so that before() never allocates.
    void reserve_for(const GameState& world);
    void before(const GameState& world);
    void after(const GameState& world, FrameSounds& sounds) const;
};

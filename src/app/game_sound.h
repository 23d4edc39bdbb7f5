// The game's sound: each tick listened to, the frame's sounds played after its ticks, M to mute.
#pragma once

#include "audio/sound_player.h"
#include "audio/tick_sounds.h"

struct GameState;

// What one run keeps for its sound. Opened after the window, released before
// it closes; without a device the game goes on silent, having said once why.
struct GameSound {
    SoundPlayer player;
    TickListener listener;
    FrameSounds frame;
    bool mute_key_down = false;
    bool failure_told = false;

    // Makes the sounds and starts opening the device, muted or not.
    void start(const GameState& world, bool muted);
    void before_tick(const GameState& world) { listener.before(world); }
    void after_tick(const GameState& world) { listener.after(world, frame); }
    // After the frame's ticks: M pressed since the last frame turns the sound
    // off or on (a key of the player, not of the world: never recorded),
    // then the frame's sounds start.
    void play_frame();
};

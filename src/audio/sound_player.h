// The sounds played: the device, the waves in OpenAL buffers, a fixed pool of voices, the engine's hum.
#pragma once

// Errors: nothing about sound stops the game. A device that cannot be
// opened, or is lost while it plays, leaves the player silent with the
// reason kept in `failure` (lower case, no full stop), which the
// application says once; every later call does nothing.

#include <array>
#include <cstdint>
#include <string>

#include "audio/audio_device.h"
#include "audio/sound_synth.h"
#include "audio/tick_sounds.h"

// The loudest the mix may be, of full scale: about -1.9 dBFS, so that
// what the device's own resampling adds stays below -1 dBFS.
constexpr float mix_peak_limit = 0.8f;

struct SoundPlayer {
    // The voices that may sound at once; the engine's hum has its own.
    static constexpr int voice_count = 16;

    struct Voice {
        unsigned source = 0;
        SoundKind kind = SoundKind::shot;
        float gain = 0.0f;
        std::uint64_t started = 0; // the count of voices started before it
        bool playing = false;
        int offset = 0; // its sample, as of the last frame
    };

    SoundWaves waves;
    DeviceOpener opener;
    OpenedDevice device;
    bool ready = false; // the device is open and the waves are in its buffers
    // The device has begun to play: the hum's source, started with the
    // device, has moved. Sounds started before would all be heard at once
    // when it begins.
    bool playing = false;
    bool muted = false;
    std::array<unsigned, sound_kind_count> buffers{};
    std::array<Voice, voice_count> voices{};
    unsigned engine_source = 0;
    float engine_gain = 0.0f;
    std::uint64_t voices_started = 0;
    float listener_gain = 1.0f;
    std::string failure;

    SoundPlayer() = default;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    ~SoundPlayer() { release(); }

    // Makes the waves and starts opening the default device, off the
    // game's path: the sounds of the frames before it is open and playing
    // are not heard.
    void start(bool start_muted);
    // Makes the waves and plays on the given device and context (a loopback
    // device, say), which the player then owns.
    void start_on(OpenedDevice opened, bool start_muted);
    void set_muted(bool now_muted);
    // Once a frame, after its ticks: starts the frame's sounds, each on a
    // free voice, or else on the quietest voice (the oldest of equals)
    // when the new sound is louder than what that one still has to play,
    // the player's shots before all others;
    // the hum follows the thrust. The whole mix is then turned down, where
    // it must be, to stay within mix_peak_limit.
    void play(const FrameSounds& sounds);
    // Every voice, buffer, the context and the device; before the window closes.
    void release();

private:
    void take_device(OpenedDevice opened);
    void follow_voices();
    void start_voice(const SoundEvent& event);
    float voice_level(const Voice& voice) const;
    float voice_rank(const Voice& voice) const;
    void lose_device(const char* why);
};

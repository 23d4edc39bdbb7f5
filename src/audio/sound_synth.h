// The game's sounds, made by its own code at start-up: the same samples on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// What the game plays: one mono wave each.
enum class SoundKind : std::uint8_t { shot, shield_hit, hull_hit, burst, engine };
constexpr int sound_kind_count = 5;

// Every wave is mono 16-bit at this rate: mono, so that the player can place it.
constexpr int sound_rate = 22050;

// The loudest sample of a wave from one block of this many samples on: what
// a voice that is this far in can still add to the mix.
constexpr int peak_block = 256;

struct SoundWave {
    std::vector<std::int16_t> samples;
    bool loops = false;
    // peak_after[b]: the largest |sample| / 32767 from sample b * peak_block to the end.
    std::vector<float> peak_after;

    // At most 1: what the wave from `sample` on can add to one channel, at gain 1.
    float peak_from(int sample) const;
};

using SoundWaves = std::array<SoundWave, sound_kind_count>;

// The five waves, from sines of the game's trigonometry (sim/trig.h) and
// noise of its random engine (sim/random.h), in float arithmetic alone: no
// maths library, no library distribution, so that every build makes the same bytes.
SoundWaves synthesize_sounds();

inline const SoundWave& wave_of(const SoundWaves& waves, SoundKind kind)
{
    return waves[static_cast<int>(kind)];
}

// The five waves: tones from a sine table, noise from the game's engine, envelopes by multiplication.
#include "audio/sound_synth.h"

#include <algorithm>
#include <utility>

#include "sim/geometry.h"
#include "sim/random.h"
#include "sim/trig.h"

namespace {

// One turn of a sine in table_size steps, from the game's correctly rounded sine.
constexpr int table_size = 4096;

struct SineTable {
    std::array<float, table_size> values{};

    SineTable()
    {
        constexpr float step = 6.2831855f / table_size;  // the float nearest 2 pi, over the steps
        for (int i = 0; i < table_size; ++i) values[i] = sine(static_cast<float>(i) * step);
    }
    // The sine at a phase of 2^32 to the turn, to the nearest step below.
    float at(std::uint32_t phase) const { return values[phase >> 20]; }
};

// A tone whose frequency may glide: a 32-bit phase that wraps once a turn.
struct Tone {
    float hz;
    float glide = 1.0f; // the frequency's factor from one sample to the next
    std::uint32_t phase = 0;

    std::uint32_t next()
    {
        std::uint32_t now = phase;
        constexpr float phase_per_hz = 4294967296.0f / sound_rate;
        phase += static_cast<std::uint32_t>(trunc_to_i32(hz * phase_per_hz));
        hz *= glide;
        return now;
    }
};

// Noise in [-1, 1] from an engine seeded for one sound.
struct Noise {
    Mt19937 rng;

    explicit Noise(std::uint32_t seed) : rng(seed) {}
    float next() { return random_float(rng) * 2.0f - 1.0f; }
};

// A one-pole low-pass: y follows x by the fraction `follow` each sample.
struct LowPass {
    float follow;
    float y = 0.0f;

    float next(float x) { return y += follow * (x - y); }
};

// A linear rise over `attack` samples, then a fall by the factor `decay`
// each sample, and a linear fade to zero over the last `fade` samples, so
// that every wave starts sharply and ends at rest.
struct Envelope {
    int length;
    int attack;
    float decay;
    int fade = 64;
    float level = 1.0f;

    float at(int i)
    {
        float gain = level;
        if (i >= attack) level *= decay;
        if (i < attack) gain *= static_cast<float>(i + 1) / static_cast<float>(attack);
        int left = length - i;
        if (left < fade) gain *= static_cast<float>(left - 1) / static_cast<float>(fade);
        return gain;
    }
};

constexpr int samples_of(float seconds)
{
    return static_cast<int>(seconds * sound_rate);
}

// Scales the wave so that its loudest sample is `peak` of full scale, and
// rounds it to 16 bits, to the nearest step.
std::vector<std::int16_t> to_samples(std::vector<float>& wave, float peak)
{
    float loudest = 0.0f;
    for (float v : wave) loudest = std::max(loudest, v < 0.0f ? -v : v);
    float scale = loudest > 0.0f ? peak * 32767.0f / loudest : 0.0f;
    std::vector<std::int16_t> samples(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i) {
        float v = wave[i] * scale;
        samples[i] = static_cast<std::int16_t>(trunc_to_i32(v < 0.0f ? v - 0.5f : v + 0.5f));
    }
    return samples;
}

SoundWave make_wave(std::vector<float> wave, float peak, bool loops = false)
{
    SoundWave made;
    made.samples = to_samples(wave, peak);
    made.loops = loops;
    int blocks = (static_cast<int>(made.samples.size()) + peak_block - 1) / peak_block;
    made.peak_after.assign(blocks + 1, 0.0f);
    for (int b = blocks - 1; b >= 0; --b) {
        int loudest = 0;
        int end = std::min<int>((b + 1) * peak_block, static_cast<int>(made.samples.size()));
        for (int i = b * peak_block; i < end; ++i) loudest = std::max(loudest, made.samples[i] < 0 ? -made.samples[i] : +made.samples[i]);
        made.peak_after[b] = std::max(made.peak_after[b + 1], static_cast<float>(loudest) / 32767.0f);
    }
    return made;
}

// The envelope's samples, each the next of `sample()` shaped by it.
template <class Sample>
std::vector<float> shaped(Envelope envelope, Sample&& sample)
{
    std::vector<float> wave(envelope.length);
    for (int i = 0; i < envelope.length; ++i) wave[i] = sample() * envelope.at(i);
    return wave;
}

// A laser's chirp: a tone with its octave, gliding from 1500 Hz down to
// about 450 Hz in 75 ms.
SoundWave shot(const SineTable& sines)
{
    Tone tone{1500.0f, 0.99927f};
    return make_wave(shaped({samples_of(0.075f), samples_of(0.001f), 0.9982f}, [&] {
                         std::uint32_t phase = tone.next();
                         return sines.at(phase) + 0.3f * sines.at(phase * 2u);
                     }),
                     0.30f);
}

// A shield taking a hit: a bright ringing pair of tones a fifth apart over
// a hiss of high noise.
SoundWave shield_hit(const SineTable& sines)
{
    Tone low{1900.0f}, high{2850.0f};
    Noise noise(0x5e1du);
    LowPass body{0.3f};
    return make_wave(shaped({samples_of(0.09f), samples_of(0.001f), 0.99773f}, [&] {
                         float hiss = noise.next();
                         hiss -= body.next(hiss);
                         return sines.at(low.next()) + 0.7f * sines.at(high.next()) + 0.4f * hiss;
                     }),
                     0.35f);
}

// A hull cracking: dull noise over a thump that falls from 140 Hz.
SoundWave hull_hit(const SineTable& sines)
{
    Tone thump{140.0f, 0.9998f};
    Noise noise(0x4011u);
    LowPass dull{0.25f};
    return make_wave(shaped({samples_of(0.11f), samples_of(0.001f), 0.99794f},
                            [&] { return dull.next(noise.next()) * 1.6f + 0.8f * sines.at(thump.next()); }),
                     0.45f);
}

// A ship bursting: noise that grows darker as it fades, over a rumble at 55 Hz.
SoundWave burst(const SineTable& sines)
{
    Tone rumble{55.0f, 0.99995f};
    Noise noise(0xb0u);
    LowPass darkening{0.5f};
    return make_wave(shaped({samples_of(0.8f), samples_of(0.002f), 0.99978f}, [&] {
                         darkening.follow = darkening.follow * 0.99985f + 0.00001f;
                         return darkening.next(noise.next()) * 1.5f + 0.6f * sines.at(rumble.next());
                     }),
                     0.60f);
}

// The engine's hum, looped: four harmonics of 110.25 Hz (a period of 200
// samples), 44 periods, so that the loop joins without a seam.
SoundWave engine()
{
    constexpr int period = 200;
    constexpr int periods = 44;
    std::array<float, period> turn{};
    constexpr float step = 6.2831855f / period;
    for (int i = 0; i < period; ++i) turn[i] = sine(static_cast<float>(i) * step);
    constexpr float harmonics[] = {1.0f, 0.6f, 0.3f, 0.15f};
    std::vector<float> wave(period * periods);
    for (int i = 0; i < period * periods; ++i) {
        float v = 0.0f;
        for (int h = 0; h < 4; ++h) v += harmonics[h] * turn[(i * (h + 1)) % period];
        wave[i] = v;
    }
    return make_wave(std::move(wave), 0.12f, true);
}

} // namespace

float SoundWave::peak_from(int sample) const
{
    if (loops) return peak_after.front();
    int block = std::clamp(sample / peak_block, 0, static_cast<int>(peak_after.size()) - 1);
    return peak_after[block];
}

SoundWaves synthesize_sounds()
{
    const SineTable sines;
    SoundWaves waves;
    waves[static_cast<int>(SoundKind::shot)] = shot(sines);
    waves[static_cast<int>(SoundKind::shield_hit)] = shield_hit(sines);
    waves[static_cast<int>(SoundKind::hull_hit)] = hull_hit(sines);
    waves[static_cast<int>(SoundKind::burst)] = burst(sines);
    waves[static_cast<int>(SoundKind::engine)] = engine();
    return waves;
}

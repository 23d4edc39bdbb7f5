// The waves the game makes: each one's length, peak and envelope, and the same bytes on every platform.
#include <gtest/gtest.h>

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "audio/sound_synth.h"

namespace {

const char* kind_name(SoundKind kind)
{
    constexpr const char* names[] = {"shot", "shield_hit", "hull_hit", "burst", "engine"};
    return names[static_cast<int>(kind)];
}

// The largest |sample| of [begin, end), of full scale.
float peak_between(const SoundWave& wave, int begin, int end)
{
    int loudest = 0;
    for (int i = begin; i < end; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(wave.samples[i])));
    return static_cast<float>(loudest) / 32767.0f;
}

int samples(float seconds)
{
    return static_cast<int>(seconds * sound_rate);
}

const SoundWaves& waves()
{
    static const SoundWaves made = synthesize_sounds();
    return made;
}

// What each wave must be: its length, its peak, how soon it is at full
// strength, and how far it has fallen a given time in (a loop keeps its level).
struct WaveCase {
    SoundKind kind;
    float seconds;
    float peak;
    float rise_within; // the peak of the first this many seconds is at least half the peak
    float by;          // from this time on...
    float below;       // ...the wave stays below this fraction of its peak
};

const WaveCase wave_cases[] = {
    {SoundKind::shot, 0.075f, 0.30f, 0.003f, 0.05f, 0.25f},
    {SoundKind::shield_hit, 0.09f, 0.35f, 0.003f, 0.06f, 0.25f},
    {SoundKind::hull_hit, 0.11f, 0.45f, 0.003f, 0.08f, 0.25f},
    {SoundKind::burst, 0.8f, 0.60f, 0.005f, 0.6f, 0.15f},
    {SoundKind::engine, 0.399f, 0.12f, 0.01f, 0.2f, 1.01f},
};

class EachWave : public testing::TestWithParam<WaveCase> {};

} // namespace

TEST_P(EachWave, HasItsLengthPeakAndEnvelope)
{
    const WaveCase& c = GetParam();
    const SoundWave& wave = wave_of(waves(), c.kind);
    const int length = static_cast<int>(wave.samples.size());
    EXPECT_NEAR(length, samples(c.seconds), samples(0.002f));
    EXPECT_NEAR(peak_between(wave, 0, length), c.peak, 0.0001f);
    EXPECT_GE(peak_between(wave, 0, samples(c.rise_within)), c.peak / 2) << "too slow an attack";
    EXPECT_LT(peak_between(wave, samples(c.by), length), c.peak * c.below) << "too slow a decay";
    EXPECT_EQ(wave.loops, c.kind == SoundKind::engine);
    if (wave.loops) {
        // The loop joins without a seam: its last sample leads into its first
        // as any two neighbours do.
        int largest_step = 0;
        for (int i = 1; i < length; ++i)
            largest_step = std::max(largest_step, std::abs(wave.samples[i] - wave.samples[i - 1]));
        EXPECT_LE(std::abs(wave.samples.front() - wave.samples.back()), largest_step);
    } else {
        // It starts and ends at rest: no click.
        EXPECT_LT(std::abs(wave.samples.back()), 64);
    }
    // What a voice this far in can still add never grows, and bounds every
    // sample from there on.
    for (int i = 0; i < length; i += peak_block / 2) {
        EXPECT_GE(wave.peak_from(i), peak_between(wave, i, length) - 1e-6f) << "at sample " << i;
        EXPECT_LE(wave.peak_from(i + peak_block), wave.peak_from(i));
    }
}

INSTANTIATE_TEST_SUITE_P(SoundSynth, EachWave, testing::ValuesIn(wave_cases),
                         [](const testing::TestParamInfo<WaveCase>& info) { return kind_name(info.param.kind); });

// tests/data/sound-waves.txt holds each wave's length and XXH64 as the Linux
// build made them; this suite runs on Linux and under Wine, and the web
// suite checks the page's buffers against the same file.
TEST(SoundSynth, SameBytesOnEveryPlatform)
{
    std::ifstream listed(SHIELDFALL_SOURCE_DIR "/tests/data/sound-waves.txt");
    ASSERT_TRUE(listed) << "no tests/data/sound-waves.txt";
    std::string expected((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
    std::ostringstream made;
    for (int kind = 0; kind < sound_kind_count; ++kind) {
        const SoundWave& wave = waves()[kind];
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx",
                      static_cast<unsigned long long>(
                          XXH64(wave.samples.data(), wave.samples.size() * sizeof(wave.samples[0]), 0)));
        made << kind_name(static_cast<SoundKind>(kind)) << ' ' << wave.samples.size() << ' ' << digest << '\n';
    }
    // Comments start with '#'.
    std::string listed_waves;
    std::istringstream lines(expected);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') listed_waves += line + '\n';
    EXPECT_EQ(made.str(), listed_waves);
}

TEST(SoundSynth, SameBytesEachTime)
{
    const SoundWaves again = synthesize_sounds();
    for (int kind = 0; kind < sound_kind_count; ++kind) EXPECT_EQ(again[kind].samples, waves()[kind].samples);
}

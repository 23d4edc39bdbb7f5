// The player's mix through OpenAL Soft's loopback device: placement, the peak with a crowd, mute, the hum.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/sound_player.h"

namespace {

constexpr int mix_rate = 48000;
constexpr int frame_samples = mix_rate / 60;

// OpenAL Soft's real mixer, rendering into memory instead of a device.
struct Loopback {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;

    Loopback()
    {
        open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    }

    // A stereo float device with the player's own context attributes.
    OpenedDevice device() const
    {
        OpenedDevice opened;
        opened.device = open(nullptr);
        if (opened.device == nullptr) return opened;
        std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                          ALC_FLOAT_SOFT, ALC_FREQUENCY, mix_rate};
        for (const ALCint* a = context_attributes(); *a != 0; ++a) attributes.push_back(*a);
        attributes.push_back(0);
        opened.context = alcCreateContext(opened.device, attributes.data());
        return opened;
    }
};

// Stereo frames, left then right.
struct Mix {
    std::vector<float> samples;

    float peak() const
    {
        float loudest = 0.0f;
        for (float v : samples) loudest = std::max(loudest, std::fabs(v));
        return loudest;
    }
    double energy(int channel) const
    {
        double sum = 0.0;
        for (std::size_t i = channel; i < samples.size(); i += 2) sum += double(samples[i]) * samples[i];
        return sum;
    }
};

class SoundPlayerMix : public testing::Test {
protected:
    Loopback loopback;
    SoundPlayer player;

    void SetUp() override
    {
        ASSERT_NE(loopback.open, nullptr) << "OpenAL Soft without its loopback device";
        OpenedDevice opened = loopback.device();
        ASSERT_NE(opened.context, nullptr);
        player.start_on(opened, false);
        ASSERT_TRUE(player.ready) << player.failure;
        // Sounds wait for the device to play: one frame mixed, and seen mixed by the next.
        run(FrameSounds{}, 2);
        ASSERT_TRUE(player.playing);
    }

    // `frames` frames: the sounds given started in the first, nothing in the others.
    Mix run(const FrameSounds& first, int frames, bool thrust = false)
    {
        Mix mix;
        std::vector<float> frame(frame_samples * 2);
        FrameSounds later;
        later.thrust = thrust;
        for (int i = 0; i < frames; ++i) {
            player.play(i == 0 ? first : later);
            loopback.render(player.device.device, frame.data(), frame_samples);
            mix.samples.insert(mix.samples.end(), frame.begin(), frame.end());
        }
        return mix;
    }

    int playing(SoundKind kind) const
    {
        return static_cast<int>(std::count_if(player.voices.begin(), player.voices.end(), [&](const auto& voice) {
            return voice.playing && voice.kind == kind;
        }));
    }
};

FrameSounds one(SoundKind kind, SoundPlace place)
{
    FrameSounds sounds;
    sounds.add({kind, place});
    return sounds;
}

// -1 dBFS.
constexpr float peak_allowed = 0.8912509f;

} // namespace

TEST_F(SoundPlayerMix, EachSoundIsHeardOnItsSide)
{
    struct Case {
        float pan;
        double left_over_right; // at least (or, below 1, at most) this energy ratio
    };
    for (const Case& c : {Case{-1.0f, 4.0}, Case{-0.5f, 1.5}, Case{0.5f, 1 / 1.5}, Case{1.0f, 1 / 4.0}}) {
        Mix mix = run(one(SoundKind::hull_hit, {c.pan, 1.0f}), 10);
        double ratio = mix.energy(0) / mix.energy(1);
        if (c.left_over_right > 1) {
            EXPECT_GE(ratio, c.left_over_right) << "pan " << c.pan;
        } else {
            EXPECT_LE(ratio, c.left_over_right) << "pan " << c.pan;
        }
    }
    Mix centred = run(one(SoundKind::shot, {0.0f, 1.0f}), 10);
    EXPECT_GT(centred.energy(0), 0.0);
    EXPECT_EQ(centred.energy(0), centred.energy(1));
}

TEST_F(SoundPlayerMix, QuieterWithDistance)
{
    double full = run(one(SoundKind::burst, {0.3f, 1.0f}), 60).energy(0);
    double quarter = run(one(SoundKind::burst, {0.3f, 0.25f}), 60).energy(0);
    EXPECT_NEAR(quarter / full, 0.25 * 0.25, 0.01);
}

// All 24 ships bursting in one tick beside the player's shot: the mix stays
// below -1 dBFS, and the shot keeps its voice.
TEST_F(SoundPlayerMix, TwentyFourBurstsNeitherClipNorDropTheShot)
{
    FrameSounds sounds;
    for (int i = 0; i < 24; ++i) sounds.add({SoundKind::burst, {static_cast<float>(i % 5) * 0.5f - 1.0f, 1.0f}});
    sounds.add({SoundKind::shot, {0.0f, 1.0f}});
    // The next frames' shots too, while the bursts still sound.
    Mix mix = run(sounds, 1);
    EXPECT_EQ(playing(SoundKind::shot), 1);
    EXPECT_EQ(playing(SoundKind::burst), SoundPlayer::voice_count - 1);
    for (int frame = 0; frame < 60; ++frame) {
        Mix more = run(frame % 5 == 0 ? one(SoundKind::shot, {0.0f, 1.0f}) : FrameSounds{}, 1);
        mix.samples.insert(mix.samples.end(), more.samples.begin(), more.samples.end());
        if (frame % 5 == 0) {
            EXPECT_GE(playing(SoundKind::shot), 1) << "frame " << frame;
        }
    }
    EXPECT_LE(mix.peak(), peak_allowed);
    EXPECT_GT(mix.peak(), peak_allowed / 4) << "turned down far more than it needs";
}

// The oldest of the quietest voices gives way; a quieter sound than every
// voice still has to play is left out.
TEST_F(SoundPlayerMix, TheOldestQuietestVoiceIsReused)
{
    FrameSounds crowd;
    for (int i = 0; i < SoundPlayer::voice_count; ++i) crowd.add({SoundKind::burst, {0.0f, i < 2 ? 0.3f : 0.9f}});
    run(crowd, 1);
    const unsigned oldest_quiet = player.voices[0].source;
    run(one(SoundKind::hull_hit, {0.0f, 1.0f}), 1);
    auto voice_of = [&](unsigned source) {
        return *std::find_if(player.voices.begin(), player.voices.end(), [&](const auto& v) { return v.source == source; });
    };
    EXPECT_EQ(voice_of(oldest_quiet).kind, SoundKind::hull_hit);
    run(one(SoundKind::shield_hit, {0.0f, 0.01f}), 1);
    EXPECT_EQ(playing(SoundKind::shield_hit), 0);
}

TEST_F(SoundPlayerMix, MutedIsSilentAndUnmutedSoundsAgain)
{
    player.set_muted(true);
    Mix muted = run(one(SoundKind::burst, {0.0f, 1.0f}), 10, true);
    EXPECT_EQ(muted.peak(), 0.0f);
    player.set_muted(false);
    Mix unmuted = run(one(SoundKind::burst, {0.0f, 1.0f}), 10);
    EXPECT_GT(unmuted.peak(), 0.1f);
}

TEST_F(SoundPlayerMix, TheHumFollowsTheThrust)
{
    Mix thrusting = run(FrameSounds{}, 30, true);
    Mix tail(thrusting);
    tail.samples.erase(tail.samples.begin(), tail.samples.end() - frame_samples * 2 * 10);
    EXPECT_GT(tail.peak(), 0.05f);
    run(FrameSounds{}, 10, false);
    EXPECT_EQ(run(FrameSounds{}, 5, false).peak(), 0.0f);
}

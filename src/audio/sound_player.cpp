// Voices on OpenAL sources: placed, reused quietest first, the mix kept below full scale.
#include "audio/sound_player.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <utility>

#include "sim/trig.h"

namespace {

// The hum's gain falls this far a frame: out in about 70 ms.
constexpr float engine_fade_step = 0.25f;

// A mono source's direction from the listener, who faces -z: hard left at
// pan -1, straight ahead at 0, hard right at 1. Its gain is the source's own
// (no distance model): the place already holds the distance.
void place_source(ALuint source, SoundPlace place)
{
    constexpr float quarter_turn = 1.5707964f;
    float angle = place.pan * quarter_turn;
    alSource3f(source, AL_POSITION, sine(angle), 0.0f, -cosine(angle));
    alSourcef(source, AL_GAIN, place.gain);
}

} // namespace

void SoundPlayer::start(bool start_muted)
{
    muted = start_muted;
    waves = synthesize_sounds();
    quiet_sound_libraries();
    opener.start();
}

void SoundPlayer::start_on(OpenedDevice opened, bool start_muted)
{
    muted = start_muted;
    waves = synthesize_sounds();
    take_device(opened);
}

void SoundPlayer::take_device(OpenedDevice opened)
{
    if (!opened.failure.empty()) {
        failure = opened.failure;
        return;
    }
    device = opened;
    alcMakeContextCurrent(device.context);
    alDistanceModel(AL_NONE);
    // Facing -z, up +y: OpenAL's own default, which emscripten's leaves at
    // zero (a listener facing nowhere hears every source at its centre).
    const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    alGetError();
    alGenBuffers(sound_kind_count, buffers.data());
    for (int kind = 0; kind < sound_kind_count; ++kind) {
        const SoundWave& wave = waves[kind];
        alBufferData(buffers[kind], AL_FORMAT_MONO16, wave.samples.data(),
                     static_cast<ALsizei>(wave.samples.size() * sizeof(wave.samples[0])), sound_rate);
    }
    for (Voice& voice : voices) {
        alGenSources(1, &voice.source);
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    alGenSources(1, &engine_source);
    alSourcei(engine_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(engine_source, AL_BUFFER, static_cast<ALint>(buffers[static_cast<int>(SoundKind::engine)]));
    alSourcei(engine_source, AL_LOOPING, AL_TRUE);
    place_source(engine_source, {0.0f, 0.0f});
    alSourcePlay(engine_source);
    listener_gain = muted ? 0.0f : 1.0f;
    alListenerf(AL_GAIN, listener_gain);
    if (alGetError() != AL_NO_ERROR) {
        ready = true; // so that release() lets go of what was made
        lose_device("the audio device took no sounds");
        return;
    }
    ready = true;
}

void SoundPlayer::set_muted(bool now_muted)
{
    muted = now_muted;
}

float SoundPlayer::voice_level(const Voice& voice) const
{
    if (!voice.playing) return 0.0f;
    return voice.gain * wave_of(waves, voice.kind).peak_from(voice.offset);
}

void SoundPlayer::follow_voices()
{
    for (Voice& voice : voices) {
        if (!voice.playing) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        voice.playing = state == AL_PLAYING;
        ALint offset = 0;
        if (voice.playing) alGetSourcei(voice.source, AL_SAMPLE_OFFSET, &offset);
        voice.offset = offset;
    }
}

// The player's own shots outrank every other sound (a level is at most 1):
// a crowd of bursts never silences them, nor takes their voices.
float SoundPlayer::voice_rank(const Voice& voice) const
{
    return voice.kind == SoundKind::shot ? 1.0f + voice_level(voice) : voice_level(voice);
}

void SoundPlayer::start_voice(const SoundEvent& event)
{
    const Voice wanted{0, event.kind, event.place.gain, 0, true, 0};
    Voice* chosen = nullptr;
    for (Voice& voice : voices) {
        if (!voice.playing) {
            chosen = &voice;
            break;
        }
        if (chosen == nullptr || voice_rank(voice) < voice_rank(*chosen) ||
            (voice_rank(voice) == voice_rank(*chosen) && voice.started < chosen->started))
            chosen = &voice;
    }
    if (chosen->playing && voice_rank(*chosen) >= voice_rank(wanted)) return;
    alSourceStop(chosen->source);
    alSourcei(chosen->source, AL_BUFFER, static_cast<ALint>(buffers[static_cast<int>(event.kind)]));
    place_source(chosen->source, event.place);
    alSourcePlay(chosen->source);
    *chosen = {chosen->source, event.kind, event.place.gain, voices_started++, true, 0};
}

void SoundPlayer::lose_device(const char* why)
{
    failure = why;
    release();
}

void SoundPlayer::play(const FrameSounds& sounds)
{
    if (!ready) {
        OpenedDevice opened;
        if (opener.finished(opened)) take_device(opened);
        if (!ready) return;
    }
    if (!device_connected(device.device)) {
        lose_device("the audio device was lost");
        return;
    }
    if (!playing) {
        ALint offset = 0;
        alGetSourcei(engine_source, AL_SAMPLE_OFFSET, &offset);
        playing = offset > 0;
    }
    follow_voices();
    // Everything below reaches the mix at once.
    alcSuspendContext(device.context);
    if (!muted && playing)
        for (int i = 0; i < sounds.count; ++i) start_voice(sounds.events[i]);
    // The hum starts at once (OpenAL eases the step within a period) and fades out.
    engine_gain = sounds.thrust ? 1.0f : std::max(0.0f, engine_gain - engine_fade_step);
    alSourcef(engine_source, AL_GAIN, engine_gain);
    // Silent, it is paused, so that the mixer does not mix it (once the
    // device plays: until then its moving tells that it does).
    if (playing) {
        ALint state = AL_STOPPED;
        alGetSourcei(engine_source, AL_SOURCE_STATE, &state);
        if (engine_gain > 0.0f && state != AL_PLAYING) alSourcePlay(engine_source);
        if (engine_gain == 0.0f && state == AL_PLAYING) alSourcePause(engine_source);
    }

    float loudest = engine_gain * wave_of(waves, SoundKind::engine).peak_from(0);
    for (const Voice& voice : voices) loudest += voice_level(voice);
    listener_gain = muted ? 0.0f : loudest > mix_peak_limit ? mix_peak_limit / loudest : 1.0f;
    alListenerf(AL_GAIN, listener_gain);
    alcProcessContext(device.context);
}

void SoundPlayer::release()
{
    if (ready) {
        for (Voice& voice : voices) {
            alSourceStop(voice.source);
            alDeleteSources(1, &voice.source);
            voice = {};
        }
        alSourceStop(engine_source);
        alDeleteSources(1, &engine_source);
        engine_source = 0;
        alDeleteBuffers(sound_kind_count, buffers.data());
        buffers = {};
        ready = false;
        playing = false;
    }
    close_device(device);
}

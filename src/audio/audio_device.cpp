// The default device and a context on it, with the refresh the player's latency needs.
#include "audio/audio_device.h"

// Every failed path returns null pointers and a non-empty `failure`, which is what
// SoundPlayer::take_device tests before it uses the context.
OpenedDevice open_default_device()
{
    OpenedDevice opened;
    opened.device = alcOpenDevice(nullptr);
    if (opened.device == nullptr) {
        opened.failure = "no audio device could be opened";
        return opened;
    }
    if (plays_into_nothing(opened.device)) {
        close_device(opened);
        opened.failure = "the only audio device is OpenAL Soft's \"No Output\"";
        return opened;
    }
    opened.context = alcCreateContext(opened.device, context_attributes());
    if (opened.context == nullptr) {
        close_device(opened);
        opened.failure = "the audio device gave no context";
    }
    return opened;
}

void close_device(OpenedDevice& opened)
{
    // The context goes before its device, and is first unset if current, since a current context
    // must not be destroyed.
    if (opened.context != nullptr) {
        if (alcGetCurrentContext() == opened.context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(opened.context);
    }
    if (opened.device != nullptr) alcCloseDevice(opened.device);
    // Nulled so that a second close does nothing: SoundPlayer::release runs after a lost device
    // and again from the destructor. `failure` is left as it was.
    opened.context = nullptr;
    opened.device = nullptr;
}

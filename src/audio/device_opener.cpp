// The desktop's device: OpenAL Soft's attributes, its disconnect, the opening on a thread of its own.
#include <AL/alext.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "audio/audio_device.h"

namespace {

// OpenAL Soft mixes a period at a time, 1024 samples (about 21 ms) unless
// asked: 100 periods a second keep the delay from a tick to its sound near 10 ms.
constexpr ALCint mix_periods_per_second = 100;

} // namespace

const ALCint* context_attributes()
{
    static const ALCint attributes[] = {ALC_REFRESH, mix_periods_per_second, ALC_HRTF_SOFT, ALC_FALSE,
                                        ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    return attributes;
}

bool device_connected(ALCdevice* device)
{
    if (alcIsExtensionPresent(device, "ALC_EXT_disconnect") != ALC_TRUE) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

// Its plain name is "OpenAL Soft" whatever the device; the full name tells.
bool plays_into_nothing(ALCdevice* device)
{
    if (alcIsExtensionPresent(device, "ALC_ENUMERATE_ALL_EXT") != ALC_TRUE) return false;
    const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    return name != nullptr && std::strcmp(name, "No Output") == 0;
}

// Opened on a thread, so that a device that hangs never holds the game.
struct DeviceOpener::Shared {
    std::mutex lock;
    bool done = false;      // the thread has opened the device or failed
    bool abandoned = false; // no one takes it: the thread closes what it opened
    OpenedDevice opened;
    std::chrono::steady_clock::time_point started;
    bool reported = false;
};

DeviceOpener::DeviceOpener() = default;

DeviceOpener::~DeviceOpener()
{
    if (!shared) return;
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->abandoned = true;
    if (shared->done) close_device(shared->opened);
}

void DeviceOpener::start()
{
    shared = std::make_shared<Shared>();
    shared->started = std::chrono::steady_clock::now();
    // Detached: a device that never answers keeps its thread, not the game,
    // which ends without waiting for it.
    std::thread([state = shared] {
        OpenedDevice opened = open_default_device();
        std::lock_guard<std::mutex> hold(state->lock);
        state->opened = opened;
        state->done = true;
        if (state->abandoned) close_device(state->opened);
    }).detach();
}

bool DeviceOpener::finished(OpenedDevice& opened)
{
    if (!shared || shared->reported) return false;
    std::lock_guard<std::mutex> hold(shared->lock);
    if (shared->done) {
        opened = shared->opened;
        shared->opened = {};
        shared->reported = true;
        return true;
    }
    std::chrono::duration<double> waited = std::chrono::steady_clock::now() - shared->started;
    if (waited.count() < device_open_limit_seconds) return false;
    shared->abandoned = true;
    shared->reported = true;
    opened = {};
    opened.failure = "the audio device did not answer within " + std::to_string(device_open_limit_seconds) + " seconds";
    return true;
}

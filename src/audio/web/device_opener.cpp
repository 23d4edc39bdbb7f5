// The browser's device: emscripten's OpenAL over Web Audio, opened at once, for it only makes an audio context.
#include "audio/audio_device.h"

namespace {

// ALC_HRTF_SOFT, which emscripten's OpenAL reads but its headers leave out.
constexpr ALCint hrtf_attribute = 0x1992;

} // namespace

// The browser mixes as it will: only the head-related filters are its to leave out.
const ALCint* context_attributes()
{
    static const ALCint attributes[] = {hrtf_attribute, ALC_FALSE, 0};
    return attributes;
}

// The browser's libraries write to its console, not to standard error.
void quiet_sound_libraries() {}

// The browser's is always an audio context of its own.
bool plays_into_nothing(ALCdevice*)
{
    return false;
}

// An audio context is not lost as a device is.
bool device_connected(ALCdevice*)
{
    return true;
}

struct DeviceOpener::Shared {
    OpenedDevice opened;
    bool reported = false;
};

DeviceOpener::DeviceOpener() = default;

DeviceOpener::~DeviceOpener()
{
    if (shared && !shared->reported) close_device(shared->opened);
}

void DeviceOpener::start()
{
    shared = std::make_shared<Shared>();
    shared->opened = open_default_device();
}

bool DeviceOpener::finished(OpenedDevice& opened)
{
    if (!shared || shared->reported) return false;
    opened = shared->opened;
    shared->opened = {};
    shared->reported = true;
    return true;
}

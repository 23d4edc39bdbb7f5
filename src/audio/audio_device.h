// The sound device and its context, opened off the game's path: the one part that differs by system.
#pragma once

#include <AL/alc.h>

#include <memory>
#include <string>

// An opened device with its context, or why there is none (a reason in
// lower case, without a full stop: "no audio device could be opened").
struct OpenedDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string failure;
};

// Opens the system's default device and a context on it, as the player
// wants them (audio/sound_player.cpp); blocks as long as the device takes.
OpenedDevice open_default_device();

// Keeps the sound libraries from writing their own messages on standard
// error, where the game says in one line that there is no sound: OpenAL
// Soft's log (unless ALSOFT_LOGLEVEL asks for it) and, on Linux, ALSA's
// complaints about cards that are not there. Called before any other
// OpenAL call, on the main thread (audio/posix/, audio/windows/, audio/web/).
void quiet_sound_libraries();

// The context's attributes on this system, ending in 0: the mixing period
// and no head-related filters (they would blur the left and right the game
// gives); no limiter, for the player keeps the mix below full scale itself.
const ALCint* context_attributes();
// False once the device has been lost (its server gone, say); a device that
// cannot tell is never lost.
bool device_connected(ALCdevice* device);
// True for OpenAL Soft's device of its null backend, "No Output", which it
// opens when no other will and which plays into nothing.
bool plays_into_nothing(ALCdevice* device);
// Releases both; nothing for an empty one.
void close_device(OpenedDevice& opened);

// How long a device may take to open before the game gives up on sound.
constexpr int device_open_limit_seconds = 5;

// Opening the device without keeping the game waiting: on the desktop a
// thread of its own does it (audio/device_opener.cpp), in the
// browser, where opening only makes an audio context, it is done at once
// (audio/web/device_opener.cpp). Those files also hold the two functions
// above.
struct DeviceOpener {
    struct Shared;
    std::shared_ptr<Shared> shared;

    DeviceOpener();
    DeviceOpener(const DeviceOpener&) = delete;
    DeviceOpener& operator=(const DeviceOpener&) = delete;
    // An opening still under way is abandoned: whatever it opens it closes.
    ~DeviceOpener();

    void start();
    // True once the opening has ended, then once only: `opened` holds the
    // device and its context, now the caller's, or the failure, also after
    // device_open_limit_seconds without an answer.
    bool finished(OpenedDevice& opened);
};

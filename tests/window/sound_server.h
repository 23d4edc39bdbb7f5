// A PulseAudio server of a test's own with a null sink, its monitor recorded with parec, and what it heard.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/temp_folder.h"

// The environment that points a client at the server in `folder` (none may
// be there): its socket, and a client configuration that never starts a
// server of its own (autospawn), for a client that finds none would, and
// uses no shared memory, whose file a game under a file size limit could
// not size (libpulse would say so on its standard error).
std::vector<EnvChange> sound_client_env(const std::filesystem::path& folder);

// PulseAudio in a runtime folder of its own, playing into a null sink named
// "capture" (48 kHz stereo, 16 bits) that nothing but its monitor hears.
struct SoundServer {
    TempFolder folder{"shieldfall-pulse-"};
    ChildProcess server;
    bool started = false;

    SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    std::vector<EnvChange> client_env() const { return sound_client_env(folder.path); }
    // Ends it at once (SIGKILL), as a crash of the audio server would.
    void kill();
};

// The one server of this test process that every game the harness starts
// plays into unless the test gives it another (game_command): a game with
// no device would say so on standard error.
const SoundServer& shared_sound_server();

constexpr int capture_rate = 48000;

// Stereo samples of full scale 1.
struct Capture {
    std::vector<float> left, right;

    double seconds() const { return static_cast<double>(left.size()) / capture_rate; }
};

// parec recording the sink's monitor into a file until stopped, with
// pacat playing silence into the sink all the while: a sink that nothing
// plays into stands still, and its monitor with it, so that the recording
// would start only with the game's sound, and, from a game that plays
// silence, late.
struct SoundRecorder {
    std::filesystem::path file;
    ChildProcess silence;
    ChildProcess parec;

    SoundRecorder(const SoundServer& server, const std::filesystem::path& raw_file);
    // Seconds recorded so far.
    double seconds_so_far() const;
    // What it has recorded so far, while it goes on.
    Capture so_far() const;
    Capture stop();
};

// The start of each sound: the times, in seconds from the capture's start,
// at which the signal's short-time energy rises above `floor` (a level of
// full scale) to four times or more its energy of 10 to 30 ms before; each
// at least 25 ms after the last.
std::vector<double> onsets(const std::vector<float>& signal, float floor);

// The largest |sample| from `from` seconds on, up to `to` (the end when negative).
float peak_between(const std::vector<float>& signal, double from, double to = -1.0);
// The energy of the samples within [from, to) seconds.
double energy_between(const std::vector<float>& signal, double from, double to);

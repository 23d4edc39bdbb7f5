// A PulseAudio server of a test's own with a null sink, its monitor recorded with parec, and what it heard.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/sound_check.h"
#include "support/temp_folder.h"

// The environment that points a client at the server in `folder` (none may
// be there): its socket, and a client configuration that never starts a
// server of its own (autospawn), for a client that finds none would, and
// uses no shared memory, whose file a game under a file size limit could
// not size (libpulse would say so on its standard error).
std::vector<EnvChange> sound_client_env(const std::filesystem::path& folder);

// PulseAudio in a runtime folder of its own, playing into a null sink named
// "capture" (48 kHz stereo, 16 bits) that nothing but its monitor hears.
// Started `playing`, it has pacat play silence into the sink all along, at
// a latency of 10 ms, and is ready once the monitor records: an idle null
// sink sleeps two seconds at a time, and the first stream waits for the end
// of its sleep; a sink that plays, at the streams' latency.
struct SoundServer {
    TempFolder folder{"shieldfall-pulse-"};
    ChildProcess server;
    ChildProcess silence;
    bool started = false;

    explicit SoundServer(bool playing = true);
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    std::vector<EnvChange> client_env() const { return sound_client_env(folder.path); }
    // Ends it at once (SIGKILL), as a crash of the audio server would.
    void kill();
    // Stops it (SIGSTOP): it takes connections and never answers them.
    void freeze();

private:
    bool start_playing();
};

// Where every game the harness starts plays unless the test gives it
// another (game_command): a game with no device would say so on standard
// error. The server that the scripts start for the suite, which
// PULSE_SERVER names in the environment (none: nothing to change), else one
// of this test process's own. Nothing listens to it: it does not wait to play.
std::vector<EnvChange> shared_sound_env();

// The null sink's rate.
constexpr int capture_rate = 48000;

// parec recording the sink's monitor into a file until stopped.
struct SoundRecorder {
    std::filesystem::path file;
    ChildProcess parec;

    SoundRecorder(const SoundServer& server, const std::filesystem::path& raw_file);
    // Seconds recorded so far.
    double seconds_so_far() const;
    // What it has recorded so far, while it goes on.
    Capture so_far() const;
    Capture stop();
};

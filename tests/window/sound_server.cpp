// PulseAudio per test, parec on its monitor, and the onsets found in what it recorded.
#include "sound_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "game_harness.h"

namespace {

// The "unix:" prefix makes libpulse read the rest as a socket path. The path must match the
// socket= argument in the constructor's server.pa, or clients look where nothing listens.
std::string socket_of(const std::filesystem::path& folder)
{
    return "unix:" + (folder / "native").string();
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before the
// caller spawns a process that reads it.
void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

} // namespace

std::vector<EnvChange> sound_client_env(const std::filesystem::path& folder)
{
    write_file(folder / "client.conf", "autospawn = no\nenable-shm = no\n");
    return {{"PULSE_SERVER", socket_of(folder)},
            {"PULSE_CLIENTCONFIG", (folder / "client.conf").string()},
            {"XDG_RUNTIME_DIR", folder.string()}};
}

SoundServer::SoundServer(bool playing)
{
    const std::filesystem::path& dir = folder.path;
    // The sink's name and format are repeated elsewhere: parec records "capture.monitor", and
    // seconds_so_far counts 4-byte frames at capture_rate, so change them together. As the default
    // sink it also takes streams that name none, such as pacat's.
    write_file(dir / "server.pa", "load-module module-null-sink sink_name=capture rate=48000 channels=2 format=s16le\n"
                                  "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                                      (dir / "native").string() + "\nset-default-sink capture\n");
    // Kept in the foreground, the server stays the spawned child, so its pid is the one that
    // freeze() stops. It must also outlast times without a client, hence no idle exit.
    server = spawn({.argv = {"pulseaudio", "-n", "-F", (dir / "server.pa").string(), "--daemonize=no",
                             "--exit-idle-time=-1", "--use-pid-file=no"},
                    .working_dir = dir,
                    // Without a display or a session bus to find, it does
                    // not spend seconds on starting one.
                    .env = {{"DISPLAY", std::nullopt},
                            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()},
                            {"HOME", dir.string()},
                            {"XDG_RUNTIME_DIR", dir.string()},
                            {"PULSE_RUNTIME_PATH", (dir / "runtime").string()},
                            {"PULSE_STATE_PATH", (dir / "state").string()}},
                    .out_path = artifact_path(".pulseaudio.stdout"),
                    .err_path = artifact_path(".pulseaudio.stderr")});
    // Up once it answers.
    auto deadline = std::chrono::steady_clock::now() + tool_timeout;
    // Also ends when the server dies, so that a failed start is reported without waiting out the
    // deadline.
    while (std::chrono::steady_clock::now() < deadline && server.running()) {
        ProcessOutcome info = run({.argv = {"pactl", "info"},
                                   .working_dir = {},
                                   .env = client_env(),
                                   .out_path = {},
                                   .err_path = {}},
                                  tool_timeout);
        if (info.exited_with(0)) {
            started = !playing || start_playing();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached only if pactl never succeeded; started is still false, which tests can assert on.
    ADD_FAILURE() << "PulseAudio did not start: " << read_file(artifact_path(".pulseaudio.stderr"));
}

bool SoundServer::start_playing()
{
    silence = spawn({.argv = {"pacat", "--raw", "--format=s16le", "--rate=48000", "--channels=2", "--latency-msec=10",
                              "/dev/zero"},
                     .working_dir = {},
                     .env = client_env(),
                     .out_path = {},
                     .err_path = artifact_path(".pacat.stderr")});
    // A recorder of its own, with its own file, so the wait leaves nothing in a test's capture.
    SoundRecorder probe(*this, artifact_path(".probe.raw"));
    auto deadline = std::chrono::steady_clock::now() + tool_timeout;
    while (probe.seconds_so_far() == 0.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool recording = probe.seconds_so_far() > 0.0;
    probe.stop();
    EXPECT_TRUE(recording) << "the sink's monitor records nothing";
    return recording;
}

void SoundServer::kill()
{
    server.kill_and_reap();
}

// The leading :: picks the POSIX call over the member kill(). The kernel still completes
// connections to a stopped process's listening socket, so clients connect and then wait.
void SoundServer::freeze()
{
    ::kill(server.pid, SIGSTOP);
}

std::vector<EnvChange> shared_sound_env()
{
    if (std::getenv("PULSE_SERVER") != nullptr) return {};
    // Built on the first call and kept until the test process exits, so later calls share one
    // server.
    static SoundServer server(false);
    return server.client_env();
}

SoundRecorder::SoundRecorder(const SoundServer& server, const std::filesystem::path& raw_file) : file(raw_file)
{
    // A file left by an earlier run would count as sound already recorded.
    std::filesystem::remove(file);
    parec = spawn({.argv = {"parec", "-d", "capture.monitor", "--raw", "--format=s16le", "--rate=48000",
                            "--channels=2", "--latency-msec=10"},
                   .working_dir = {},
                   .env = server.client_env(),
                   .out_path = file,
                   .err_path = file.string() + ".stderr"});
}

double SoundRecorder::seconds_so_far() const
{
    // No file yet counts as 0 seconds rather than throwing. A frame is two 16-bit samples, 4
    // bytes, so 192000 bytes are 48000 frames, or 1.0 s; the integer division drops a partly
    // written frame.
    std::error_code ec;
    auto bytes = std::filesystem::file_size(file, ec);
    return ec ? 0.0 : static_cast<double>(bytes / 4) / capture_rate;
}

Capture SoundRecorder::stop()
{
    // Ended before reading, so the file no longer grows under read_capture.
    parec.terminate(tool_timeout);
    return so_far();
}

Capture SoundRecorder::so_far() const
{
    // Reads the file from its start on each call, so times in the result count from the start of
    // the recording.
    return read_capture(file.string(), capture_rate, "s16");
}

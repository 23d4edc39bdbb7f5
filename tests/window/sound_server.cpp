// PulseAudio per test, parec on its monitor, and the onsets found in what it recorded.
#include "sound_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "game_harness.h"

namespace {

std::string socket_of(const std::filesystem::path& folder)
{
    return "unix:" + (folder / "native").string();
}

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

SoundServer::SoundServer()
{
    const std::filesystem::path& dir = folder.path;
    write_file(dir / "server.pa", "load-module module-null-sink sink_name=capture rate=48000 channels=2 format=s16le\n"
                                  "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                                      (dir / "native").string() + "\nset-default-sink capture\n");
    server = spawn({.argv = {"pulseaudio", "-n", "-F", (dir / "server.pa").string(), "--daemonize=no",
                             "--exit-idle-time=-1", "--use-pid-file=no"},
                    .working_dir = dir,
                    .env = {{"HOME", dir.string()},
                            {"XDG_RUNTIME_DIR", dir.string()},
                            {"PULSE_RUNTIME_PATH", (dir / "runtime").string()},
                            {"PULSE_STATE_PATH", (dir / "state").string()}},
                    .out_path = artifact_path(".pulseaudio.stdout"),
                    .err_path = artifact_path(".pulseaudio.stderr")});
    // Up once it answers.
    auto deadline = std::chrono::steady_clock::now() + tool_timeout;
    while (std::chrono::steady_clock::now() < deadline && server.running()) {
        ProcessOutcome info = run({.argv = {"pactl", "info"},
                                   .working_dir = {},
                                   .env = client_env(),
                                   .out_path = {},
                                   .err_path = {}},
                                  tool_timeout);
        if (info.exited_with(0)) {
            started = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "PulseAudio did not start: " << read_file(artifact_path(".pulseaudio.stderr"));
}

void SoundServer::kill()
{
    server.kill_and_reap();
}

const SoundServer& shared_sound_server()
{
    static SoundServer server;
    return server;
}

SoundRecorder::SoundRecorder(const SoundServer& server, const std::filesystem::path& raw_file) : file(raw_file)
{
    std::filesystem::remove(file);
    silence = spawn({.argv = {"pacat", "--raw", "--format=s16le", "--rate=48000", "--channels=2", "/dev/zero"},
                     .working_dir = {},
                     .env = server.client_env(),
                     .out_path = {},
                     .err_path = file.string() + ".pacat.stderr"});
    parec = spawn({.argv = {"parec", "-d", "capture.monitor", "--raw", "--format=s16le", "--rate=48000",
                            "--channels=2", "--latency-msec=10"},
                   .working_dir = {},
                   .env = server.client_env(),
                   .out_path = file,
                   .err_path = file.string() + ".stderr"});
}

double SoundRecorder::seconds_so_far() const
{
    std::error_code ec;
    auto bytes = std::filesystem::file_size(file, ec);
    return ec ? 0.0 : static_cast<double>(bytes / 4) / capture_rate;
}

Capture SoundRecorder::stop()
{
    parec.terminate(tool_timeout);
    silence.terminate(tool_timeout);
    return so_far();
}

Capture SoundRecorder::so_far() const
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Capture capture;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        auto sample = [&](std::size_t at) {
            auto low = static_cast<unsigned char>(bytes[at]);
            auto high = static_cast<unsigned char>(bytes[at + 1]);
            return static_cast<float>(static_cast<std::int16_t>(low | high << 8)) / 32768.0f;
        };
        capture.left.push_back(sample(i));
        capture.right.push_back(sample(i + 2));
    }
    return capture;
}

std::vector<double> onsets(const std::vector<float>& signal, float floor)
{
    // Energy over 10 ms, every 2.5 ms.
    constexpr int hop = capture_rate / 400;
    constexpr int window = 4 * hop;
    std::vector<double> energy;
    for (std::size_t start = 0; start + window <= signal.size(); start += hop) {
        double sum = 0.0;
        for (int i = 0; i < window; ++i) sum += double(signal[start + i]) * signal[start + i];
        energy.push_back(sum / window);
    }
    const double floor_energy = double(floor) * floor;
    std::vector<double> found;
    double last = -1.0;
    for (std::size_t h = 12; h < energy.size(); ++h) {
        double before = 0.0;
        for (std::size_t k = h - 12; k < h - 4; ++k) before += energy[k];
        before /= 8;
        // The rise shows as the window's end passes the sound's start.
        double at = static_cast<double>(h * hop + window) / capture_rate;
        if (energy[h] > floor_energy && energy[h] >= 4.0 * before && (found.empty() || at - last >= 0.025)) {
            found.push_back(at);
            last = at;
        }
    }
    return found;
}

float peak_between(const std::vector<float>& signal, double from, double to)
{
    auto begin = static_cast<std::size_t>(std::max(0.0, from) * capture_rate);
    std::size_t end = to < 0 ? signal.size() : std::min(signal.size(), static_cast<std::size_t>(to * capture_rate));
    float peak = 0.0f;
    for (std::size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(signal[i]));
    return peak;
}

double energy_between(const std::vector<float>& signal, double from, double to)
{
    auto begin = static_cast<std::size_t>(std::max(0.0, from) * capture_rate);
    std::size_t end = std::min(signal.size(), static_cast<std::size_t>(to * capture_rate));
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += double(signal[i]) * signal[i];
    return sum;
}

// Times the game's sound from the call that starts it to its onset in what the device plays.
// The default device (PULSE_SERVER: a null sink, bench/sound.sh) plays one
// shot at a time, as the game starts a frame's sounds after its ticks; parec
// records the sink's monitor into this program, which notes when each block
// arrives, so that an onset has a time on the same clock as its start.
// Prints each delay and their median, fastest and slowest, in milliseconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/sound_player.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int capture_rate = 48000;
constexpr int block_frames = 240; // 5 ms
constexpr int shots = 30;
constexpr float loud = 0.01f;

// The time of the first loud sample of each block, from its arrival; none for a quiet block.
struct Heard {
    std::mutex lock;
    std::vector<Clock::time_point> onsets;
};

void listen(std::FILE* capture, Heard& heard, std::atomic<bool>& stop)
{
    std::int16_t block[block_frames * 2];
    while (!stop && std::fread(block, sizeof block, 1, capture) == 1) {
        const Clock::time_point arrived = Clock::now();
        for (int i = 0; i < block_frames; ++i) {
            if (std::abs(block[2 * i]) > loud * 32768) {
                auto before_arrival = std::chrono::microseconds((block_frames - i) * 1000000LL / capture_rate);
                std::lock_guard<std::mutex> hold(heard.lock);
                heard.onsets.push_back(arrived - before_arrival);
                break;
            }
        }
    }
}

// Frames of the game's, at 60 a second, for `seconds`, with `sounds` started in the first.
void play_frames(SoundPlayer& player, const FrameSounds& sounds, double seconds)
{
    const FrameSounds none;
    auto next = Clock::now();
    for (int frame = 0; frame < seconds * 60; ++frame) {
        player.play(frame == 0 ? sounds : none);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
}

} // namespace

int main()
{
    SoundPlayer player;
    player.start(false);
    for (int frame = 0; frame < 300 && !player.playing && player.failure.empty(); ++frame) play_frames(player, {}, 1.0 / 60);
    if (!player.playing) {
        std::fprintf(stderr, "no sound: %s\n", player.failure.empty() ? "the device does not play" : player.failure.c_str());
        return 1;
    }
    // parec ends by itself once the shots are done (1 s + 30 x 0.4 s), so that the listener ends with it.
    std::FILE* capture =
        popen("timeout 15 parec -d capture.monitor --raw --format=s16le --rate=48000 --channels=2 --latency-msec=5", "r");
    if (capture == nullptr) {
        std::perror("parec");
        return 1;
    }
    Heard heard;
    std::atomic<bool> stop{false};
    std::thread listener(listen, capture, std::ref(heard), std::ref(stop));
    play_frames(player, {}, 1.0);

    FrameSounds shot;
    shot.add({SoundKind::shot, {0.0f, 1.0f}});
    std::vector<double> delays;
    for (int i = 0; i < shots; ++i) {
        const Clock::time_point started = Clock::now();
        play_frames(player, shot, 0.4);
        std::lock_guard<std::mutex> hold(heard.lock);
        auto onset = std::find_if(heard.onsets.begin(), heard.onsets.end(), [&](Clock::time_point t) { return t >= started; });
        if (onset == heard.onsets.end()) continue;
        delays.push_back(std::chrono::duration<double, std::milli>(*onset - started).count());
        heard.onsets.clear();
    }
    stop = true;
    listener.join();
    pclose(capture);
    if (delays.empty()) {
        std::fprintf(stderr, "no onset heard\n");
        return 1;
    }
    for (double delay : delays) std::printf("%.1f ", delay);
    std::sort(delays.begin(), delays.end());
    std::printf("\nsound latency: %zu of %d shots heard, median %.1f ms, fastest %.1f ms, slowest %.1f ms\n",
                delays.size(), shots, delays[delays.size() / 2], delays.front(), delays.back());
    return 0;
}

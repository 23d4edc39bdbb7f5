// The pacing probe: the real game, counting its frames and the ticks of each over ten seconds.
// The game with a probe on its buffer swaps and its ticks: after a warm-up of
// two seconds from the first frame it counts, for ten seconds (or
// SHIELDFALL_PACING_SECONDS), the frames shown and the ticks run before each,
// then prints the average frame rate and how many frames ran 0, 1, 2 or more
// ticks, and ends at once.
//
// The link wraps glfwSwapBuffers and GameState::tick (-Wl,--wrap), so the
// game's own calls land here first; nothing in the game is changed.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"

struct GLFWwindow;

extern "C" void __real_glfwSwapBuffers(GLFWwindow* window);
// GameState::tick(InputBits), by its mangled name: the object is the first argument.
extern "C" void __real__ZN9GameState4tickEj(GameState* world, InputBits input);

namespace {

using Clock = std::chrono::steady_clock;

constexpr double warm_up_seconds = 2.0;
constexpr int most_ticks_counted = 3;

struct Probe {
    double measured_seconds = 10.0;
    Clock::time_point first_frame{};
    Clock::time_point window_start{};
    bool started = false;
    bool measuring = false;
    int ticks_this_frame = 0;
    long frames = 0;
    long frames_by_ticks[most_ticks_counted + 1] = {};
};

Probe probe;

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void report(Clock::time_point now)
{
    double seconds = seconds_between(probe.window_start, now);
    std::printf("frames %ld in %.3f s: %.3f fps; frames by ticks run: 0: %ld, 1: %ld, 2: %ld, 3 or more: %ld\n",
                probe.frames, seconds, static_cast<double>(probe.frames) / seconds, probe.frames_by_ticks[0],
                probe.frames_by_ticks[1], probe.frames_by_ticks[2], probe.frames_by_ticks[3]);
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

extern "C" void __wrap__ZN9GameState4tickEj(GameState* world, InputBits input)
{
    ++probe.ticks_this_frame;
    __real__ZN9GameState4tickEj(world, input);
}

extern "C" void __wrap_glfwSwapBuffers(GLFWwindow* window)
{
    __real_glfwSwapBuffers(window);
    Clock::time_point now = Clock::now();
    int ticks = probe.ticks_this_frame;
    probe.ticks_this_frame = 0;
    if (!probe.started) {
        probe.started = true;
        probe.first_frame = now;
        return;
    }
    if (!probe.measuring) {
        // The window opens with the frame that ends the warm-up.
        if (seconds_between(probe.first_frame, now) < warm_up_seconds) return;
        probe.measuring = true;
        probe.window_start = now;
        return;
    }
    ++probe.frames;
    ++probe.frames_by_ticks[ticks < most_ticks_counted ? ticks : most_ticks_counted];
    if (seconds_between(probe.window_start, now) >= probe.measured_seconds) report(now);
}

int main()
{
    if (const char* seconds = std::getenv("SHIELDFALL_PACING_SECONDS"))
        if (std::atof(seconds) > 0.0) probe.measured_seconds = std::atof(seconds);
    return run_game();
}

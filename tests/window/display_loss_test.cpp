// The X server killed under the game: never a hang or a crash, never another server's screen set.
// The X server killed at points all through the game's start-up and first frames: the game must
// end every time, never hang and never crash (the GL driver's crash inside the window's creation
// is its watcher's to report), with the one line of a lost connection (or, when the server went
// before the game reached it, the start-up failure).

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <thread>

#include "game_harness.h"

namespace {

// Every 10 ms from the start up to a quarter second: the connection, the
// GLX set-up, the window, the textures and the first frames.
constexpr int kill_points = 26;
constexpr auto kill_step = std::chrono::milliseconds(10);
// The game ends in well under a second when it ends at all.
constexpr Seconds end_bound{20.0};

enum class Outcome { lost_connection, no_display, driver_crash, hang, other };

const char* outcome_name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::lost_connection: return "lost the connection";
    case Outcome::no_display: return "found no display";
    case Outcome::driver_crash: return "crashed in the GL driver";
    case Outcome::hang: return "HUNG";
    case Outcome::other: return "OTHER";
    }
    return "?";
}

// A crash's report under AddressSanitizer names the module of every frame;
// the innermost one must be the driver's, not the game's.
bool crash_report_starts_outside_the_game(const std::string& err)
{
    std::size_t frame = err.find("#0 ");
    if (frame == std::string::npos) return false;
    std::string line = err.substr(frame, err.find('\n', frame) - frame);
    return line.find(game_under_test().executable.filename().string() + "+") == std::string::npos &&
           line.find("/src/") == std::string::npos;
}

Outcome classify(const ProcessOutcome& outcome)
{
    if (outcome.timed_out) return Outcome::hang;
    if (!outcome.exited && outcome.signal == SIGSEGV) return Outcome::driver_crash;
    if (outcome.exited_with(1) && outcome.err.find("AddressSanitizer: SEGV") != std::string::npos)
        return crash_report_starts_outside_the_game(outcome.err) ? Outcome::driver_crash : Outcome::other;
    if (outcome.exited_with(1) && outcome.err == "Lost the connection to the display.\n")
        return Outcome::lost_connection;
    if (outcome.exited_with(1) && outcome.err == "Couldn't init GLFW.\nFailed to initialize window.\n")
        return Outcome::no_display;
    return Outcome::other;
}

// SHIELDFALL_DISPLAY_LOSS_ROUNDS runs every kill point that many times (1 by default).
int rounds()
{
    const char* text = std::getenv("SHIELDFALL_DISPLAY_LOSS_ROUNDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 1;
}

TEST(DisplayLoss, TheServerKilledDuringStartUpNeverHangsTheGame)
{
    if (!game_under_test().is_this_build()) GTEST_SKIP() << "Xlib's I/O errors under the native game only";
    leave_no_core_files();
    std::map<std::pair<int, Outcome>, int> counts;
    for (int round = 0; round < rounds(); ++round) {
        for (int point = 0; point < kill_points; ++point) {
            PrivateDisplay display(640, 480);
            ASSERT_TRUE(display.started());
            ChildProcess game = start_game(source_dir, {crashes_left_to_the_watcher()});
            std::this_thread::sleep_for(kill_step * point);
            display.server.kill_and_reap();
            ProcessOutcome outcome = game.wait(end_bound);
            Outcome kind = classify(outcome);
            ++counts[{point, kind}];
            EXPECT_NE(kind, Outcome::hang) << "killed after " << point * kill_step.count() << " ms";
            EXPECT_NE(kind, Outcome::driver_crash)
                << "killed after " << point * kill_step.count() << " ms: " << outcome.describe();
            EXPECT_NE(kind, Outcome::other)
                << "killed after " << point * kill_step.count() << " ms: " << outcome.describe();
        }
    }
    for (const auto& [key, count] : counts)
        std::cout << "killed after " << key.first * kill_step.count() << " ms: " << count << " x "
                  << outcome_name(key.second) << "\n";
}

// A game that crashes once its server has gone, when another server has
// taken the display's number meanwhile (as servers started side by side do,
// each taking the lowest free number): its watcher must not reach the new
// server, where it would set the screen and report a plain crash. The game
// is held stopped while its server is replaced, then crashed in its main
// thread, as a driver crashes there, before that thread can see the lost
// connection itself.
TEST(DisplayLoss, ACrashAfterTheServerWentLeavesTheServerThatTookItsNumberAlone)
{
    if (!game_under_test().is_this_build()) GTEST_SKIP() << "Xlib's I/O errors under the native game only";
    leave_no_core_files();
    PrivateDisplay display(640, 480);
    ASSERT_TRUE(display.started());
    ChildProcess game = start_game(source_dir, {crashes_left_to_the_watcher()}, game_with({"--windowed"}));
    wait_for_first_frame(game, "first-frame");
    ::kill(game.pid, SIGSTOP);
    ASSERT_TRUE(wait_for_state(game.pid, 'T')) << "the game did not stop";
    display.server.kill_and_reap();
    ChildProcess successor = spawn({.argv = {"Xvfb", display.name, "-screen", "0", "640x480x24", "-nolisten", "tcp",
                                             "-noreset"},
                                    .working_dir = {},
                                    .env = {},
                                    .out_path = artifact_path(".successor.stdout"),
                                    .err_path = artifact_path(".successor.stderr")});
    Display* served = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (served == nullptr && successor.running() && std::chrono::steady_clock::now() < deadline) {
        served = XOpenDisplay(display.name.c_str());
        if (served == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(served, nullptr) << "no other server took " << display.name;
    XCloseDisplay(served);
    syscall(SYS_tgkill, game.pid, game.pid, SIGSEGV);
    ::kill(game.pid, SIGCONT);
    ProcessOutcome outcome = game.wait(end_bound);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, "Lost the connection to the display.\n");
    successor.terminate(tool_timeout);
}

} // namespace

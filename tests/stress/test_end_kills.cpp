// The real game's recording run free: killed at a random moment of its end, its display killed at a random moment of play.
// Outside the suite, on an X display: see test_writer_races.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "game_harness.h"
#include "replay/recording.h"
#include "support/file_entries.h"

namespace {

std::chrono::milliseconds random_wait(int most)
{
    static std::mt19937 engine{std::random_device{}()};
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(engine));
}

// "" when there is nothing; else the ticks and whether it is whole, or why it does not read.
std::string read_as(const std::string& file)
{
    if (files::entry(file) == "nothing") return "";
    Recording recording;
    std::string error;
    if (!load_recording(file, recording, error)) return error;
    return std::to_string(recording.ticks) + (recording.complete ? " ticks, complete" : " ticks, cut short");
}

bool wait_for_a_second_recorded(ChildProcess& game, const std::string& file)
{
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (game.running() && std::chrono::steady_clock::now() < deadline) {
        Recording recording;
        std::string error;
        if (load_recording(file + ".partial", recording, error) && recording.ticks >= 60) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

// A stop request, then SIGKILL up to 40 ms later: before, during or after
// the end. FILE is never there cut short; the partial file is readable
// whenever it is there; one of them is.
TEST(EndKills, AKillAtARandomMomentOfTheEndLeavesAWholeRecording)
{
    TempFolder place{"shieldfall-free-kill-"};
    const std::string file = (place.path / "game.sfr").string();
    PrivateDisplay display(640, 480);
    ASSERT_TRUE(display.started());
    ChildProcess game = start_game(source_dir, {}, game_with({"--windowed", "--record", file}));
    ASSERT_TRUE(wait_for_a_second_recorded(game, file)) << game.err_so_far();
    const pid_t playing = playing_process(game);
    kill(game.pid, SIGTERM);
    std::this_thread::sleep_for(random_wait(40));
    kill(playing, SIGKILL);
    game.wait(exit_timeout);
    const std::string finished = read_as(file);
    const std::string partial = read_as(file + ".partial");
    std::cout << "FILE: " << (finished.empty() ? "nothing" : finished)
              << "; FILE.partial: " << (partial.empty() ? "nothing" : partial) << "\n";
    EXPECT_TRUE(finished.empty() || finished.ends_with(" ticks, complete")) << finished;
    EXPECT_TRUE(partial.empty() || partial.ends_with(" ticks, complete") || partial.ends_with(" ticks, cut short"))
        << partial;
    EXPECT_FALSE(finished.empty() && partial.empty());
    EXPECT_EQ(files::entry(file + ".compacting"), "nothing");
    if (finished.empty() || partial.empty()) return;
    ProcessOutcome told = start_game(source_dir, {}, game_with({"--record", file})).wait(exit_timeout);
    EXPECT_EQ(told.err, file + ": exists already, and a recording replaces no file; it is complete, and " + file +
                            ".partial holds the same recording and can be removed\n");
}

// The X server killed at a random moment of play: the recording is
// completed and verifies.
TEST(EndKills, TheDisplayKilledAtARandomMomentOfPlay)
{
    TempFolder place{"shieldfall-free-display-death-"};
    const std::string file = (place.path / "game.sfr").string();
    PrivateDisplay display(640, 480);
    ASSERT_TRUE(display.started());
    ChildProcess game = start_game(source_dir, {}, game_with({"--record", file}));
    ASSERT_TRUE(wait_for_a_second_recorded(game, file)) << game.err_so_far();
    std::this_thread::sleep_for(random_wait(1000));
    display.server.kill_and_reap();
    ProcessOutcome outcome = game.wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, file + ": the recording is complete\nLost the connection to the display.\n");
    EXPECT_TRUE(read_as(file).ends_with(" ticks, complete")) << read_as(file);
    GameCommand verifier = native_game();
    verifier.arguments = {"--verify", file};
    ProcessOutcome verified = start_game(source_dir, {}, verifier).wait(exit_timeout);
    EXPECT_NE(verified.out.find("equals the recorded digest"), std::string::npos) << verified.describe();
}

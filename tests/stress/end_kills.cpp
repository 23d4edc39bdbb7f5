// The real game's recording run free: killed at a random moment of its end, its display killed at a random moment of play.
// Outside the suite, on an X display: see writer_races.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "game_harness.h"
#include "recording_end.h"
#include "replay/recording.h"
#include "support/file_entries.h"
#include "support/recording_reads.h"

namespace {

std::chrono::milliseconds random_wait(int most)
{
    static std::mt19937 engine{std::random_device{}()};
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(engine));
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
    kill(game.pid, SIGTERM);
    std::this_thread::sleep_for(random_wait(40));
    kill(game.pid, SIGKILL);
    game.wait(exit_timeout);
    const std::string none = "cannot open: no such file";
    const std::string finished = read_as(file);
    const std::string partial = read_as(file + ".partial");
    std::cout << "FILE: " << finished << "; FILE.partial: " << partial << "\n";
    EXPECT_TRUE(finished == none || finished.ends_with(" ticks, complete")) << finished;
    EXPECT_TRUE(partial == none || partial.ends_with(" ticks, complete") || partial.ends_with(" ticks, cut short"))
        << partial;
    EXPECT_FALSE(finished == none && partial == none);
    EXPECT_EQ(files::entry(file + ".compacting"), "nothing");
    if (finished == none || partial == none) return;
    ProcessOutcome told = start_game(source_dir, {}, game_with({"--record", file})).wait(exit_timeout);
    EXPECT_EQ(told.err, complete_beside_partial_line(file));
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
    expect_the_displays_death_to_complete(display, game, file);
}

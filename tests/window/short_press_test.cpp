// Presses shorter than a frame: a tap of Escape ends the game, a tap of fire or a turn is a tick's.
// Presses shorter than a frame: the key goes down and up again within one
// wait for events, so that the key is never down when a tick looks. Every
// tap must still reach the next tick: Escape ends the game, and a recording
// of the game shows a run of ticks holding fire, or the turn, for each tap.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "game_harness.h"
#include "replay/cursor.h"
#include "replay/recording.h"

namespace {

// Time enough for the game to end after a tap, also in the sanitizer build:
// far more than a frame, far less than waiting for a hung game.
constexpr Seconds end_after_tap{10.0};
// Between taps, so that each one falls in a wait of its own, with ticks
// between them that see the key up.
constexpr auto between_taps = std::chrono::milliseconds(200);

// The key down and up again at once, in one burst of events.
void tap(const std::string& key)
{
    run_tool({"xdotool", "key", "--delay", "0", key});
}

// How many separate runs of ticks hold the control: one a tap.
int runs_holding(const Recording& recording, InputBits control)
{
    ReplayCursor cursor(recording);
    int runs = 0;
    bool held_before = false;
    while (!cursor.done()) {
        bool held = (cursor.next() & control) != 0;
        runs += held && !held_before ? 1 : 0;
        held_before = held;
    }
    return runs;
}

TEST(ShortPresses, ATapOfEscapeEndsTheGame)
{
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ChildProcess game = start_game(source_dir);
        wait_for_first_frame(game, "first-frame");
        tap("Escape");
        expect_clean_exit(game.wait(end_after_tap));
    }
}

TEST(ShortPresses, EveryTapOfFireAndOfATurnHoldsItsControlForATick)
{
    std::filesystem::path file = artifact_path(".sfr");
    std::filesystem::remove(file);
    GameCommand game = game_under_test();
    game.arguments = {"--record", file.string()};
    ChildProcess recording_game = start_game(source_dir, {}, game);
    wait_for_first_frame(recording_game, "first-frame");
    constexpr int taps = 5;
    for (int i = 0; i < taps; ++i) {
        tap("x");
        std::this_thread::sleep_for(between_taps);
        tap("Left");
        std::this_thread::sleep_for(between_taps);
    }
    expect_clean_exit(end_with_escape(recording_game));

    Recording recording;
    std::string error;
    ASSERT_TRUE(load_recording(file.string(), recording, error)) << file << ": " << error;
    EXPECT_EQ(runs_holding(recording, input_fire), taps);
    EXPECT_EQ(runs_holding(recording, input_left), taps);
}

} // namespace

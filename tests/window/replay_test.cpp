// Recording, replaying and verifying with the real game, in its window and under Wine.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "game_harness.h"

namespace {

ProcessOutcome run_to_end(const GameCommand& game)
{
    return start_game(source_dir, {}, game).wait(exit_timeout);
}

// --verify by this build's own game and by the game under test (the
// Windows one, say): both must rebuild the same world.
void expect_verified(const std::string& file, std::string_view verdict)
{
    GameCommand native = native_game();
    native.arguments = {"--verify", file};
    for (const GameCommand& verifier : {native, game_with({"--verify", file})}) {
        SCOPED_TRACE(verifier.describe());
        ProcessOutcome outcome = run_to_end(verifier);
        EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
        EXPECT_EQ(outcome.out.rfind(file + ": ", 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find(verdict), std::string::npos) << outcome.out;
    }
}

} // namespace

TEST(Recording, AGameRecordedInItsWindowVerifiesOnEveryBuild)
{
    std::string file = recording_path(".sfr");
    ChildProcess game = start_game(source_dir, {}, game_with({"--record", file}));
    wait_for_first_frame(game, "first-frame");
    {
        KeyHold fire("x");
        KeyHold turn("Right");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    expect_clean_exit(end_with_escape(game));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
    EXPECT_FALSE(std::filesystem::exists(file + ".compacting"));
    expect_verified(file, "equals the recorded digest");
}

TEST(Recording, AKilledGameLeavesItsPartialFileReadable)
{
    std::string file = recording_path(".sfr");
    ChildProcess game = start_game(source_dir, {}, game_with({"--record", file}));
    wait_for_first_frame(game, "first-frame");
    // More than a second: at least one block is on the disk.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    game.kill_and_reap();
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(std::filesystem::exists(file + ".partial"));
    expect_verified(file + ".partial", "cut short, no recorded digest to compare with");
}

TEST(Replay, EndsByItselfAfterTheLastTickAtSixtyTicksASecond)
{
    std::string file = idle_recording(".sfr", 150);
    auto start = std::chrono::steady_clock::now();
    ProcessOutcome outcome = run_to_end(game_with({"--replay", file}));
    Seconds took = std::chrono::steady_clock::now() - start;
    expect_clean_exit(outcome);
    // 150 ticks at 60 a second are 2.5 s of play.
    EXPECT_GE(took.count(), 2.4);
}

TEST(Replay, TheKeysDoNothingButEscape)
{
    std::string file = idle_recording(".sfr", 3600);
    ChildProcess game = start_game(source_dir, {}, game_with({"--replay", file}));
    Screenshot first = wait_for_first_frame(game, "first-frame");
    Screenshot firing = screenshot_while_holding("x", std::chrono::milliseconds(500), "x-held");
    // The recording holds nothing: no bullet flies, whatever is pressed.
    EXPECT_LT(newly_lit(first, firing, bullet_lane), bullet_pixels);
    ASSERT_TRUE(game.running());
    expect_clean_exit(end_with_escape(game));
}

TEST(Replay, ABadRecordingIsNamedBeforeAnyWindowOpens)
{
    std::string file = recording_path(".sfr");
    std::ofstream(file) << "not a recording\n";
    ProcessOutcome outcome = run_to_end(game_with({"--replay", file}));
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, game_under_test().as_printed(file + ": not a shieldfall recording\n"));
}

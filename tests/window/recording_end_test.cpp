// The end of a recorded game where it cannot end normally: the display dies, or the game is killed between its steps.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game_harness.h"
#include "replay/recording.h"
#include "support/file_entries.h"
#include "support/writer_steps.h"

namespace {

// The ticks of a recording and whether it is whole (ended by its trailer);
// none when it cannot be read.
struct Read {
    bool read = false;
    bool complete = false;
    std::uint64_t ticks = 0;
};

Read read_recording(const std::string& file)
{
    Recording recording;
    std::string error;
    if (!load_recording(file, recording, error)) return {};
    return {true, recording.complete, recording.ticks};
}

// Polls until the game's partial file holds a block of a second: the game
// is playing, past its start-up.
bool wait_for_a_second_recorded(ChildProcess& game, const std::string& file)
{
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (game.running() && std::chrono::steady_clock::now() < deadline) {
        if (read_recording(file + ".partial").ticks >= 60) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

// The X server killed while the game records: the game's own process
// completes the recording before it ends, and says where it is; the
// recording verifies.
TEST(RecordingEnd, TheDisplaysDeathInPlayLeavesACompleteRecording)
{
    if (!game_under_test().is_this_build()) GTEST_SKIP() << "Xlib's I/O errors under the native game only";
    TempFolder place{"shieldfall-display-death-"};
    const std::string file = (place.path / "game.sfr").string();
    PrivateDisplay display(640, 480);
    ASSERT_TRUE(display.started());
    ChildProcess game = start_game(source_dir, {}, game_with({"--record", file}));
    ASSERT_TRUE(wait_for_a_second_recorded(game, file)) << game.err_so_far();
    display.server.kill_and_reap();
    ProcessOutcome outcome = game.wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, file + ": the recording is complete\nLost the connection to the display.\n");
    EXPECT_EQ(files::entry(file + ".partial"), "nothing");
    const Read finished = read_recording(file);
    EXPECT_TRUE(finished.complete);
    EXPECT_GT(finished.ticks, 60u);
    GameCommand verifier = native_game();
    verifier.arguments = {"--verify", file};
    ProcessOutcome verified = start_game(source_dir, {}, verifier).wait(exit_timeout);
    EXPECT_TRUE(verified.exited_with(0)) << verified.describe();
    EXPECT_NE(verified.out.find("equals the recorded digest"), std::string::npos) << verified.out;
}

// A game killed (SIGKILL) at any step of its recording's end leaves at
// least one whole recording; where it leaves FILE beside a whole partial
// file, the next --record says that FILE is complete and the partial file
// can go. The games, one paused at each step, run side by side.
TEST(RecordingEnd, AKillAtEveryStepOfTheEndLeavesAWholeRecording)
{
    if (!game_under_test().is_this_build()) GTEST_SKIP() << "the test build of this build's own game";
    TempFolder place{"shieldfall-killed-end-"};
    PrivateDisplay display(640, 480);
    ASSERT_TRUE(display.started());
    struct Game {
        WriterStep step;
        std::string file;
        ChildProcess process;
    };
    std::vector<Game> games;
    for (WriterStep step : every_writer_step) {
        if (step == WriterStep::partial_made) continue; // before the game: no recording yet
        const std::string name(step_name(step));
        const std::string file = (place.path / (name + ".sfr")).string();
        GameCommand paused = native_game(SHIELDFALL_PAUSED_END_EXE);
        paused.arguments = {"--windowed", "--record", file};
        Command command = game_command(source_dir, {{"SHIELDFALL_PAUSE_AT", name}}, paused);
        command.out_path = artifact_path(std::string(".").append(name).append(".stdout"));
        command.err_path = artifact_path(std::string(".").append(name).append(".stderr"));
        games.push_back({step, file, start_game(command)});
    }
    for (Game& game : games) {
        SCOPED_TRACE(step_name(game.step));
        ASSERT_TRUE(wait_for_a_second_recorded(game.process, game.file)) << game.process.err_so_far();
        // A stop request ends the game its normal way, up to the pause.
        kill(game.process.pid, SIGTERM);
    }
    for (Game& game : games) {
        SCOPED_TRACE(step_name(game.step));
        const std::string paused = "paused at " + std::string(step_name(game.step)) + "\n";
        ASSERT_TRUE(wait_for_err(game.process, paused, exit_timeout)) << game.process.err_so_far();
        // The test build plays in its watcher's child, as the game does.
        kill(playing_process(game.process, native_game()), SIGKILL);
        game.process.wait(exit_timeout);

        const Read finished = read_recording(game.file);
        const Read partial = read_recording(game.file + ".partial");
        EXPECT_TRUE(finished.complete || partial.complete);
        const bool named = game.step != WriterStep::partial_complete && game.step != WriterStep::compact_written;
        const bool removed = game.step == WriterStep::partial_removed;
        EXPECT_EQ(finished.complete, named);
        EXPECT_EQ(partial.complete, !removed);
        EXPECT_EQ(partial.read, !removed);
        if (!named || removed) continue;
        GameCommand next = native_game();
        next.arguments = {"--record", game.file};
        ProcessOutcome told = start_game(source_dir, {}, next).wait(exit_timeout);
        EXPECT_TRUE(told.exited_with(1)) << told.describe();
        EXPECT_EQ(told.err, game.file + ": exists already, and a recording replaces no file; it is complete, and " +
                                game.file + ".partial holds the same recording and can be removed\n");
    }
}

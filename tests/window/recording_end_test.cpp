// The end of a recorded game where it cannot end normally: the display dies, or the game is killed between its steps.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_harness.h"
#include "recording_end.h"
#include "replay/recording.h"
#include "support/file_entries.h"
#include "support/writer_steps.h"

namespace {

// Whether a recording reads, and whether it is whole (ended by its trailer).
struct Read {
    bool read = false;
    bool complete = false;
};

Read read_recording(const std::string& file)
{
    Recording recording;
    std::string error;
    if (!load_recording(file, recording, error)) return {};
    return {true, recording.complete};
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
    expect_the_displays_death_to_complete(display, game, file);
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
        kill(game.process.pid, SIGKILL);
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
        EXPECT_EQ(told.err, complete_beside_partial_line(game.file));
    }
}

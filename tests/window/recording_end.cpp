// The checks of a recorded game's end that the real-window tests and the stress runs share.
#include "recording_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "replay/recording.h"
#include "support/file_entries.h"

// Gives up with false as soon as the game ends or start_timeout has passed, so a caller must check
// the result before going on.
bool wait_for_a_second_recorded(ChildProcess& game, const std::string& file)
{
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (game.running() && std::chrono::steady_clock::now() < deadline) {
        Recording recording;
        std::string error;
        // A failed load only means not yet: the error is dropped and the file is read afresh 20 ms
        // later. 60 ticks make the second.
        if (load_recording(file + ".partial", recording, error) && recording.ticks >= 60) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Call it once wait_for_a_second_recorded has returned true; the check for 60 ticks below relies
// on that.
void expect_the_displays_death_to_complete(PrivateDisplay& display, ChildProcess& game, const std::string& file)
{
    display.server.kill_and_reap();
    ProcessOutcome outcome = game.wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    // The whole of stderr is compared, so an additional line or the two in reverse order fails.
    EXPECT_EQ(outcome.err, file + ": the recording is complete\nLost the connection to the display.\n");
    EXPECT_EQ(files::entry(file + ".partial"), "nothing");
    Recording recording;
    std::string error;
    EXPECT_TRUE(load_recording(file, recording, error)) << error;
    EXPECT_TRUE(recording.complete);
    EXPECT_GE(recording.ticks, 60u);
    GameCommand verifier = native_game();
    verifier.arguments = {"--verify", file};
    ProcessOutcome verified = start_game(source_dir, {}, verifier).wait(exit_timeout);
    EXPECT_TRUE(verified.exited_with(0)) << verified.describe();
    // Status 0 alone would not show that the digests were compared.
    EXPECT_NE(verified.out.find("equals the recorded digest"), std::string::npos) << verified.out;
}

// Callers compare this with the whole of stderr, final newline included.
std::string complete_beside_partial_line(const std::string& file)
{
    return file + ": exists already, and a recording replaces no file; it is complete, and " + file +
           ".partial holds the same recording and can be removed\n";
}

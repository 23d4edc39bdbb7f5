// The checks of a recorded game's end that the real-window tests and the stress runs share.
#pragma once

#include <string>

#include "game_harness.h"

// Polls until the game's FILE.partial holds a block of a second: the game
// is playing, past its start-up.
bool wait_for_a_second_recorded(ChildProcess& game, const std::string& file);

// Kills the display's X server under the game recording into `file`: the
// game completes its recording, says where it is, and ends with status 1;
// the recording verifies, with at least its first second.
void expect_the_displays_death_to_complete(PrivateDisplay& display, ChildProcess& game, const std::string& file);

// The line of a --record FILE beside a FILE.partial of the same recording.
std::string complete_beside_partial_line(const std::string& file);

// Where start-up errors go: the standard error stream when it leads somewhere, else a message box.
#pragma once

#include <string_view>

// Writes the text to the standard error stream. On Windows, where a game
// started from Explorer has no such stream, text that cannot be written
// there is held for show_held_errors.
void print_error(std::string_view text);

// Shows what print_error held, all in one message box, and waits for the
// player to close it. Nothing to do where every error reached the stream.
void show_held_errors();

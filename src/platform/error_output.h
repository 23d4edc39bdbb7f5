// Where the program's text goes: the standard streams, else, on Windows, a console or a box.
#pragma once

#include <string_view>

// Writes the text (the help, the version, the verdict of a verification) to
// the standard output stream; false, having said why on standard error,
// when the stream does not take it whole (a full disk, a closed stream). On
// Windows, where a game started from Explorer or a console has no such
// stream, it goes to the console of the program that started the game when
// there is one, else into a message box, which waits for the player.
bool print_output(std::string_view text);

// Writes the text to the standard error stream. On Windows, where a game
// started from Explorer has no such stream, text that cannot be written
// there is held for show_held_errors.
void print_error(std::string_view text);

// Shows what print_error held, all in one message box, and waits for the
// player to close it. Nothing to do where every error reached the stream.
void show_held_errors();

// Standard error is a terminal: a line of progress may be shown there.
bool error_output_is_terminal();

// Writes the text to standard error at once, and nothing else: a line of
// progress, never held for later.
void print_progress(std::string_view text);

// For the system's print_output: output that did not arrive whole is a
// failure, said on standard error with the system's reason (errno's value,
// 0 for none given). Returns false.
bool output_failed(int cause);

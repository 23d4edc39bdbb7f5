// The command line: a table of options, parsed into the description of one run.
#pragma once

#include <string>

// The program's name, as the usage line gives it.
constexpr const char* program_name = "shieldfall";

// How the game itself runs. Empty names: the game as it always is.
struct GameOptions {
    std::string record_file;  // --record: every tick's controls written to this file
    std::string replay_file;  // --replay: this recording shown instead of the keys
};

enum class ProgramAction { play, verify, usage_error };

struct CommandLine {
    ProgramAction action = ProgramAction::play;
    GameOptions game;
    std::string verify_file;  // --verify: this recording checked without a window
    std::string error;        // with usage_error: what was wrong, one sentence
};

// One option: its name (with the dashes), the name of its value in the
// usage line (none when it takes no value; a value is the next argument),
// and how it sets the command line.
struct OptionSpec {
    const char* name;
    const char* value_name;
    void (*apply)(CommandLine& line, const char* value);
};

// Unknown options, missing values, other arguments and options that
// exclude each other make a usage error; the first one is kept. No
// arguments at all: the game as it always is.
CommandLine parse_command_line(int argc, const char* const* argv);

// "Usage: shieldfall [--record FILE] ..." without a newline.
std::string usage_line();
// The one line printed for a usage error.
std::string usage_error_line(const CommandLine& line);

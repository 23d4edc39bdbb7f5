// The command line: a table of options, parsed into the description of one run.
#pragma once

#include <span>
#include <string>

// The program's name: its window's title, the start of its usage and version lines.
constexpr const char* program_name = "shieldfall";

// How the game itself runs. The defaults: the game as it always is.
struct GameOptions {
    bool windowed = false;   // --windowed: a decorated window; the screen's mode is left alone
    bool borderless = false; // --borderless: full screen at the screen's own mode, left alone
    bool muted = false;      // --mute: the sound starts off
    std::string record_file; // --record: every tick's controls written to this file
    std::string replay_file; // --replay: this recording shown instead of the keys
};

// What the program does with its command line; later ones win over earlier
// ones (help asked for with the version shows the help).
enum class ProgramAction { play, verify, show_version, show_help, usage_error };

struct CommandLine {
    ProgramAction action = ProgramAction::play;
    GameOptions game;
    std::string verify_file; // --verify: this recording checked without a window
    std::string error;       // with usage_error: what was wrong, one sentence
};

// One option: its name (with the dashes), the name of its value in the help
// (none when it takes no value; a value is the next argument), what it does,
// and how it sets the command line.
struct OptionSpec {
    const char* name;
    const char* value_name;
    const char* help;
    void (*apply)(CommandLine& line, const char* value);
};

// Every option, in the order the usage and the help list them.
std::span<const OptionSpec> option_table();

// Unknown options, missing (or empty) values, values that start with "-"
// (an option where a FILE should be), other arguments and options that
// exclude each other make a usage error; the first one is kept. Without
// one, help wins over the version, the version over verifying or playing.
CommandLine parse_command_line(int argc, const char* const* argv,
                               std::span<const OptionSpec> options = option_table());

// "Usage: shieldfall [--windowed] ..." without a newline.
std::string usage_line(std::span<const OptionSpec> options = option_table());
// The usage line and one line for each option, for --help.
std::string options_help(std::span<const OptionSpec> options = option_table());
// The one line printed for a usage error.
std::string usage_error_line(const CommandLine& line);
// "shieldfall 1.0.0" and a newline.
std::string version_line();

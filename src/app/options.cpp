// Parsing the command line against the option table, and the texts of help, usage and version.
#include "app/options.h"

#include <algorithm>
#include <string_view>

#include "base/printable.h"
#include "base/version.h"

namespace {

// Leans on the order in which ProgramAction declares its values: the larger one stays, so "--help
// --version" and "--version --help" both end as show_help. Reordering the enum changes which
// request wins.
void ask_for(CommandLine& line, ProgramAction action)
{
    line.action = std::max(line.action, action);
}

// The lambdas capture nothing, so each converts to the plain function pointer in OptionSpec. Those
// with a null value name are called with a null value and must not read it.
constexpr OptionSpec game_options[] = {
    {"--windowed", nullptr, "play in a resizable window; the screen's resolution stays as it is",
     [](CommandLine& line, const char*) { line.game.windowed = true; }},
    {"--borderless", nullptr, "play full screen at the screen's own resolution, the picture scaled",
     [](CommandLine& line, const char*) { line.game.borderless = true; }},
    {"--mute", nullptr, "start with the sound off (M turns it on and off)",
     [](CommandLine& line, const char*) { line.game.muted = true; }},
    {"--help", nullptr, "print this help and exit",
     [](CommandLine& line, const char*) { ask_for(line, ProgramAction::show_help); }},
    {"--version", nullptr, "print the name and version and exit",
     [](CommandLine& line, const char*) { ask_for(line, ProgramAction::show_version); }},
    {"--record", "FILE", "write every tick's controls to FILE",
     [](CommandLine& line, const char* file) { line.game.record_file = file; }},
    {"--replay", "FILE", "show the recording in FILE instead of playing",
     [](CommandLine& line, const char* file) { line.game.replay_file = file; }},
    {"--verify", "FILE", "check the recording in FILE without a window, then exit",
     [](CommandLine& line, const char* file) {
         // With --help or --version also given, the action stays theirs, but verify_file is set
         // all the same and still counts in runs_asked_for.
         ask_for(line, ProgramAction::verify);
         line.verify_file = file;
     }},
};

// Only the whole name matches: "--rec" or "--record=FILE" gives null, which the parser reports.
// The pointer leads into the caller's table and lives as long as that does.
const OptionSpec* find_option(std::span<const OptionSpec> options, std::string_view name)
{
    for (const OptionSpec& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

// Builds a fresh CommandLine, so whatever earlier options had set is dropped along with the action
// they asked for.
CommandLine usage_error(std::string text)
{
    return {.action = ProgramAction::usage_error, .game = {}, .verify_file = {}, .error = std::move(text)};
}

// "--record FILE", or the bare name of an option without a value.
std::string synopsis(const OptionSpec& option)
{
    std::string text = option.name;
    if (option.value_name != nullptr) text.append(" ").append(option.value_name);
    return text;
}

// Recording, replaying and verifying are three different runs.
int runs_asked_for(const CommandLine& line)
{
    // Each test adds 0 or 1. One option given twice still counts once, its last file kept.
    return !line.game.record_file.empty() + !line.game.replay_file.empty() + !line.verify_file.empty();
}

} // namespace

std::span<const OptionSpec> option_table()
{
    return game_options;
}

CommandLine parse_command_line(int argc, const char* const* argv, std::span<const OptionSpec> options)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        const OptionSpec* option = find_option(options, argument);
        if (option == nullptr) {
            const char* what = argument.starts_with('-') ? "Unknown option" : "Unexpected argument";
            return usage_error(std::string(what) + " \"" + printable(argument) + "\".");
        }
        const char* value = nullptr;
        if (option->value_name != nullptr) {
            // The end of the arguments is tested first, so argv[i + 1] is read only when it is a
            // real argument.
            if (i + 1 == argc || argv[i + 1][0] == '\0')
                return usage_error("Option \"" + std::string(argument) + "\" needs a value.");
            // Moving i on consumes the value; otherwise the loop would take it for an argument of
            // its own.
            value = argv[++i];
            // "--record --windowed" is a forgotten value, not a file to make.
            if (value[0] == '-')
                return usage_error("Option \"" + std::string(argument) + "\" needs a " + option->value_name +
                                   ", not the option-like \"" + printable(value) + "\" (a " +
                                   option->value_name + " of that name is written \"./" + printable(value) + "\").");
        }
        option->apply(line, value);
    }
    // Checked once everything is parsed, so the order of the options doesn't matter, and the
    // conflict is an error even beside --help.
    if (runs_asked_for(line) > 1) return usage_error("Only one of --record, --replay and --verify at a time.");
    if (line.game.windowed && line.game.borderless)
        return usage_error("Only one of --windowed and --borderless at a time.");
    return line;
}

std::string usage_line(std::span<const OptionSpec> options)
{
    std::string text = std::string("Usage: ") + program_name;
    for (const OptionSpec& option : options) text.append(" [").append(synopsis(option)).append("]");
    return text;
}

std::string options_help(std::span<const OptionSpec> options)
{
    std::size_t width = 0;
    // Measured over the same options as printed below, so no name is longer than width and the
    // unsigned subtraction there cannot wrap.
    for (const OptionSpec& option : options) width = std::max(width, synopsis(option).size());
    std::string text = usage_line(options) + "\n\nOptions:\n";
    for (const OptionSpec& option : options) {
        std::string name = synopsis(option);
        // The help texts line up two spaces after the longest name: with "--record FILE" (13) the
        // longest, "--mute" (6) is followed by 13 - 6 + 2 = 9 spaces.
        text.append("  ").append(name).append(width - name.size() + 2, ' ').append(option.help).append("\n");
    }
    return text;
}

std::string usage_error_line(const CommandLine& line)
{
    // The error is already a full sentence with its stop, and usage_line has no newline, so both
    // the space and the newline are added here.
    return line.error + " " + usage_line() + "\n";
}

std::string version_line()
{
    return std::string(program_name) + " " + game_version + "\n";
}

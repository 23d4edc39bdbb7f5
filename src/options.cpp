// Parsing the command line against the option table, and the usage line.
#include "options.h"

#include <string_view>

namespace {

// Both the parser and the usage line walk this table, so an entry added here is accepted and
// listed in this order. One that excludes the others must also be counted in runs_asked_for.
constexpr OptionSpec options[] = {
    {"--record", "FILE", [](CommandLine& line, const char* file) { line.game.record_file = file; }},
    {"--replay", "FILE", [](CommandLine& line, const char* file) { line.game.replay_file = file; }},
    {"--verify", "FILE",
     [](CommandLine& line, const char* file) {
         line.action = ProgramAction::verify;
         line.verify_file = file;
     }},
};

const OptionSpec* find_option(std::string_view name)
{
    for (const OptionSpec& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

CommandLine usage_error(std::string text)
{
    // Builds a fresh result, so settings from options already parsed are dropped along with the
    // failed line.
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
    // Each test adds 0 or 1: --record a --replay b gives 2 and is refused, while --record a
    // --record b gives 1 and keeps b.
    return !line.game.record_file.empty() + !line.game.replay_file.empty() + !line.verify_file.empty();
}

} // namespace

CommandLine parse_command_line(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        const OptionSpec* option = find_option(argument);
        if (option == nullptr) {
            const char* what = argument.starts_with('-') ? "Unknown option" : "Unexpected argument";
            return usage_error(std::string(what) + " \"" + std::string(argument) + "\".");
        }
        const char* value = nullptr;
        if (option->value_name != nullptr) {
            // The bounds test comes first, so argv[i + 1] is read only when it exists. An empty
            // value is refused because an empty file name stands for an option not given.
            if (i + 1 == argc || argv[i + 1][0] == '\0')
                return usage_error("Option \"" + std::string(argument) + "\" needs a value.");
            // Steps over the value so the loop does not parse it as an option; it is taken even if
            // it starts with a dash.
            value = argv[++i];
        }
        option->apply(line, value);
    }
    // Checked after the loop, so the order of the options does not matter and an unknown option is
    // reported first.
    if (runs_asked_for(line) > 1) return usage_error("Only one of --record, --replay and --verify at a time.");
    return line;
}

std::string usage_line()
{
    std::string text = std::string("Usage: ") + program_name;
    for (const OptionSpec& option : options) text.append(" [").append(synopsis(option)).append("]");
    return text;
}

std::string usage_error_line(const CommandLine& line)
{
    return line.error + " " + usage_line() + "\n";
}

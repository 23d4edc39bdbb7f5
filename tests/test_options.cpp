#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

CommandLine parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "shieldfall");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

struct Case {
    std::vector<const char*> args;
    ProgramAction action;
    bool windowed;
    std::string error;
};

TEST(CommandLine, ParsesEachOptionAndRefusesTheRest)
{
    const Case cases[] = {
        {{}, ProgramAction::play, false, ""},
        {{"--windowed"}, ProgramAction::play, true, ""},
        {{"--windowed", "--windowed"}, ProgramAction::play, true, ""},
        {{"--help"}, ProgramAction::show_help, false, ""},
        {{"--version"}, ProgramAction::show_version, false, ""},
        // Help wins over the version, in either order.
        {{"--version", "--help"}, ProgramAction::show_help, false, ""},
        {{"--help", "--version"}, ProgramAction::show_help, false, ""},
        {{"--windowed", "--version"}, ProgramAction::show_version, true, ""},
        // A usage error wins over everything, and names the first bad argument.
        {{"--help", "--fullscreen"}, ProgramAction::usage_error, false, "Unknown option \"--fullscreen\"."},
        {{"-w"}, ProgramAction::usage_error, false, "Unknown option \"-w\"."},
        {{"--"}, ProgramAction::usage_error, false, "Unknown option \"--\"."},
        {{"--Windowed"}, ProgramAction::usage_error, false, "Unknown option \"--Windowed\"."},
        {{"--windowed=1"}, ProgramAction::usage_error, false, "Unknown option \"--windowed=1\"."},
        {{"level1", "--bogus"}, ProgramAction::usage_error, false, "Unexpected argument \"level1\"."},
        {{""}, ProgramAction::usage_error, false, "Unexpected argument \"\"."},
    };
    for (const Case& c : cases) {
        CommandLine line = parse(c.args);
        std::string args = testing::PrintToString(c.args);
        EXPECT_EQ(line.action, c.action) << args;
        if (c.action != ProgramAction::usage_error) {
            EXPECT_EQ(line.game.windowed, c.windowed) << args;
        }
        EXPECT_EQ(line.error, c.error) << args;
    }
}

// A table as another option would extend it: one that takes a value.
std::vector<std::string> taken_values;

constexpr OptionSpec extended_options[] = {
    {"--windowed", nullptr, "play in a window", [](CommandLine& line, const char*) { line.game.windowed = true; }},
    {"--record", "FILE", "write the run to FILE", [](CommandLine&, const char* value) { taken_values.push_back(value); }},
};

CommandLine parse_extended(std::vector<const char*> args)
{
    taken_values.clear();
    args.insert(args.begin(), "shieldfall");
    return parse_command_line(static_cast<int>(args.size()), args.data(), extended_options);
}

TEST(CommandLine, AnOptionWithAValueTakesTheNextArgument)
{
    CommandLine line = parse_extended({"--record", "run.txt", "--windowed"});
    EXPECT_EQ(line.action, ProgramAction::play);
    EXPECT_TRUE(line.game.windowed);
    EXPECT_EQ(taken_values, std::vector<std::string>{"run.txt"});

    // Whatever follows is the value, even a name of an option.
    line = parse_extended({"--record", "--windowed"});
    EXPECT_EQ(line.action, ProgramAction::play);
    EXPECT_FALSE(line.game.windowed);
    EXPECT_EQ(taken_values, std::vector<std::string>{"--windowed"});

    line = parse_extended({"--windowed", "--record"});
    EXPECT_EQ(line.action, ProgramAction::usage_error);
    EXPECT_EQ(line.error, "Option \"--record\" needs a value.");
}

TEST(CommandLine, UsageAndHelpListEveryOptionOfTheTableInOneColumn)
{
    std::string usage = usage_line(extended_options);
    EXPECT_EQ(usage, "Usage: shieldfall [--windowed] [--record FILE]");
    EXPECT_EQ(options_help(extended_options), usage + "\n"
                                                      "\n"
                                                      "Options:\n"
                                                      "  --windowed     play in a window\n"
                                                      "  --record FILE  write the run to FILE\n");
    // The game's own table: every option in the usage and the help.
    for (const OptionSpec& option : option_table()) {
        EXPECT_NE(usage_line().find(std::string("[") + option.name + "]"), std::string::npos) << option.name;
        EXPECT_NE(options_help().find(std::string("  ") + option.name + " "), std::string::npos) << option.name;
        EXPECT_NE(options_help().find(option.help), std::string::npos) << option.name;
    }
}

TEST(CommandLine, TheUsageErrorIsOneLine)
{
    CommandLine line = parse({"--bogus"});
    EXPECT_EQ(usage_error_line(line), "Unknown option \"--bogus\". " + usage_line() + "\n");
}

TEST(CommandLine, VersionLineNamesTheProgram)
{
    std::string version = version_line();
    EXPECT_TRUE(version.starts_with("shieldfall ")) << version;
    EXPECT_TRUE(version.ends_with("\n"));
    EXPECT_EQ(version.find('\n'), version.size() - 1);
    EXPECT_GT(version.size(), std::string("shieldfall \n").size());
}

} // namespace

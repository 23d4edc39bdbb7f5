/*
 * Feeds word lists to parse_command_line and checks the resulting action, file names and error
 * text. The parse() helper supplies the program name, so the tables hold just what a user would
 * type. Successful cases compare every file field, while mistakes are compared as the complete
 * printed line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

CommandLine parse(std::vector<const char*> words)
{
    // The parser expects argv[0] to be the program, so with no words it still gets a count of 1.
    // The vector is a copy, so a table's own words stay unchanged.
    words.insert(words.begin(), "shieldfall");
    return parse_command_line(static_cast<int>(words.size()), words.data());
}

} // namespace

TEST(CommandLine, NoArgumentsIsTheGameAsItAlwaysIs)
{
    CommandLine line = parse({});
    EXPECT_EQ(line.action, ProgramAction::play);
    EXPECT_EQ(line.game.record_file, "");
    EXPECT_EQ(line.game.replay_file, "");
    EXPECT_EQ(line.verify_file, "");
}

TEST(CommandLine, EachOptionSetsItsPart)
{
    // The file names not set by a case are expected to be empty, which catches a value stored
    // under the wrong option.
    struct Case {
        std::vector<const char*> words;
        ProgramAction action;
        std::string record, replay, verify;
    };
    const Case cases[] = {
        {{"--record", "game.sfr"}, ProgramAction::play, "game.sfr", "", ""},
        {{"--replay", "game.sfr"}, ProgramAction::play, "", "game.sfr", ""},
        {{"--verify", "game.sfr.partial"}, ProgramAction::verify, "", "", "game.sfr.partial"},
        // A value that looks like an option is still the value.
        {{"--record", "--replay"}, ProgramAction::play, "--replay", "", ""},
        // The last of the same option wins.
        {{"--replay", "a", "--replay", "b"}, ProgramAction::play, "", "b", ""},
    };
    for (const Case& c : cases) {
        CommandLine line = parse(c.words);
        SCOPED_TRACE(c.words.front());
        EXPECT_EQ(line.action, c.action) << line.error;
        EXPECT_EQ(line.game.record_file, c.record);
        EXPECT_EQ(line.game.replay_file, c.replay);
        EXPECT_EQ(line.verify_file, c.verify);
    }
}

TEST(CommandLine, MistakesGiveOneUsageLine)
{
    // Spelled out here, not taken from usage_line(), so a change to the wording has to be made in
    // both places.
    const std::string usage = "Usage: shieldfall [--record FILE] [--replay FILE] [--verify FILE]";
    EXPECT_EQ(usage_line(), usage);
    struct Case {
        std::vector<const char*> words;
        std::string error;
    };
    // An empty value counts as a missing one, and a conflict gives the same message whichever
    // option comes first.
    const Case cases[] = {
        {{"--fullscreen"}, "Unknown option \"--fullscreen\"."},
        {{"game.sfr"}, "Unexpected argument \"game.sfr\"."},
        {{"--record"}, "Option \"--record\" needs a value."},
        {{"--verify", ""}, "Option \"--verify\" needs a value."},
        {{"--record", "a.sfr", "--replay", "b.sfr"}, "Only one of --record, --replay and --verify at a time."},
        {{"--verify", "a.sfr", "--record", "b.sfr"}, "Only one of --record, --replay and --verify at a time."},
        // The first mistake is the one told.
        {{"-x", "--record"}, "Unknown option \"-x\"."},
    };
    for (const Case& c : cases) {
        CommandLine line = parse(c.words);
        EXPECT_EQ(line.action, ProgramAction::usage_error) << c.error;
        // Error, one space, usage and a newline: for "-x" the line starts with Unknown option
        // "-x". Usage: shieldfall.
        EXPECT_EQ(usage_error_line(line), c.error + " " + usage + "\n");
    }
}

// Tests of the command line: the option table, usage errors, help and version texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

// Builds the argument array a real start would give and hands it to the parser. The words are
// taken by value, so the program name put in front never shows up in the caller's case, which is
// printed or read again after the call.
CommandLine parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "shieldfall");
    // The count includes the program name, so no words at all still gives 1. No null pointer
    // follows the last word, so the parser has to stop at the count. The array is gone after the
    // return, while the words are literals that last: a result may keep a pointer to a word, but
    // not one into the array.
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

// One command line and what must come of it. The two flags are compared only when the action is
// not a usage error.
struct Case {
    std::vector<const char*> args;
    ProgramAction action;
    bool windowed;
    std::string error;
    // Last and defaulted, so that only the rows about this flag need to name it.
    bool borderless = false;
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
        {{"--verify", "a.sfr", "--help"}, ProgramAction::show_help, false, ""},
        {{"--version", "--verify", "a.sfr"}, ProgramAction::show_version, false, ""},
        {{"--windowed", "--record", "a.sfr"}, ProgramAction::play, true, ""},
        {{"--borderless"}, ProgramAction::play, false, "", true},
        {{"--borderless", "--replay", "a.sfr"}, ProgramAction::play, false, "", true},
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
        // The whole list of words labels a failure, since many rows share the same action.
        std::string args = testing::PrintToString(c.args);
        EXPECT_EQ(line.action, c.action) << args;
        // After a usage error the game's settings are left open: words before the bad one may or
        // may not have been applied.
        if (c.action != ProgramAction::usage_error) {
            EXPECT_EQ(line.game.windowed, c.windowed) << args;
            EXPECT_EQ(line.game.borderless, c.borderless) << args;
        }
        // Compared for every row, so a command line that is accepted must also leave the error
        // empty.
        EXPECT_EQ(line.error, c.error) << args;
    }
}

// A small table of its own, so that the help's layout can be written out.
constexpr OptionSpec two_options[] = {
    {"--windowed", nullptr, "play in a window", [](CommandLine& line, const char*) { line.game.windowed = true; }},
    {"--record", "FILE", "write the run to FILE",
     [](CommandLine& line, const char* file) { line.game.record_file = file; }},
};

// The exact layout is checked on the small table, where it can be written out; the game's own
// table is only searched for each option's text, so this test holds when an option is added.
TEST(CommandLine, UsageAndHelpListEveryOptionOfTheTableInOneColumn)
{
    std::string usage = usage_line(two_options);
    EXPECT_EQ(usage, "Usage: shieldfall [--windowed] [--record FILE]");
    // The help texts start two spaces after the widest synopsis. "--record FILE" has 13
    // characters, so the column is 15 wide after the indent, and "--windowed" with its 10 gets 5
    // spaces.
    EXPECT_EQ(options_help(two_options), usage + "\n"
                                                      "\n"
                                                      "Options:\n"
                                                      "  --windowed     play in a window\n"
                                                      "  --record FILE  write the run to FILE\n");
    // The game's own table: every option in the usage and the help.
    for (const OptionSpec& option : option_table()) {
        std::string synopsis = option.name;
        // A null value name marks an option that takes no value; its synopsis is the bare name.
        if (option.value_name != nullptr) synopsis.append(" ").append(option.value_name);
        EXPECT_NE(usage_line().find("[" + synopsis + "]"), std::string::npos) << synopsis;
        // The newline and indent tie the match to the start of a line, so a mention of the option
        // inside another's help text does not count.
        EXPECT_NE(options_help().find("\n  " + synopsis + " "), std::string::npos) << synopsis;
        EXPECT_NE(options_help().find(option.help), std::string::npos) << synopsis;
    }
}

TEST(CommandLine, VersionLineNamesTheProgram)
{
    std::string version = version_line();
    EXPECT_TRUE(version.starts_with("shieldfall ")) << version;
    EXPECT_TRUE(version.ends_with("\n"));
    // The first newline is also the last character, so the text is exactly one line.
    EXPECT_EQ(version.find('\n'), version.size() - 1);
    // Something must stand between the name and the newline: the bare "shieldfall \n" has 12
    // characters, so at least 13 are needed.
    EXPECT_GT(version.size(), std::string("shieldfall \n").size());
}

} // namespace

// With only the program name given, the action is play and no file is named to record, replay or
// verify.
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
    // Hides the file's other Case inside this test.
    struct Case {
        std::vector<const char*> words;
        ProgramAction action;
        // All three are compared in every row, so an option that also filled another's file would
        // fail.
        std::string record, replay, verify;
    };
    const Case cases[] = {
        {{"--record", "game.sfr"}, ProgramAction::play, "game.sfr", "", ""},
        {{"--replay", "game.sfr"}, ProgramAction::play, "", "game.sfr", ""},
        {{"--verify", "game.sfr.partial"}, ProgramAction::verify, "", "", "game.sfr.partial"},
        // A file whose name starts with "-" is named by its path.
        {{"--record", "./--replay"}, ProgramAction::play, "./--replay", "", ""},
        // The last of the same option wins.
        {{"--replay", "a", "--replay", "b"}, ProgramAction::play, "", "b", ""},
    };
    for (const Case& c : cases) {
        CommandLine line = parse(c.words);
        // Reads the first word, so each row needs at least one; a row without words belongs in the
        // test above.
        SCOPED_TRACE(c.words.front());
        EXPECT_EQ(line.action, c.action) << line.error;
        EXPECT_EQ(line.game.record_file, c.record);
        EXPECT_EQ(line.game.replay_file, c.replay);
        EXPECT_EQ(line.verify_file, c.verify);
    }
}

TEST(CommandLine, MistakesGiveOneUsageLine)
{
    // Written out in full and in the table's order, so adding, renaming or moving an option in the
    // game's table means changing this text too.
    const std::string usage =
        "Usage: shieldfall [--windowed] [--borderless] [--mute] [--help] [--version] [--record FILE] "
        "[--replay FILE] [--verify FILE]";
    EXPECT_EQ(usage_line(), usage);
    struct Case {
        std::vector<const char*> words;
        // Only the sentence about the mistake; the usage is joined on below.
        std::string error;
    };
    // Control characters come out as visible escapes: the newline byte in the "--bad" row becomes
    // the four characters \x0a, which keeps the message on one line.
    const Case cases[] = {
        {{"--fullscreen"}, "Unknown option \"--fullscreen\"."},
        {{"game.sfr"}, "Unexpected argument \"game.sfr\"."},
        {{"--record"}, "Option \"--record\" needs a value."},
        {{"--verify", ""}, "Option \"--verify\" needs a value."},
        {{"--record", "a.sfr", "--replay", "b.sfr"}, "Only one of --record, --replay and --verify at a time."},
        {{"--verify", "a.sfr", "--record", "b.sfr"}, "Only one of --record, --replay and --verify at a time."},
        // A window, or the whole screen: not both.
        {{"--borderless", "--windowed"}, "Only one of --windowed and --borderless at a time."},
        // The first mistake is the one told.
        {{"-x", "--record"}, "Unknown option \"-x\"."},
        // A value that looks like an option is a value forgotten, not a file to make or read.
        {{"--record", "--windowed"},
         "Option \"--record\" needs a FILE, not the option-like \"--windowed\" (a FILE of that name is written "
         "\"./--windowed\")."},
        {{"--verify", "-"}, "Option \"--verify\" needs a FILE, not the option-like \"-\" (a FILE of that name is "
                            "written \"./-\")."},
        // Whatever the words hold, the error is one line.
        {{"--bad\noption\x1b[2J"}, "Unknown option \"--bad\\x0aoption\\x1b[2J\"."},
        {{"--replay", "-\r"}, "Option \"--replay\" needs a FILE, not the option-like \"-\\x0d\" (a FILE of that name "
                              "is written \"./-\\x0d\")."},
    };
    for (const Case& c : cases) {
        CommandLine line = parse(c.words);
        EXPECT_EQ(line.action, ProgramAction::usage_error) << c.error;
        // The full text is the sentence, one space, the usage and a single closing newline, as in
        // "Option "--record" needs a value. Usage: shieldfall ...".
        EXPECT_EQ(usage_error_line(line), c.error + " " + usage + "\n");
    }
}

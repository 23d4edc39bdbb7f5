// Recording, replaying and verifying with the real game, in its window and under Wine.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "game_harness.h"
#include "recording_end.h"
#include "support/file_entries.h"
#include "support/raw_recording.h"

namespace {

using files::entry;
using files::listing;

ProcessOutcome run_to_end(const GameCommand& game)
{
    return start_game(source_dir, {}, game).wait(exit_timeout);
}

// --verify by this build's own game and by the game under test (the
// Windows one, say): both must rebuild the same world.
void expect_verified(const std::string& file, std::string_view verdict)
{
    GameCommand native = native_game();
    native.arguments = {"--verify", file};
    for (const GameCommand& verifier : {native, game_with({"--verify", file})}) {
        SCOPED_TRACE(verifier.describe());
        ProcessOutcome outcome = run_to_end(verifier);
        EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
        EXPECT_EQ(outcome.out.rfind(file + ": ", 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find(verdict), std::string::npos) << outcome.out;
    }
}

// A folder of the test's own, as the game's working folder. Not the
// artefacts': what a refused game leaves behind there would go unseen.
struct Workplace {
    TempFolder folder{"shieldfall-recording-"};

    std::string path(const std::string& name) const { return (folder.path / name).string(); }
    // The game under test in this folder; it needs no images to refuse a
    // recording, which ends the run before the window opens.
    Command game(std::vector<std::string> arguments) const
    {
        return game_command(folder.path, {}, game_with(std::move(arguments)));
    }
};

// One line on standard error, as the game under test prints it.
std::string printed(const std::string& line)
{
    return game_under_test().as_printed(line + "\n");
}

// A line that begins and ends so, with anything but a line end between.
void expect_one_line(const std::string& err, const std::string& begins, const std::string& ends = "")
{
    const std::string line_end = game_under_test().as_printed("\n");
    EXPECT_TRUE(err.starts_with(begins)) << err;
    EXPECT_TRUE(err.ends_with(ends + line_end)) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

} // namespace

TEST(Recording, AGameRecordedInItsWindowVerifiesOnEveryBuild)
{
    std::string file = recording_path(".sfr");
    ChildProcess game = start_game(source_dir, {}, game_with({"--record", file}));
    wait_for_first_frame(game, "first-frame");
    {
        KeyHold fire("x");
        KeyHold turn("Right");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    expect_clean_exit(end_with_escape(game));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
    EXPECT_FALSE(std::filesystem::exists(file + ".compacting"));
    expect_verified(file, "equals the recorded digest");
}

TEST(Recording, AKilledGameLeavesItsPartialFileReadable)
{
    std::string file = recording_path(".sfr");
    ChildProcess game = start_game(source_dir, {}, game_with({"--record", file}));
    wait_for_first_frame(game, "first-frame");
    ASSERT_TRUE(wait_for_a_second_recorded(game, file)) << "no block of the recording on the disk";
    game.kill_and_reap();
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(std::filesystem::exists(file + ".partial"));
    expect_verified(file + ".partial", "cut short, no recorded digest to compare with");
}

TEST(Replay, EndsByItselfAfterTheLastTickAtSixtyTicksASecond)
{
    std::string file = idle_recording(".sfr", 150);
    auto start = std::chrono::steady_clock::now();
    ProcessOutcome outcome = run_to_end(game_with({"--replay", file}));
    Seconds took = std::chrono::steady_clock::now() - start;
    expect_clean_exit(outcome);
    // 150 ticks at 60 a second are 2.5 s of play.
    EXPECT_GE(took.count(), 2.4);
}

TEST(Replay, TheKeysDoNothingButEscape)
{
    std::string file = idle_recording(".sfr", 3600);
    ChildProcess game = start_game(source_dir, {}, game_with({"--replay", file}));
    Screenshot first = wait_for_first_frame(game, "first-frame");
    Screenshot firing = screenshot_while_holding("x", std::chrono::milliseconds(500), "x-held");
    // The recording holds nothing: no bullet flies, whatever is pressed.
    EXPECT_LT(newly_lit(first, firing, bullet_lane), bullet_pixels);
    ASSERT_TRUE(game.running());
    expect_clean_exit(end_with_escape(game));
}

TEST(Replay, ABadRecordingIsNamedBeforeAnyWindowOpens)
{
    std::string file = recording_path(".sfr");
    std::ofstream(file) << "not a recording\n";
    ProcessOutcome outcome = run_to_end(game_with({"--replay", file}));
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, game_under_test().as_printed(file + ": not a shieldfall recording\n"));
}

// Whatever is at the name, at its partial file's or its compacting file's
// (a recording, a crash's leftover partial file, links, a FIFO, a device, a
// folder), a refused --record leaves it exactly as it was, says so in one
// line and ends with status 1 before any window opens; so do the names of
// Windows' devices there, and an option where FILE should be (status 2).
TEST(Recording, ARefusedRecordLeavesEverythingAsItWas)
{
    const bool windows = game_under_test().is_windows_program();
    const std::string pilot = read_file(source_dir / "tests/data/linux-pilot.sfr");
    const std::string taken = ": exists already, and a recording replaces no file";
    const std::string leftover = ".partial: exists already (a recording left by a game that did not end? --replay and "
                                 "--verify take it as it is); move it away to record game.sfr";
    struct Case {
        const char* name;
        std::function<void(const Workplace&)> plant;
        std::string file;
        int status;
        std::string error;
    };
    auto write_at = [](const char* name, const std::string& bytes) {
        return [=](const Workplace& place) { files::write(place.path(name), bytes); };
    };
    auto link_at = [](const char* name) {
        return [=](const Workplace& place) {
            files::write(place.path("victim"), "the victim's data");
            std::filesystem::create_symlink("victim", place.path(name));
        };
    };
    const auto nothing = [](const Workplace&) {};
    std::vector<Case> cases = {
        {"a recording", write_at("game.sfr", pilot), "game.sfr", 1, "game.sfr" + taken},
        {"a crash's partial file", write_at("game.sfr.partial", pilot), "game.sfr", 1, "game.sfr" + leftover},
        {"a link as the partial file", link_at("game.sfr.partial"), "game.sfr", 1, "game.sfr" + leftover},
        {"a link as the compacting file", link_at("game.sfr.compacting"), "game.sfr", 1,
         "game.sfr.compacting: exists already; move it away to record game.sfr"},
        // Wine's file system follows the link, finds nothing and then
        // refuses to create the file it would have followed it to.
        {"a link that leads nowhere", [](const Workplace& place) {
             std::filesystem::create_symlink("victim", place.path("game.sfr.partial"));
         },
         "game.sfr", 1, windows ? "game.sfr.partial: cannot be created: File exists" : "game.sfr" + leftover},
        {"a FIFO", [](const Workplace& place) { mkfifo(place.path("pipe").c_str(), 0644); }, "pipe", 1,
         "pipe" + taken},
        {"a device", nothing, "/dev/null", 1, "/dev/null" + taken},
        {"a folder", [](const Workplace& place) { std::filesystem::create_directory(place.path("sub")); }, "sub/", 1,
         "sub/" + taken},
        {"an option", nothing, "--windowed", 2, ""},
    };
    if (windows) {
        for (const char* device : {"NUL", "nul.sfr", "CON.sfr", "com1", "LPT3 .sfr"})
            cases.push_back({device, nothing, device, 1, std::string(device) + ": names a device on Windows, not a file"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workplace place;
        ASSERT_FALSE(place.folder.path.empty());
        c.plant(place);
        const std::vector<std::string> before = listing(place.folder.path);
        ProcessOutcome outcome = start_game(place.game({"--record", c.file})).wait(exit_timeout);
        EXPECT_TRUE(outcome.exited_with(c.status)) << outcome.describe();
        if (c.status == 2) {
            expect_one_line(outcome.err, "Option \"--record\" needs a FILE, not the option-like \"--windowed\"");
        } else {
            EXPECT_EQ(outcome.err, printed(c.error));
        }
        EXPECT_EQ(listing(place.folder.path), before);
    }
    EXPECT_EQ(entry("/dev/null"), "character device");
}

// A path with a line end in it, or one too long for the system, still
// makes one line, which names the real cause.
TEST(Recording, AnOddNameIsToldInOneLine)
{
    Workplace place;
    ProcessOutcome outcome = start_game(place.game({"--record", "no\nfolder/game.sfr"})).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    expect_one_line(outcome.err, "no\\x0afolder/game.sfr.partial: cannot be created: ");
    outcome = start_game(place.game({"--record", std::string(300, 'a') + ".sfr"})).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    expect_one_line(outcome.err, std::string(300, 'a') + ".sfr.partial: cannot be created: ");
    EXPECT_EQ(outcome.err.find("no such file"), std::string::npos) << outcome.err;
    if (game_under_test().is_this_build()) {
        EXPECT_EQ(outcome.err, printed(std::string(300, 'a') + ".sfr.partial: cannot be created: File name too long"));
    }
    // Windows allows no control characters in a file name.
    outcome = start_game(place.game({"--replay", "bad\x1b[2J.sfr"})).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    expect_one_line(outcome.err, "bad\\x1b[2J.sfr: cannot open: ");
    if (game_under_test().is_this_build()) {
        EXPECT_EQ(outcome.err, printed("bad\\x1b[2J.sfr: cannot open: no such file"));
    }
    EXPECT_TRUE(listing(place.folder.path).empty());
}

TEST(Recording, TwoGamesCannotRecordUnderOneName)
{
    std::string file = recording_path(".sfr");
    ChildProcess first = start_game(source_dir, {}, game_with({"--record", file}));
    wait_for_first_frame(first, "first-frame");
    Command second_game = game_command(source_dir, {}, game_with({"--record", file}));
    second_game.out_path = artifact_path(".second.stdout");
    second_game.err_path = artifact_path(".second.stderr");
    ProcessOutcome second = start_game(second_game).wait(exit_timeout);
    EXPECT_TRUE(second.exited_with(1)) << second.describe();
    EXPECT_EQ(second.err, printed(file + " is being recorded by another game."));
    expect_clean_exit(end_with_escape(first));
    expect_verified(file, "equals the recorded digest");
}

// A disk that takes nothing (here the file size limit, as a full disk
// would) ends the game before its window opens, and leaves no file.
TEST(Recording, ADiskThatTakesNothingEndsTheGameBeforeItsWindow)
{
    Workplace place;
    Command game = place.game({"--record", "game.sfr"});
    game.file_size_limit = 0;
    ProcessOutcome outcome = start_game(game).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    expect_one_line(outcome.err, "game.sfr.partial: cannot be written: ");
    if (game_under_test().is_this_build()) {
        EXPECT_EQ(outcome.err, "game.sfr.partial: cannot be written: File too large\n");
    }
    EXPECT_TRUE(listing(place.folder.path).empty());
}

// A disk that fills while the game runs is told as it happens, the game
// goes on, and ends with status 1; the partial file keeps what it took.
TEST(Recording, AWriteThatFailsDuringPlayIsToldAtOnce)
{
    Workplace place;
    Command command = game_command(source_dir, {}, game_with({"--record", place.path("game.sfr")}));
    // The header (15 bytes) and one block of a second with nothing held (4).
    command.file_size_limit = 15 + 4;
    ChildProcess game = start_game(command);
    wait_for_first_frame(game, "first-frame");
    const std::string told = place.path("game.sfr.partial") + ": cannot be written: ";
    ASSERT_TRUE(wait_for_err(game, told, exit_timeout)) << game.err_so_far();
    EXPECT_TRUE(game.running()) << "the game ended with its recording";
    ProcessOutcome outcome = end_with_escape(game);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    expect_one_line(outcome.err, told, "; it keeps the game's first 60 ticks (1.0 s), the rest is not recorded");
    EXPECT_EQ(entry(place.path("game.sfr")), "nothing");
    expect_verified(place.path("game.sfr.partial"), ": 60 ticks, digest ");
}

// ---- Verifying ----

namespace {

// The longest recording there may be, fire held for 2^32 ticks: hours of
// verifying.
std::string longest_recording(const Workplace& place)
{
    std::string file = place.path("long.sfr.partial");
    files::write(file, raw::longest_recording(16));
    return file;
}

// The line of a verification stopped after some ticks of the 2^32.
void expect_stopped(const std::string& err, const std::string& file)
{
    const std::string begins = file + ": stopped after ";
    expect_one_line(err, begins, " of 4294967296 ticks, without a verdict");
    EXPECT_NE(err.substr(begins.size(), 1), "0") << "stopped before it played: " << err;
}

// CPU time that only the playing takes, which begins a few milliseconds
// after the start: the verifier is well into it.
constexpr double playing_cpu_seconds = 0.2;

// The signal's process ends (the game, or cmd ending with the game's
// status) within a second of it.
ProcessOutcome ends_within_a_second(ChildProcess& child, pid_t signalled, int signal_number)
{
    kill(signalled, signal_number);
    auto sent = std::chrono::steady_clock::now();
    ProcessOutcome outcome = child.wait(exit_timeout);
    EXPECT_LT(Seconds(std::chrono::steady_clock::now() - sent).count(), 1.0);
    return outcome;
}

} // namespace

// A stop request ends --verify between two ticks with 128 + its number;
// the line says how far it came. Nothing else is printed where standard
// error is not a terminal.
TEST(Verify, AStopRequestEndsItAtOnce)
{
    Workplace place;
    const std::string file = longest_recording(place);
    if (game_under_test().is_windows_program()) {
        // Windows has Ctrl+C in a console.
        GameCommand from_console = in_windows_console(game_with({"--verify", file}));
        const std::string marker = std::to_string(getpid());
        ChildProcess console =
            start_game(game_command(place.folder.path, {{"SHIELDFALL_VERIFY_TEST", marker}}, from_console));
        pid_t pid = -1;
        for (int tries = 0; tries < 600 && pid < 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pid = marked_process("SHIELDFALL_VERIFY_TEST=" + marker, game_under_test().executable.filename().string());
        }
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(wait_for_cpu_seconds(console, pid, playing_cpu_seconds)) << "the verifier does not play";
        ProcessOutcome outcome = ends_within_a_second(console, pid, SIGINT);
        EXPECT_TRUE(outcome.exited_with(128 + SIGINT)) << outcome.describe();
        expect_stopped(outcome.err, file);
        return;
    }
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        ChildProcess verifier = start_game(place.game({"--verify", file}));
        ASSERT_TRUE(wait_for_cpu_seconds(verifier, verifier.pid, playing_cpu_seconds)) << "the verifier does not play";
        ProcessOutcome outcome = ends_within_a_second(verifier, verifier.pid, signal_number);
        EXPECT_TRUE(outcome.exited_with(128 + signal_number)) << outcome.describe();
        EXPECT_EQ(outcome.out, "");
        expect_stopped(outcome.err, file);
    }
}

// On a terminal, --verify shows how far it is on one line that it rewrites,
// and erases it before its last line.
TEST(Verify, ShowsItsProgressOnATerminal)
{
    if (game_under_test().is_windows_program()) GTEST_SKIP() << "a terminal for the native game only";
    Workplace place;
    const std::string file = longest_recording(place);
    Command command = place.game({"--verify", file});
    command.err_on_terminal = true;
    ChildProcess verifier = start_game(command);
    // Two lines of progress, the second written over the first.
    ASSERT_TRUE(wait_for_err(verifier, "\rverifying: ", exit_timeout)) << verifier.err_so_far();
    const std::size_t first = verifier.err_so_far().size();
    auto later = [&] { return verifier.err_so_far().find("\rverifying: ", first) != std::string::npos; };
    for (int tries = 0; tries < 200 && !later(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ProcessOutcome outcome = ends_within_a_second(verifier, verifier.pid, SIGINT);
    EXPECT_TRUE(outcome.exited_with(128 + SIGINT)) << outcome.describe();
    const std::string& err = outcome.err;
    const std::size_t last_line = err.rfind('\r') + 1;
    expect_stopped(err.substr(last_line), file);
    // Before the last line: progress lines, each begun by a carriage
    // return, then spaces over the last of them.
    std::string progress = err.substr(0, last_line);
    EXPECT_EQ(progress.find('\n'), std::string::npos) << progress;
    EXPECT_GE(std::count(progress.begin(), progress.end(), '\r'), 3) << progress;
    EXPECT_TRUE(progress.starts_with("\rverifying: ")) << progress;
    EXPECT_NE(progress.find(" of 4294967296 ticks (0.0 %), "), std::string::npos) << progress;
    EXPECT_NE(progress.find(" left\r"), std::string::npos) << progress;
    const std::size_t erased = progress.rfind('\r', progress.size() - 2) + 1;
    EXPECT_EQ(progress.find_first_not_of(' ', erased), progress.size() - 1) << progress;
}

// Output that cannot be written is a failure, told on standard error:
// --verify's verdict, the help and the version to a full disk or to a
// closed standard output. (A Windows program without a standard output
// shows the text in a box instead: see WindowsStartUpMessage.)
TEST(Verify, OutputThatCannotBeWrittenIsAFailure)
{
    const std::string good = (source_dir / "tests/data/linux-pilot.sfr").string();
    std::vector<std::filesystem::path> outputs = {"/dev/full"};
    if (!game_under_test().is_windows_program()) outputs.emplace_back();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--verify", good}, {"--help"}, {"--version"}}) {
        for (const std::filesystem::path& out : outputs) {
            SCOPED_TRACE(arguments.front() + (out.empty() ? " with standard output closed" : " to /dev/full"));
            Command command = game_command(source_dir, {}, game_with(arguments));
            command.out_path = out;
            ProcessOutcome outcome = start_game(command).wait(exit_timeout);
            EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
            expect_one_line(outcome.err, "shieldfall: cannot write to standard output: ");
            if (game_under_test().is_this_build()) {
                EXPECT_EQ(outcome.err, std::string("shieldfall: cannot write to standard output: ") +
                                           (out.empty() ? "Bad file descriptor" : "No space left on device") + "\n");
            }
        }
    }
}

// The game on a real desktop: its ways out, its keys, its streams, its pacing, its iconified wait.
// The game on a real desktop: every way out puts the screen back and ends with its status, the
// keys arrive without a window manager, a screen too small is refused, closed standard streams,
// the command line, frames paced to the display, an iconified game that waits.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "game_harness.h"
#include "switching_screen.h"
#include "hud_reader.h"
#include "recording_end.h"
#include "x_screen.h"

namespace {

const std::string window_name = "shieldfall";
const std::string own_mode = "640x480";
const std::string desktop_mode = "1920x1080";
constexpr auto settle = std::chrono::milliseconds(1500);

// Ended with the status, printing nothing.
void expect_silent_end(const ProcessOutcome& outcome, int status)
{
    EXPECT_TRUE(outcome.exited_with(status)) << "expected status " << status << ": " << outcome.describe();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

// A field of /proc/<pid>/status, e.g. "SigCgt".
std::string process_status(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return line.substr(field.size() + 1);
    return {};
}

// Whether the process has a handler of its own for the signal (not the
// default action, not ignored).
bool catches(pid_t pid, int signal_number)
{
    unsigned long long caught = std::stoull(process_status(pid, "SigCgt"), nullptr, 16);
    return (caught >> (signal_number - 1) & 1) != 0;
}

// Whether the window asks for a border and title bar: a window without
// _MOTIF_WM_HINTS leaves them to the window manager (GLFW's decorated
// windows); one with the hints has them unless it names decorations (flag
// 0x2) and sets them to 0 (GLFW's undecorated windows; Wine's full-screen ones).
bool decorated()
{
    std::string text = run_tool({"xprop", "-name", window_name, "_MOTIF_WM_HINTS"}).out;
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) return true;
    std::istringstream fields(text.substr(equals + 1));
    unsigned long flags = 0;
    unsigned long functions = 0;
    unsigned long decorations = 0;
    char comma = 0;
    fields >> std::hex >> flags >> comma >> functions >> comma >> decorations;
    return (flags & 0x2) == 0 || decorations != 0;
}

// What only this build's game on X shows: a Windows build under Wine goes
// through Wine's own display driver, signals and streams.
bool runs_natively()
{
    return game_under_test().is_this_build();
}

// A desktop of 1920 x 1080 that a full-screen window can switch to 640 x 480.
class SwitchingScreen : public SwitchingScreenTest<> {};

enum class Exit {
    escape,
    close,
    stop_request,  // a signal to the process the shell knows, caught by the game
    crash,         // the game's main thread gets the signal, as in a crash
    crash_sent,    // a crash signal sent to the game's process
    destroy,       // another program destroys the window
    disconnect,    // another program has the server close the game's connection
};

struct WayOut {
    const char* name;
    Exit kind;
    int signal_number;
    int status;
    const char* err = ""; // the one line it ends with, if any
};

void PrintTo(const WayOut& way, std::ostream* out)
{
    *out << way.name;
}

class WaysOut : public SwitchingScreen, public testing::WithParamInterface<WayOut> {
protected:
    ProcessOutcome take(const WayOut& way, ChildProcess& game)
    {
        switch (way.kind) {
        case Exit::escape: return end_with_escape(game);
        case Exit::close: EXPECT_EQ(request_close(window_name), 1); break;
        case Exit::stop_request:
            // A harness that started the game with the signal ignored would
            // test nothing.
            EXPECT_TRUE(catches(game.pid, way.signal_number))
                << "no handler; ignored: " << process_status(game.pid, "SigIgn");
            kill(game.pid, way.signal_number);
            break;
        case Exit::crash: tgkill(game.pid, game.pid, way.signal_number); break;
        case Exit::crash_sent: kill(game.pid, way.signal_number); break;
        case Exit::destroy: run_tool({"xdotool", "search", "--name", window_name, "windowclose"}); break;
        case Exit::disconnect: run_tool({"xdotool", "search", "--name", window_name, "windowkill"}); break;
        }
        return game.wait(exit_timeout);
    }
};

TEST_P(WaysOut, PutTheScreenBackAndEndWithTheirStatus)
{
    leave_no_core_files();
    ChildProcess game = start_switched(game_command(source_dir, {crashes_left_to_the_watcher()}));
    ProcessOutcome outcome = take(GetParam(), game);
    // A crash ends the game with its signal, once the watcher has put the screen back.
    const bool crashed = GetParam().kind == Exit::crash || GetParam().kind == Exit::crash_sent;
    if (crashed) {
        EXPECT_EQ(outcome.signal, GetParam().signal_number) << outcome.describe();
    } else {
        EXPECT_TRUE(outcome.exited_with(GetParam().status))
            << "expected status " << GetParam().status << ": " << outcome.describe();
    }
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, GetParam().err);
    EXPECT_EQ(screen_mode(), desktop_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Each, WaysOut,
    testing::Values(WayOut{"Escape", Exit::escape, 0, 0}, WayOut{"WindowClosed", Exit::close, 0, 0},
                    WayOut{"SIGTERM", Exit::stop_request, SIGTERM, 128 + SIGTERM},
                    WayOut{"SIGINT", Exit::stop_request, SIGINT, 128 + SIGINT},
                    WayOut{"SIGHUP", Exit::stop_request, SIGHUP, 128 + SIGHUP},
                    WayOut{"SIGQUIT", Exit::stop_request, SIGQUIT, 128 + SIGQUIT},
                    WayOut{"SIGUSR1", Exit::stop_request, SIGUSR1, 128 + SIGUSR1},
                    WayOut{"SIGUSR2", Exit::stop_request, SIGUSR2, 128 + SIGUSR2},
                    WayOut{"SIGALRM", Exit::stop_request, SIGALRM, 128 + SIGALRM},
                    WayOut{"SIGVTALRM", Exit::stop_request, SIGVTALRM, 128 + SIGVTALRM},
                    WayOut{"SIGPROF", Exit::stop_request, SIGPROF, 128 + SIGPROF},
                    WayOut{"SIGXCPU", Exit::stop_request, SIGXCPU, 128 + SIGXCPU},
                    WayOut{"SIGPWR", Exit::stop_request, SIGPWR, 128 + SIGPWR},
                    WayOut{"CrashedWithSIGSEGV", Exit::crash, SIGSEGV, 128 + SIGSEGV,
                           "The game died of signal 11 (Segmentation fault).\n"},
                    WayOut{"SentSIGABRT", Exit::crash_sent, SIGABRT, 128 + SIGABRT,
                           "The game died of signal 6 (Aborted).\n"},
                    WayOut{"WindowDestroyed", Exit::destroy, 0, 1,
                           "The game's window was closed by another program.\n"},
                    WayOut{"ConnectionClosed", Exit::disconnect, 0, 1, "Lost the connection to the display.\n"}),
    [](const testing::TestParamInfo<WayOut>& info) { return info.param.name; });

// The signals the table leaves out: the game catches every one whose
// default action would end it, and ignores SIGXFSZ (a recording past the
// file-size limit, tested below); its watcher ignores them all, and ends
// with the game.
TEST(Signals, EveryOneThatWouldEndTheGameIsCaughtAndSIGXFSZIsIgnored)
{
    if (!runs_natively()) GTEST_SKIP() << "POSIX signals under the native game only";
    ChildProcess game = start_game(source_dir);
    wait_for_first_frame(game, "first-frame");
    std::vector<int> stop_requests = {SIGIO, SIGSTKFLT};
    for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) stop_requests.push_back(real_time);
    for (int signal_number : stop_requests) EXPECT_TRUE(catches(game.pid, signal_number)) << signal_number;
    unsigned long long ignored = std::stoull(process_status(game.pid, "SigIgn"), nullptr, 16);
    EXPECT_NE(ignored >> (SIGXFSZ - 1) & 1, 0u);
    const pid_t watcher = crash_watcher_process(game);
    unsigned long long watcher_ignores = std::stoull(process_status(watcher, "SigIgn"), nullptr, 16);
    for (int signal_number : stop_requests)
        EXPECT_NE(watcher_ignores >> (signal_number - 1) & 1, 0u) << "the watcher keeps " << signal_number;
    kill(game.pid, SIGRTMIN + 1);
    expect_silent_end(game.wait(exit_timeout), 128 + SIGRTMIN + 1);
}

// Another program destroys the window: the game ends as on a close request,
// and completes its recording.
TEST_F(SwitchingScreen, ADestroyedWindowEndsTheGameItsNormalWayWithTheRecordingComplete)
{
    std::filesystem::path file = artifact_path(".sfr");
    std::filesystem::remove(file);
    ChildProcess game = start_switched(game_command(source_dir, {}, game_with({"--record", file.string()})));
    ASSERT_TRUE(wait_for_a_second_recorded(game, file.string())) << "no block of the recording on the disk";
    run_tool({"xdotool", "search", "--name", window_name, "windowclose"});
    ProcessOutcome outcome = game.wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, "The game's window was closed by another program.\n");
    EXPECT_EQ(screen_mode(), desktop_mode);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));
    GameCommand verifier = native_game();
    verifier.arguments = {"--verify", file.string()};
    ProcessOutcome verified = start_game(source_dir, {}, verifier).wait(exit_timeout);
    EXPECT_TRUE(verified.exited_with(0)) << verified.describe();
    EXPECT_NE(verified.out.find("equals the recorded digest"), std::string::npos) << verified.out;
}

// A file-size limit (ulimit -f) that leaves no room for a recording: the
// write fails and the game says so, as for a full disk, instead of dying of
// SIGXFSZ, whose default action the game was started with. Its standard
// error goes through a pipe, which the limit does not stop.
TEST(Signals, AFileSizeLimitFailsTheRecordingsWriteInsteadOfEndingTheGame)
{
    if (!runs_natively()) GTEST_SKIP() << "POSIX file-size limits under the native game only";
    std::filesystem::path file = artifact_path(".sfr");
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + ".partial");
    GameCommand limited{{"bash", "-c", "set -o pipefail; prlimit --fsize=0 -- \"$@\" 2>&1 >/dev/null | cat >&2", "bash"},
                        game_under_test().executable,
                        {"--record", file.string()}};
    ProcessOutcome outcome = start_game(source_dir, {}, limited).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, file.string() + ".partial: cannot be written: File too large\n");
}

TEST_F(SwitchingScreen, AFailedGlCheckPutsTheScreenBackBeforeTheAbort)
{
    ChildProcess program = start_game(source_dir, {}, native_game(SHIELDFALL_GL_CHECK_EXE));
    ASSERT_TRUE(wait_for_mode(own_mode)) << "the window did not switch the screen";
    kill(program.pid, SIGUSR1);
    ProcessOutcome outcome = program.wait(exit_timeout);
    EXPECT_EQ(outcome.signal, SIGABRT) << outcome.describe();
    EXPECT_TRUE(outcome.err.starts_with("Assertion failed: glGetError() == GL_NO_ERROR, file tests/support/gl_check_game.cpp"))
        << outcome.err;
    EXPECT_EQ(screen_mode(), desktop_mode);
}

// The window is the largest whole multiple of 640 x 480 that the screen
// holds, with no window manager to frame it.
TEST_F(SwitchingScreen, WindowedLeavesTheScreenAloneInADecoratedWindow)
{
    ChildProcess game = start_game(source_dir, {}, game_with({"--windowed"}));
    wait_for_first_frame(game, "first-frame");
    EXPECT_EQ(screen_mode(), desktop_mode);
    std::string geometry = run_tool({"xdotool", "search", "--name", window_name, "getwindowgeometry"}).out;
    EXPECT_NE(geometry.find("Geometry: 1280x960"), std::string::npos) << geometry;
    EXPECT_TRUE(decorated());
    EXPECT_EQ(focused_window_name(), window_name);
    expect_clean_exit(end_with_escape(game));
}

// A full-screen window iconifies when it loses the focus; a window manager
// then sets its WM_STATE, as the test does here.
TEST_F(SwitchingScreen, AnIconifiedGameGivesTheScreenBackWaitsAndResumesWithoutTheGap)
{
    ChildProcess game = start_switched(game_command(source_dir));
    ASSERT_EQ(set_iconic(window_name, true), 1);
    ASSERT_TRUE(wait_for_mode(desktop_mode)) << "iconified, the game keeps the screen switched";
    double cpu_before = cpu_seconds(game.pid);
    std::this_thread::sleep_for(settle);
    double iconified_cpu = cpu_seconds(game.pid) - cpu_before;
    // Drawing at any rate costs far more: a frame is some milliseconds.
    EXPECT_LT(iconified_cpu, 0.1 * std::chrono::duration<double>(settle).count())
        << "the iconified game used " << iconified_cpu << " s of CPU time";

    ASSERT_EQ(set_iconic(window_name, false), 1);
    ASSERT_TRUE(wait_for_mode(own_mode)) << "restored, the game did not switch the screen again";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screenshot restored = take_screenshot("restored");
    std::optional<double> max_ms = read_hud_value(restored, "MAX:");
    ASSERT_TRUE(max_ms) << "HUD: \"" << read_hud_line(restored, "MAX:") << "\"";
    // Half a second after, the last 60 frames include the first one back.
    EXPECT_LT(*max_ms, 250.0) << "the time iconified was counted as a frame";
    expect_clean_exit(end_with_escape(game));
}

// No 640 x 480 mode: the full-screen window covers the monitor at its own
// mode, without a border; a plain window lies at the top-left, with the
// pointer (where the server put it, at the centre) outside it.
TEST(NoWindowManager, TheWindowHasTheKeysWhereverThePointerIs)
{
    if (!runs_natively()) GTEST_SKIP() << "the X window's focus under the native game only";
    PrivateDisplay display(1920, 1080);
    ASSERT_TRUE(display.started());
    for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"--windowed"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        ChildProcess game = start_game(source_dir, {}, game_with(args));
        wait_for_first_frame(game, "first-frame");
        run_tool({"xdotool", "mousemove", "1500", "900"});
        EXPECT_EQ(focused_window_name(), window_name);
        EXPECT_EQ(decorated(), !args.empty()) << "only the plain window asks for a border";
        expect_clean_exit(end_with_escape(game));
    }
}

TEST(SmallScreen, NeitherFullScreenNorAWindowFitsSoTheGameSaysSo)
{
    if (!runs_natively()) GTEST_SKIP() << "a private display under the native game only";
    PrivateDisplay display(320, 240);
    ASSERT_TRUE(display.started());
    for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"--windowed"}}) {
        ProcessOutcome outcome = start_game(source_dir, {}, game_with(args)).wait(exit_timeout);
        EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "The screen is too small for a 640 x 480 window.\n");
    }
}

// The game started through the shell with the descriptors closed. The
// sanitizer build's leak check is left out: it needs the preloaded driver
// that the harness gives only to a game it starts directly.
ChildProcess start_with_closed(const std::string& redirections, std::vector<EnvChange> env = {})
{
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    env.push_back({"ASAN_OPTIONS", std::string(asan_options ? asan_options : "") + ":detect_leaks=0"});
    return start_game(source_dir, std::move(env),
                      {{"/bin/sh", "-c", "exec \"$0\" " + redirections}, game_under_test().executable});
}

TEST(StandardStreams, ClosedOnesAreTheNullDeviceAndTheGameRunsAsEver)
{
    if (!runs_natively()) GTEST_SKIP() << "POSIX descriptors under the native game only";
    ChildProcess game = start_with_closed("<&- >&- 2>&-");
    wait_for_first_frame(game, "first-frame");
    // The watcher's standard error is the game's: it may write the last line.
    for (pid_t pid : {game.pid, crash_watcher_process(game)}) {
        for (int fd = 0; fd <= 2; ++fd) {
            std::filesystem::path link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null") << pid << ": descriptor " << fd;
        }
    }
    expect_clean_exit(end_with_escape(game));
}

// The failure's message would otherwise go into the display connection.
TEST(StandardStreams, AFailedStartWithStandardErrorClosedEndsWithStatusOne)
{
    if (!runs_natively()) GTEST_SKIP() << "POSIX descriptors under the native game only";
    ProcessOutcome outcome = start_with_closed("2>&-", {{"MESA_GL_VERSION_OVERRIDE", "1.4"}}).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
}

struct Invocation {
    std::vector<std::string> args;
    int status;
    std::string out_start;
    std::string err;
};

TEST(CommandLine, HelpVersionAndUsageErrors)
{
    const GameCommand& game = game_under_test();
    const std::string usage =
        "Usage: shieldfall [--windowed] [--borderless] [--mute] [--help] [--version] [--record FILE] "
        "[--replay FILE] [--verify FILE]";
    const Invocation invocations[] = {
        {{"--help"}, 0, usage + "\n", ""},
        {{"--windowed", "--help"}, 0, usage + "\n", ""},
        {{"--bogus"}, 2, "", "Unknown option \"--bogus\". " + usage + "\n"},
        {{"--help", "-x"}, 2, "", "Unknown option \"-x\". " + usage + "\n"},
        {{"--windowed", "fast"}, 2, "", "Unexpected argument \"fast\". " + usage + "\n"},
    };
    for (const Invocation& call : invocations) {
        ProcessOutcome outcome = start_game(source_dir, {}, game_with(call.args)).wait(exit_timeout);
        std::string args = testing::PrintToString(call.args);
        EXPECT_TRUE(outcome.exited_with(call.status)) << args << ": " << outcome.describe();
        EXPECT_TRUE(outcome.out.starts_with(game.as_printed(call.out_start))) << args << ": " << outcome.out;
        EXPECT_EQ(outcome.out.empty(), call.out_start.empty()) << args;
        EXPECT_EQ(outcome.err, game.as_printed(call.err)) << args;
    }
    // The version CMake's project() declares.
    ProcessOutcome version = start_game(source_dir, {}, game_with({"--version"})).wait(exit_timeout);
    EXPECT_TRUE(version.exited_with(0)) << version.describe();
    EXPECT_EQ(version.out, game.as_printed("shieldfall " SHIELDFALL_VERSION "\n"));
    EXPECT_EQ(version.err, "");
    ProcessOutcome help = start_game(source_dir, {}, game_with({"--help"})).wait(exit_timeout);
    for (const char* mention : {"--windowed", "--version", "Escape", "X ", "gamepad", "right trigger"})
        EXPECT_NE(help.out.find(mention), std::string::npos) << "the help does not mention " << mention;
}

// The Windows build under Wine, on the tests' display, where no mode can be
// switched: what the native game's tests above show on a switching screen.
class UnderWine : public testing::Test {
protected:
    void SetUp() override
    {
        if (runs_natively()) GTEST_SKIP() << "the native game is tested on a switching screen";
    }
};

// The Windows build is a GUI program: it has a console only when a console
// program starts it, as cmd does here, and Wine turns SIGINT into that
// console's Ctrl+C event.
TEST_F(UnderWine, CtrlCInTheConsoleEndsTheGameTheNormalWay)
{
    const GameCommand& game = game_under_test();
    GameCommand from_console = in_windows_console(game);
    const std::string marker = "SHIELDFALL_CONSOLE_TEST=" + std::to_string(getpid());

    ChildProcess console = start_game(source_dir, {{"SHIELDFALL_CONSOLE_TEST", std::to_string(getpid())}},
                                      from_console);
    wait_for_first_frame(console, "first-frame");
    pid_t pid = marked_process(marker, game.executable.filename().string());
    ASSERT_GT(pid, 0) << "no process of " << game.executable.filename() << " with " << marker;
    kill(pid, SIGINT);
    // cmd ends with the status of the program it ran.
    expect_silent_end(console.wait(exit_timeout), 128 + SIGINT);
}

TEST_F(UnderWine, WindowedOpensADecoratedWindowThatEndsOnEscape)
{
    ChildProcess game = start_game(source_dir, {}, game_with({"--windowed"}));
    wait_for_first_frame(game, "first-frame");
    EXPECT_TRUE(decorated());
    expect_clean_exit(end_with_escape(game));
}

// Under Xvfb the swap does not wait for a retrace, and the screen reports no
// refresh rate: the game paces itself to 60 frames a second.
TEST(FramePacing, NoMoreFramesThanTheDisplayShows)
{
    ChildProcess game = start_game(source_dir);
    wait_for_first_frame(game, "first-frame");
    std::this_thread::sleep_for(settle);
    double cpu_before = cpu_seconds(game.pid);
    std::this_thread::sleep_for(settle);
    double cpu_per_second = (cpu_seconds(game.pid) - cpu_before) / std::chrono::duration<double>(settle).count();
    Screenshot paced = take_screenshot("paced");
    std::optional<double> fps = read_hud_value(paced, "FPS:");
    ASSERT_TRUE(fps) << "HUD: \"" << read_hud_line(paced, "FPS:") << "\"";
    EXPECT_GT(*fps, 0.0);
    EXPECT_LE(*fps, 61.0);
    RecordProperty("fps", testing::PrintToString(*fps));
    RecordProperty("cpu_seconds_per_second", testing::PrintToString(cpu_per_second));
    expect_clean_exit(end_with_escape(game));
}

} // namespace

// The game under the X display in DISPLAY: starting it, screenshots, keys, closing the window.
#pragma once

// The game under the X display in DISPLAY: starting it, looking at the
// screen, pressing keys, asking the window to close.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "support/temp_folder.h"

// Generous: the sanitizer build starts and draws several times slower.
constexpr Seconds start_timeout{60.0};
constexpr Seconds exit_timeout{60.0};
constexpr Seconds tool_timeout{30.0};

const std::filesystem::path source_dir = SHIELDFALL_SOURCE_DIR;

// How a game is started: the words of a launcher (none for a program of
// this system), then the executable, then its arguments.
struct GameCommand {
    std::vector<std::string> launcher;
    std::filesystem::path executable;
    std::vector<std::string> arguments = {};

    std::vector<std::string> argv() const;
    // The build's own game, run directly: the game the native-only tests
    // (the counting build, say) are about.
    bool is_this_build() const;
    // A Windows program (its file name ends in ".exe"), run through a launcher such as Wine.
    bool is_windows_program() const;
    // Text as the game writes it on its standard streams. A Windows
    // program's C runtime writes them in text mode: "\n" arrives as "\r\n".
    std::string as_printed(std::string_view text) const;
    std::string describe() const;
};

// The game the tests are about. By default the build's own game, run
// directly. Two environment variables point the same tests at another build
// of it, such as the Windows one under Wine:
//   SHIELDFALL_GAME_EXE       the game's executable, an absolute path; a file
//                             name ending in ".exe" marks a Windows program;
//   SHIELDFALL_GAME_LAUNCHER  words put before it, split at spaces ("wine").
// Whatever else the launcher needs (WINEPREFIX, say) comes from the
// environment of the test process, which every child inherits.
const GameCommand& game_under_test();

// A program of this build, run directly: the game itself by default.
GameCommand native_game(const std::filesystem::path& executable = SHIELDFALL_EXE);

// Connects this test process to the X display, once, waiting for the
// server to accept; keeps it from resetting between games. Fails the test
// when there is no display to connect to.
bool hold_display();

// A file for this test's artefacts: screenshots and the children's output.
std::filesystem::path artifact_path(std::string_view suffix);

// How start_game starts the game in the working folder, which should hold data/, with its output
// in this test's artefact files; for a test to change before it starts it.
Command game_command(const std::filesystem::path& working_dir, std::vector<EnvChange> env = {},
                     const GameCommand& game = game_under_test());
// The game started (after hold_display) in the working folder, which should hold data/, with its
// output in this test's artefact files.
ChildProcess start_game(const std::filesystem::path& working_dir, std::vector<EnvChange> env = {},
                        const GameCommand& game = game_under_test());
ChildProcess start_game(const Command& command);
ProcessOutcome run_game_to_end(const std::filesystem::path& working_dir, std::vector<EnvChange> env = {});

// Whether the condition comes to hold within start_timeout, asked every
// `interval` milliseconds.
bool holds_soon(const std::function<bool()>& condition, int interval = 50);

// The state letter of /proc/PID/stat ("T" for a stopped process), and a
// wait (up to start_timeout) until the process is in that state.
char process_state(pid_t pid);
bool wait_for_state(pid_t pid, char state);

// The game under test with these arguments.
GameCommand game_with(std::vector<std::string> arguments);

// A recording's name among this test's artefacts, with nothing of an earlier
// run left under it. Absolute: Wine finds it through its Z: drive.
std::string recording_path(std::string_view suffix);
// A recording of `ticks` ticks with nothing held, made without a window.
std::string idle_recording(std::string_view suffix, int ticks);
// The same with these InputBits held throughout.
std::string held_recording(std::string_view suffix, int ticks, unsigned keys);

// The Windows game started by cmd, a console program: so it has a console,
// whose Ctrl+C Wine makes of a SIGINT to the game's process (found with
// marked_process).
GameCommand in_windows_console(const GameCommand& game);

// The process whose environment holds the entry and whose program is the
// named file: a program started on behalf of this test by another one; -1
// when there is none.
pid_t marked_process(const std::string& entry, const std::string& file_name);

// Status 0 and nothing printed: how the game ends on Escape or a close request.
void expect_clean_exit(const ProcessOutcome& outcome);

// The crash watcher of this build's game started as `game` (which plays in
// the process started): its one child (platform/crash_watcher.h); -1, and a
// failure, when it has none.
pid_t crash_watcher_process(ChildProcess& game);

// Whether the process has ended: gone, or a zombie that waits to be reaped.
bool process_ended(pid_t pid);
// Waits (up to exit_timeout) until it has.
bool wait_until_ended(pid_t pid);

// For a game that is to crash: the sanitizer build's own handlers would
// report the crash and end the game with status 1, before its watcher could
// be told what ended it. The crash is left to the game's own handler and
// the watcher, as in the game that players run.
EnvChange crashes_left_to_the_watcher();

// A crash of a game started from now on leaves no core file in its working folder.
void leave_no_core_files();

// Runs an X tool (xdotool, import) and fails the test when it does not succeed.
ProcessOutcome run_tool(std::vector<std::string> argv);

// An Xvfb server of its own on a free display number, for a test that needs
// another screen size. While it lives, DISPLAY names it: the games and X
// tools started meanwhile go to it. The display the tests were given stays
// held (hold_display) and is DISPLAY again afterwards.
struct PrivateDisplay {
    ChildProcess server;
    std::string name;
    std::string previous_name;

    PrivateDisplay(int width, int height);
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay();
    bool started() const { return !name.empty(); }
};

struct _XDisplay;

// Whether a window manager runs on the display in DISPLAY: a client holds
// the root window's redirection, as every manager does, EWMH or not.
bool window_manager_running();

// A window manager that shows no window: it takes the redirection of the
// root window's children, as every window manager does, and says it does
// EWMH's full screen, so that GLFW asks it for that; then it answers nothing.
// While it lives, a window on the display in DISPLAY is never mapped unless
// it bypasses the window manager (override-redirect).
struct HidingWindowManager {
    _XDisplay* connection = nullptr;

    HidingWindowManager();
    HidingWindowManager(const HidingWindowManager&) = delete;
    HidingWindowManager& operator=(const HidingWindowManager&) = delete;
    ~HidingWindowManager();
    bool started() const { return connection != nullptr; }
};

// A plain window of the test's own with that name, mapped on the display in
// DISPLAY while it lives (taking the keyboard where a manager gives it):
// another window for the game to lose the focus to. An X program such as
// xmessage could not be that under every manager: i3 gives a window opened
// beside a full-screen one a tile of no size, which xmessage's toolkit
// passes on to the server and dies of.
struct OtherWindow {
    _XDisplay* connection = nullptr;
    unsigned long window = 0;

    // At the screen's top-left corner.
    explicit OtherWindow(const std::string& name, int width = 320, int height = 240);
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    ~OtherWindow();
    bool started() const { return connection != nullptr; }
};

struct Rgb {
    int r, g, b;

    bool operator==(const Rgb&) const = default;
};

// Half-open: left <= x < right, top <= y < bottom.
struct Box {
    int left, top, right, bottom;

    bool contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb at(int x, int y) const;
    int count(Box box, const std::function<bool(Rgb)>& wanted) const;
    Screenshot crop(Box box) const;
};

bool is_black(Rgb pixel);
bool is_lit(Rgb pixel);

// Pixels of the box that are black in the first picture and lit in the second.
int newly_lit(const Screenshot& before, const Screenshot& after, Box box);

// Bullets fired along the start heading (1, 0) fly right from the centre,
// each a streak of 13 x 3 pixels.
constexpr Box bullet_lane{340, 236, 640, 245};
constexpr int bullet_pixels = 13 * 3;

// The whole screen, saved as this test's artefact "<name>.png".
Screenshot take_screenshot(std::string_view name);
// A picture file's pixels; an empty picture (and a failure) when it cannot be read.
Screenshot read_picture(const std::filesystem::path& path);

// Screenshots until one is not all black: the first frame is up. Fails the
// test (and returns an empty picture) when the game ends or time runs out.
Screenshot wait_for_first_frame(ChildProcess& game, std::string_view name);

// Holds a key (X key name, as xdotool knows it) until released or destroyed,
// so a failing test never leaves a key down for the next one.
struct KeyHold {
    std::string key;

    explicit KeyHold(std::string key_name);
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;
    ~KeyHold();
    void release();
};

// The screen after holding a key for a while, taken before the key goes up.
Screenshot screenshot_while_holding(const std::string& key, Seconds hold, std::string_view name);
// Screenshots while the key is held, until one shows what is wanted, which
// is returned (taken before the key goes up); after start_timeout, the last.
Screenshot screenshot_once_holding_shows(const std::string& key, const std::function<bool(const Screenshot&)>& shows,
                                         std::string_view name);

// User and system time of all the process's threads so far.
double cpu_seconds(pid_t pid);
// Waits until the process has used that much CPU time (true), it ends or
// start_timeout passes.
bool wait_for_cpu_seconds(ChildProcess& child, pid_t pid, double seconds);

// Escape held until the game has ended.
ProcessOutcome end_with_escape(ChildProcess& game);

// A packaged game started from folders (made in scratch) that hold none of
// its images: an empty one, and one with a data/ of someone else's, as a
// home folder may have. In each it must show its first frame and end
// cleanly on Escape.
void expect_it_runs_from_folders_without_its_data(const std::filesystem::path& scratch, const GameCommand& game);

// What a window manager does for its user, to every window of that name on
// the display in DISPLAY (a private one too): sends the WM_DELETE_WINDOW
// client message when the user closes it; sets its WM_STATE to iconic or back
// to normal when the user iconifies or restores it. Return the number of
// windows they went to.
int request_close(const std::string& window_name);
int set_iconic(const std::string& window_name, bool iconic);

#pragma once

// The game under the X display in DISPLAY: starting it, looking at the
// screen, pressing keys, asking the window to close.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

// Generous: the sanitizer build starts and draws several times slower.
constexpr Seconds start_timeout{60.0};
constexpr Seconds exit_timeout{60.0};
constexpr Seconds tool_timeout{30.0};

const std::filesystem::path source_dir = SHIELDFALL_SOURCE_DIR;
const std::filesystem::path game_executable = SHIELDFALL_EXE;

// Connects this test process to the X display, once, waiting for the
// server to accept; keeps it from resetting between games. Fails the test
// when there is no display to connect to.
bool hold_display();

// A file for this test's artefacts: screenshots and the children's output.
std::filesystem::path artifact_path(std::string_view suffix);

// The game started (after hold_display) in the working folder, which should hold data/, with its
// output in this test's artefact files and the arguments after the executable's name.
ChildProcess start_game(const std::filesystem::path& working_dir, std::vector<EnvChange> env = {},
                        const std::filesystem::path& executable = game_executable,
                        std::vector<std::string> args = {});
ProcessOutcome run_game_to_end(const std::filesystem::path& working_dir, std::vector<EnvChange> env = {});

// Runs an X tool (xdotool, import) and fails the test when it does not succeed.
ProcessOutcome run_tool(std::vector<std::string> argv);

struct Rgb {
    int r, g, b;
};

// Half-open: left <= x < right, top <= y < bottom.
struct Box {
    int left, top, right, bottom;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb at(int x, int y) const;
    int count(Box box, const std::function<bool(Rgb)>& wanted) const;
};

bool is_black(Rgb pixel);

// The whole screen, saved as this test's artefact "<name>.png".
Screenshot take_screenshot(std::string_view name);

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

// Escape held until the game has ended.
ProcessOutcome end_with_escape(ChildProcess& game);

// What a window manager sends when the user closes a window: the
// WM_DELETE_WINDOW client message, to every window of that name. Returns
// the number of windows it went to.
int request_close(const std::string& window_name);

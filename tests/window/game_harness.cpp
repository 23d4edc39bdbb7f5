// Starting the game under test, looking at the screen, pressing keys, asking the window to close.
#include "game_harness.h"

#include "sound_server.h"

#include <gtest/gtest.h>
#include <link.h>
#include <stb_image.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

// Outside a test (the process's own display, started before the first
// one), the name is the process's: ctest runs each test in a process of its
// own, side by side, and their files must not meet. It names the test that
// the filter names, or else the process.
std::string test_name()
{
    // Null whenever no test is running, for instance when the shared display is started ahead of
    // the first one.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name;
    if (info != nullptr) {
        name = std::string(info->test_suite_name()) + "." + info->name();
    } else {
        const std::string filter = GTEST_FLAG_GET(filter);
        // A filter holding a wildcard, a separator or an exclusion may stand for several tests.
        // "DisplayLoss.Foo" becomes "DisplayLoss.Foo.process", while "*" in process 1234 becomes
        // "process-1234.process".
        bool one_test = filter.find_first_of("*?:-") == std::string::npos;
        name = (one_test ? filter : "process-" + std::to_string(getpid())) + ".process";
    }
    // Parameterised tests have slashes in their names, which would otherwise turn into directories
    // that artifact_path doesn't create.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

#if defined(__SANITIZE_ADDRESS__)
// The path of a library loaded into this process whose file name holds the text.
std::filesystem::path loaded_library(std::string_view name_part)
{
    // The callback must be a plain function pointer and can't capture, so the text goes in and the
    // result comes out through this struct. A non-zero return ends the walk at the first match;
    // with no match the path stays empty.
    struct Search {
        std::string_view name_part;
        std::filesystem::path found;
    } search{name_part, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            std::filesystem::path path = info->dlpi_name;
            if (path.filename().string().find(search->name_part) == std::string::npos) return 0;
            search->found = path;
            return 1;
        },
        &search);
    return search.found;
}

// Mesa's software driver, which renders under Xvfb, where Mesa itself
// would look for it: beside the system libraries.
std::filesystem::path software_gl_driver()
{
    std::filesystem::path library_dir = loaded_library("libc.so").parent_path();
    // On systems that merge /lib into /usr/lib, the loader may report the short path:
    // /lib/x86_64-linux-gnu gives /usr/lib/x86_64-linux-gnu here. relative_path() drops the
    // leading slash, without which the division would replace "/usr" instead of extending it.
    std::filesystem::path merged_usr_dir = "/usr" / library_dir.relative_path();
    for (const std::filesystem::path& dir : {library_dir / "dri", merged_usr_dir / "dri"})
        if (std::filesystem::exists(dir / "swrast_dri.so")) return dir / "swrast_dri.so";
    return {};
}

// LeakSanitizer looks at the heap when the game exits, after glfwTerminate
// has closed the display and Mesa has unloaded its driver. What the driver
// still held through its own globals would then be reported as leaks from
// an unknown module, which no suppression can name. A library loaded at
// start-up is never unloaded, so the game gets the driver preloaded (behind
// the sanitizer runtime, which has to come first).
std::vector<EnvChange> leak_check_env()
{
    std::filesystem::path runtime = loaded_library("libasan.so");
    std::filesystem::path driver = software_gl_driver();
    // EXPECT and not ASSERT, which needs a function returning void: a missing library fails the
    // test, yet the game is still started.
    EXPECT_FALSE(runtime.empty()) << "the sanitizer runtime is not loaded";
    EXPECT_FALSE(driver.empty()) << "Mesa's swrast_dri.so not found";
    return {{"LD_PRELOAD", runtime.string() + " " + driver.string()}};
}
#else
std::vector<EnvChange> leak_check_env()
{
    return {};
}
#endif

std::string env_or(const char* name, std::string fallback)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::vector<std::string> words(const std::string& text)
{
    // Splits at white space only, so quotes don't keep a word together. Empty text gives an empty
    // list, which for the launcher means that the game is started directly.
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

bool is_windows_program(const std::filesystem::path& executable)
{
    std::string extension = executable.extension().string();
    // The parameter is unsigned because tolower is undefined for negative values, which a plain
    // char can hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".exe";
}

} // namespace

std::vector<std::string> GameCommand::argv() const
{
    // A launcher takes the program as its own argument, so the order has to be launcher, program,
    // the program's arguments.
    std::vector<std::string> result = launcher;
    result.push_back(executable.string());
    result.insert(result.end(), arguments.begin(), arguments.end());
    return result;
}

bool GameCommand::is_this_build() const
{
    // The paths are compared as text: another spelling of the same file doesn't count as this
    // build.
    return launcher.empty() && executable == SHIELDFALL_EXE;
}

bool GameCommand::is_windows_program() const
{
    // The leading colons reach the free function above; without them the name would find this
    // member, which takes no argument.
    return ::is_windows_program(executable);
}

// Turns expected text into what the game writes: a Windows program's text output ends lines with a
// carriage return and a newline, so "a\nb" becomes "a\r\nb". Other programs get the text back
// unchanged.
std::string GameCommand::as_printed(std::string_view text) const
{
    if (!is_windows_program()) return std::string(text);
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

std::string GameCommand::describe() const
{
    // For messages only: words are joined by spaces without quoting, so an argument that holds a
    // space can't be told from two.
    std::string result;
    for (const std::string& word : argv()) result += (result.empty() ? "" : " ") + word;
    return result;
}

const GameCommand& game_under_test()
{
    // Read from the environment once, at the first call; later changes to the variables have no
    // effect in this process.
    static const GameCommand game{words(env_or("SHIELDFALL_GAME_LAUNCHER", "")),
                                  env_or("SHIELDFALL_GAME_EXE", SHIELDFALL_EXE)};
    return game;
}

GameCommand native_game(const std::filesystem::path& executable)
{
    return {{}, executable};
}

std::filesystem::path artifact_path(std::string_view suffix)
{
    // The same suffix used twice within one test names the same file, so a test that starts
    // several programs needs a suffix for each.
    std::filesystem::path dir = SHIELDFALL_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    return dir / (test_name() + std::string(suffix));
}

Command game_command(const std::filesystem::path& working_dir, std::vector<EnvChange> env, const GameCommand& game)
{
    // The sanitizer runtime is this build's: a launcher and its program have their own.
    std::vector<EnvChange> all_env = game.launcher.empty() ? leak_check_env() : std::vector<EnvChange>{};
    // Sound into the test process's own server, unless the test gives another.
    bool sound_given = std::any_of(env.begin(), env.end(), [](const EnvChange& c) { return c.name == "PULSE_SERVER"; });
    // A test that names PULSE_SERVER itself must not get the shared server's settings as well.
    if (!sound_given) {
        std::vector<EnvChange> sound = shared_sound_env();
        all_env.insert(all_env.end(), sound.begin(), sound.end());
    }
    all_env.insert(all_env.end(), env.begin(), env.end());
    return {.argv = game.argv(),
            .working_dir = working_dir,
            .env = all_env,
            .out_path = artifact_path(".game.stdout"),
            .err_path = artifact_path(".game.stderr")};
}

ChildProcess start_game(const std::filesystem::path& working_dir, std::vector<EnvChange> env,
                        const GameCommand& game)
{
    return start_game(game_command(working_dir, std::move(env), game));
}

ChildProcess start_game(const Command& command)
{
    // Must come before the spawn, as in run_tool, since the game opens its window on the display.
    hold_display();
    return spawn(command);
}

ProcessOutcome run_game_to_end(const std::filesystem::path& working_dir, std::vector<EnvChange> env)
{
    // For games that end by themselves: nothing here presses a key or closes the window.
    return start_game(working_dir, std::move(env)).wait(exit_timeout);
}

GameCommand game_with(std::vector<std::string> arguments)
{
    // A copy, so that the arguments don't leak into the shared command that the other callers of
    // game_under_test see.
    GameCommand game = game_under_test();
    game.arguments = std::move(arguments);
    return game;
}

std::string recording_path(std::string_view suffix)
{
    std::filesystem::path file = artifact_path(suffix);
    // Artifact names repeat from one run to the next. With leftovers gone, a file found at this
    // path later was written by the current test. Removing a file that doesn't exist is no error.
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + ".partial");
    return file.string();
}

std::string idle_recording(std::string_view suffix, int ticks)
{
    // No key bits set, so nothing is held for any of the ticks.
    return held_recording(suffix, ticks, 0);
}

std::string held_recording(std::string_view suffix, int ticks, unsigned keys)
{
    std::string file = recording_path(suffix);
    ProcessOutcome made = run({.argv = {SHIELDFALL_MAKE_RECORDING_EXE, file, std::to_string(ticks), "hold",
                                        std::to_string(keys)},
                               .working_dir = {},
                               .env = {},
                               .out_path = artifact_path(".make_recording.stdout"),
                               .err_path = artifact_path(".make_recording.stderr")},
                              tool_timeout);
    // The path is returned even when the tool failed; the test is then already marked as failed.
    EXPECT_TRUE(made.exited_with(0)) << made.describe();
    return file;
}

GameCommand in_windows_console(const GameCommand& game)
{
    // Wine by default maps drive Z: to the root directory, so /opt/game.exe becomes
    // Z:\opt\game.exe. The executable's path has to be absolute for this.
    std::string windows_path = "Z:" + game.executable.string();
    std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
    GameCommand from_console{game.launcher, windows_path, game.arguments};
    // The console goes between the launcher and the program, and /c makes it end along with the
    // command. As the launcher is then not empty, game_command leaves out the sanitizer's preload.
    from_console.launcher.insert(from_console.launcher.end(), {"cmd", "/c"});
    return from_console;
}

pid_t marked_process(const std::string& entry, const std::string& file_name)
{
    for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
        std::string name = dir.path().filename().string();
        // Only the all-digit names in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string environment = read_file(dir.path() / "environ");
        std::string command = read_file(dir.path() / "cmdline");
        std::string program = command.substr(0, command.find('\0'));
        // A Windows program's command line may use either slash. Without one, find_last_of gives
        // npos, and adding 1 wraps to 0, which keeps the whole name.
        program = program.substr(program.find_last_of("\\/") + 1);
        const std::string nul(1, '\0');
        // Entries in environ are separated by NULs, so the whole "NAME=value" is matched with one
        // on each side: "A=1" matches neither "A=12" nor "BA=1". The NUL put in front lets the
        // first entry match too.
        if (program == file_name && (nul + environment).find(nul + entry + nul) != std::string::npos)
            return static_cast<pid_t>(std::stoi(name));
    }
    return -1;
}

void expect_clean_exit(const ProcessOutcome& outcome)
{
    // Silence is part of a clean exit: even a warning on either stream fails the test.
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

pid_t crash_watcher_process(ChildProcess& game)
{
    // The kernel lists children under the thread that forked them, and the main thread's id equals
    // the process id. The first child listed is taken as the watcher; an empty list leaves -1 and
    // fails the test.
    const std::string task = "/proc/" + std::to_string(game.pid) + "/task/" + std::to_string(game.pid);
    std::istringstream children(read_file(task + "/children"));
    pid_t child = -1;
    children >> child;
    EXPECT_GT(child, 0) << "the game " << game.pid << " has no watcher";
    return child;
}

bool process_ended(pid_t pid)
{
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The state follows the command's name, which may itself hold parentheses.
    std::size_t name_end = stat.rfind(") ");
    // Ended means gone from /proc, where the empty text has no name to find, or a zombie, which is
    // dead but not yet reaped by its parent.
    return name_end == std::string::npos || stat.compare(name_end + 2, 1, "Z") == 0;
}

bool wait_until_ended(pid_t pid)
{
    auto deadline = std::chrono::steady_clock::now() + exit_timeout;
    while (!process_ended(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asked once more, so that an end during the last sleep still counts.
    return process_ended(pid);
}

EnvChange crashes_left_to_the_watcher()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    // Appended to the options already set, because AddressSanitizer lets the later of two equal
    // options win. With these at 0 it installs no handlers of its own for the crash signals.
    return {"ASAN_OPTIONS", std::string(options != nullptr ? options : "") +
                                ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"};
}

char process_state(pid_t pid)
{
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t name_end = stat.rfind(") ");
    // A single letter as the kernel gives it, such as 'T' for stopped or 'Z' for a zombie; '?'
    // when the process is gone.
    return name_end == std::string::npos ? '?' : stat[name_end + 2];
}

bool holds_soon(const std::function<bool()>& condition, int interval)
{
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    for (;;) {
        // The condition is tested before the clock, so it runs at least once and again after the
        // last sleep. The interval is in milliseconds.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    }
}

bool wait_for_state(pid_t pid, char state)
{
    return holds_soon([&] { return process_state(pid) == state; }, 10);
}

void leave_no_core_files()
{
    // Children inherit the limit, so this has to be called before the game is started. The hard
    // limit drops too, and an unprivileged process can't raise it again.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

ProcessOutcome run_tool(std::vector<std::string> argv)
{
    hold_display();
    // Copied before argv is moved away. It becomes part of the output files' names, so the tool
    // must be given as a bare name found through PATH, without slashes.
    std::string name = argv.front();
    ProcessOutcome outcome = run({.argv = std::move(argv),
                                  .working_dir = {},
                                  .env = {},
                                  .out_path = artifact_path("." + name + ".stdout"),
                                  .err_path = artifact_path("." + name + ".stderr")},
                                 tool_timeout);
    EXPECT_TRUE(outcome.exited_with(0)) << name << ": " << outcome.describe();
    return outcome;
}

Rgb Screenshot::at(int x, int y) const
{
    // Rows lie one after another, three bytes to a pixel: in a picture 640 wide, (5, 2) starts at
    // byte (2 * 640 + 5) * 3 = 3855. The position isn't checked, so callers keep it inside the
    // picture.
    const unsigned char* pixel = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

int Screenshot::count(Box box, const std::function<bool(Rgb)>& wanted) const
{
    int result = 0;
    // Right and bottom are exclusive. The box is cut to the picture, so one that reaches past the
    // edges is allowed and counts just the part inside.
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, width); ++x)
            result += wanted(at(x, y)) ? 1 : 0;
    return result;
}

Screenshot Screenshot::crop(Box box) const
{
    // Cut to the picture as in count, so the result can be smaller than the box: left -10 and
    // right 20 give a width of 20, and x = 0 in the part is x = 0 in the whole.
    Box inside{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width),
               std::min(box.bottom, height)};
    Screenshot part;
    part.width = std::max(inside.right - inside.left, 0);
    part.height = std::max(inside.bottom - inside.top, 0);
    for (int y = inside.top; y < inside.top + part.height; ++y) {
        auto row = rgb.begin() + (static_cast<std::ptrdiff_t>(y) * width + inside.left) * 3;
        part.rgb.insert(part.rgb.end(), row, row + static_cast<std::ptrdiff_t>(part.width) * 3);
    }
    return part;
}

bool is_black(Rgb pixel)
{
    return pixel.r == 0 && pixel.g == 0 && pixel.b == 0;
}

bool is_lit(Rgb pixel)
{
    return !is_black(pixel);
}

int newly_lit(const Screenshot& before, const Screenshot& after, Box box)
{
    int result = 0;
    // Unlike count, this doesn't cut the box: it must lie inside both pictures.
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            result += is_black(before.at(x, y)) && is_lit(after.at(x, y));
    return result;
}

Screenshot take_screenshot(std::string_view name)
{
    std::string suffix = ".";
    suffix.append(name).append(".png");
    std::filesystem::path path = artifact_path(suffix);
    // Captures the root window, so the picture holds the whole screen and not just the game's
    // window.
    run_tool({"import", "-window", "root", path.string()});
    return read_picture(path);
}

Screenshot read_picture(const std::filesystem::path& path)
{
    Screenshot shot;
    int channels = 0;
    // Asking for 3 channels makes stb_image convert grey or alpha pictures to RGB, which the size
    // computed below relies on; channels only receives the file's own number. The pointer frees
    // the pixels on each way out.
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 3), stbi_image_free);
    EXPECT_TRUE(pixels) << "cannot read " << path;
    if (!pixels) return {};
    std::size_t pixel_count = static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height);
    shot.rgb.assign(pixels.get(), pixels.get() + pixel_count * 3);
    return shot;
}

Screenshot wait_for_first_frame(ChildProcess& game, std::string_view name)
{
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!game.running()) {
            // The game has already ended, so a wait of zero seconds is enough to collect its
            // outcome for the message.
            ADD_FAILURE() << "the game ended before its first frame: " << game.wait(Seconds{0}).describe();
            return {};
        }
        Screenshot shot = take_screenshot(name);
        Box screen{0, 0, shot.width, shot.height};
        // A screen without any window is taken to be black, so a single lit pixel counts as the
        // first frame. Each try overwrites the same picture file, and the last one remains to look
        // at.
        if (shot.count(screen, is_lit) > 0) return shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no frame on the screen after " << start_timeout.count() << " s";
    // An empty picture of width 0, which callers can test for, as the failure above doesn't stop
    // them.
    return {};
}

KeyHold::KeyHold(std::string key_name) : key(std::move(key_name))
{
    run_tool({"xdotool", "keydown", key});
}

KeyHold::~KeyHold()
{
    release();
}

void KeyHold::release()
{
    // An empty key marks a hold already released, so the destructor does nothing after an explicit
    // release.
    if (key.empty()) return;
    run_tool({"xdotool", "keyup", key});
    key.clear();
}

Screenshot screenshot_while_holding(const std::string& key, Seconds hold, std::string_view name)
{
    KeyHold held(key);
    std::this_thread::sleep_for(hold);
    // The picture is taken before held is destroyed, so the key is still down in it.
    return take_screenshot(name);
}

Screenshot screenshot_once_holding_shows(const std::string& key, const std::function<bool(const Screenshot&)>& shows,
                                         std::string_view name)
{
    KeyHold held(key);
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    Screenshot shot = take_screenshot(name);
    while (!shows(shot) && std::chrono::steady_clock::now() < deadline) shot = take_screenshot(name);
    // Also reached when time runs out, with the last picture taken; the caller has to check what
    // it shows.
    return shot;
}

double cpu_seconds(pid_t pid)
{
    std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
    // Fields 14 and 15, counted after the command name's closing parenthesis (field 2).
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // The text now starts at field 3, the state. Eleven reads skip fields 3 to 13, leaving user
    // and system time next. Both are in clock ticks: at 100 per second, 150 and 50 make 2.0
    // seconds.
    for (int i = 3; i < 14; ++i) fields >> field;
    double user = 0;
    double system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool wait_for_cpu_seconds(ChildProcess& child, pid_t pid, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (child.running() && std::chrono::steady_clock::now() < deadline) {
        // Counts from the process's start, not from this call. The pid may differ from the
        // child's, as when a launcher runs the game; the wait gives up as soon as the child ends.
        if (cpu_seconds(pid) >= seconds) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

ProcessOutcome end_with_escape(ChildProcess& game)
{
    // Held until the game has ended or the wait has run out, so the press can't be too short for
    // the game to notice.
    KeyHold escape("Escape");
    return game.wait(exit_timeout);
}

void expect_it_runs_from_folders_without_its_data(const std::filesystem::path& scratch, const GameCommand& game)
{
    const std::filesystem::path empty = scratch / "Leer";
    const std::filesystem::path home = scratch / "Eigene Dateien";
    std::filesystem::create_directories(empty);
    // This folder has a space in its name and a data directory of its own with unrelated files, so
    // a game that looked for its data in the working directory would find the wrong one.
    std::filesystem::create_directories(home / "data");
    std::ofstream(home / "data" / "notes.txt") << "my notes\n";
    std::ofstream(home / "data" / "scan.png") << "not the game's\n";
    for (const std::filesystem::path& folder : {empty, home}) {
        SCOPED_TRACE("started from " + folder.string());
        ChildProcess started = start_game(folder, {}, game);
        Screenshot first = wait_for_first_frame(started, "first");
        EXPECT_GT(first.width, 0);
        expect_clean_exit(end_with_escape(started));
    }
}

// The game under each window manager: the full screen, the keys, the ways out, the scaled screens.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "game_harness.h"
#include "switching_screen.h"
#include "hud_reader.h"
#include "scaled_picture.h"
#include "x_screen.h"

namespace {

const std::string window_name = "shieldfall";
const std::string own_mode = "640x480";
const std::string desktop_mode = "1920x1080";

// A file of a window manager's settings, below its home folder; a program
// that it runs at its start (bspwm's) is executable.
struct SettingsFile {
    std::filesystem::path path;
    std::string text;
    bool executable = false;
};

// How a window manager is started; none for a bare X server. One that
// announces itself by EWMH is managing once wmctrl sees it; every one is
// once it holds the root window's redirection. `replacing` starts another
// in its place (the manager's own --replace); without it the manager is
// killed and started again.
struct Desktop {
    const char* name;
    std::vector<std::string> command;
    std::vector<SettingsFile> settings = {};
    bool announces = true;
    std::vector<std::string> replacing = {};
    // It keeps a border around a full-screen window: the picture is shrunk
    // into it, its HUD not readable as drawn.
    bool bordered = false;
    // Without EWMH no pager moves the focus: the manager's own keys move it
    // to the next window, and close the focused one.
    std::string next_window_key = {};
    std::string close_key = {};
    // It needs a D-Bus session bus.
    bool session_bus = false;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << desktop.name;
}

// Fluxbox's default style sets a wallpaper through a helper that, when it
// cannot, pops up a message window over everything: the game would lose the
// focus to it, and a full-screen game that loses the focus iconifies.
const SettingsFile fluxbox_init{".fluxbox/init",
                                "session.configVersion: 13\nsession.styleOverlay: ~/.fluxbox/overlay\n"
                                "session.appsFile: ~/.fluxbox/apps\n"};
const SettingsFile fluxbox_overlay{".fluxbox/overlay", "background: none\n"};

const Desktop bare{"none", {}};
const Desktop openbox{"openbox", {"openbox"}, {}, true, {"openbox", "--replace"}};
// xfwm4, kwin and mutter talk over D-Bus: a session bus of their own (see
// RunningManager::start).
const Desktop xfwm4{"xfwm4",
                    {"xfwm4", "--compositor=off"},
                    {},
                    true,
                    {"xfwm4", "--compositor=off", "--replace"},
                    false,
                    {},
                    {},
                    true};
const Desktop icewm{"icewm", {"icewm"}, {}, true, {"icewm", "--replace"}};
const Desktop fluxbox{"fluxbox", {"fluxbox"}, {fluxbox_init, fluxbox_overlay}};
// The tiling managers, each with the least it needs: i3 a configuration
// file (else its wizard asks for one), bspwm a bspwmrc that names a desktop.
const Desktop i3{"i3", {"i3"}, {{".config/i3/config", "# i3 config file (v4)\nfont pango:monospace 8\n"}}, true,
                 {"i3", "--replace"}};
// xmonad's default configuration does no EWMH, nor leave for a --replace.
const Desktop xmonad{"xmonad", {"xmonad"}, {}, false, {}, true, "alt+j", "alt+shift+c"};
const Desktop bspwm{"bspwm", {"bspwm"}, {{".config/bspwm/bspwmrc", "#!/bin/sh\nbspc monitor -d one\n", true}}};
const Desktop herbstluftwm{"herbstluftwm", {"herbstluftwm"}, {}, true, {"herbstluftwm", "--replace"}};
const Desktop awesome{"awesome", {"awesome"}, {}, true, {"awesome", "--replace"}};
const Desktop kwin{"kwin", {"kwin_x11"}, {}, true, {"kwin_x11", "--replace"}, false, {}, {}, true};
// mutter's --replace leaves the root without the EWMH check that names it.
const Desktop mutter{"mutter", {"mutter", "--x11"}, {}, true, {}, false, {}, {}, true};

// Runs an X tool again and again while the process runs, until it succeeds
// (true) or start_timeout has passed.
bool until_tool_succeeds(ChildProcess& process, std::vector<std::string> argv, std::chrono::milliseconds pause)
{
    const std::string name = argv.front();
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (process.running() && std::chrono::steady_clock::now() < deadline) {
        ProcessOutcome outcome = run({.argv = argv,
                                      .working_dir = {},
                                      .env = {},
                                      .out_path = artifact_path("." + name + ".stdout"),
                                      .err_path = artifact_path("." + name + ".stderr")},
                                     tool_timeout);
        if (outcome.exited_with(0)) return true;
        std::this_thread::sleep_for(pause);
    }
    return false;
}

// What runs on the display in DISPLAY as the user's window manager, with
// everything it starts, in a session of its own, killed with it; its
// settings and whatever it writes are in a home folder of its own.
class RunningManager {
public:
    explicit RunningManager(const Desktop& desktop) : desktop(desktop)
    {
        if (desktop.command.empty()) return;
        for (const SettingsFile& file : desktop.settings) {
            std::filesystem::path path = home.path / file.path;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << file.text;
            if (file.executable)
                std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        }
        process = start(desktop.command);
    }

    RunningManager(const RunningManager&) = delete;
    RunningManager& operator=(const RunningManager&) = delete;

    ~RunningManager() { end(); }

    // Waits until the window manager manages the screen: it holds the
    // root's redirection and, if it does EWMH, has announced itself.
    bool wait_until_managing()
    {
        if (process.pid <= 0) return true;
        auto deadline = std::chrono::steady_clock::now() + start_timeout;
        while (process.running() && !window_manager_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!window_manager_running()) return false;
        return !desktop.announces || until_tool_succeeds(process, {"wmctrl", "-m"}, std::chrono::milliseconds(20));
    }

    // Another of its kind takes over (its own --replace), or it is killed
    // and started again; returns once the new one manages.
    bool replace()
    {
        if (desktop.replacing.empty()) {
            end();
            process = start(desktop.command);
        } else {
            ChildProcess replaced = std::move(process);
            process = start(desktop.replacing);
            // The old one gives up the screen and ends by itself.
            auto deadline = std::chrono::steady_clock::now() + exit_timeout;
            while (replaced.running() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            old_managers.push_back(std::move(replaced));
        }
        return wait_until_managing();
    }

    // Killed outright, with everything it started; returns once no manager is left.
    bool kill_outright()
    {
        end();
        auto deadline = std::chrono::steady_clock::now() + exit_timeout;
        while (window_manager_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !window_manager_running();
    }

private:
    ChildProcess start(const std::vector<std::string>& command)
    {
        std::vector<std::string> argv = {"setsid"};
        argv.insert(argv.end(), command.begin(), command.end());
        const std::string home_dir = home.path.string();
        std::vector<EnvChange> env = {{"HOME", home_dir},
                                      {"XDG_CONFIG_HOME", home_dir + "/.config"},
                                      {"XDG_CACHE_HOME", home_dir + "/.cache"},
                                      {"XDG_DATA_HOME", home_dir + "/.local/share"},
                                      {"XDG_RUNTIME_DIR", home_dir}};
        if (desktop.session_bus) env.push_back({"DBUS_SESSION_BUS_ADDRESS", start_session_bus()});
        return spawn({.argv = argv,
                      .working_dir = home.path,
                      .env = env,
                      .out_path = artifact_path(".manager.stdout"),
                      .err_path = artifact_path(".manager.stderr")});
    }

    // A bus for each manager started, as dbus-run-session would give it, but
    // a child of the test's own: it dies with the test however the test
    // ends, where dbus-run-session's bus would outlive a test killed outright.
    std::string start_session_bus()
    {
        const std::filesystem::path address_file = artifact_path(".bus-" + std::to_string(buses.size()) + ".stdout");
        std::filesystem::remove(address_file);
        buses.push_back(spawn({.argv = {"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                               .working_dir = home.path,
                               .env = {},
                               .out_path = address_file,
                               .err_path = artifact_path(".bus.stderr")}));
        std::string address;
        holds_soon([&] {
            address = read_file(address_file);
            return address.find('\n') != std::string::npos || !buses.back().running();
        }, 10);
        return address.substr(0, address.find('\n'));
    }

    void end()
    {
        old_managers.push_back(std::move(process));
        for (ChildProcess& manager : old_managers) {
            if (manager.running()) kill(-manager.pid, SIGKILL);
            manager.wait(exit_timeout);
        }
        old_managers.clear();
    }

    Desktop desktop;
    TempFolder home;
    // Declared before the managers, so that the buses end after them.
    std::vector<ChildProcess> buses;
    ChildProcess process;
    std::vector<ChildProcess> old_managers;
};

// The window managers' own handling of the native game's X window.
bool runs_natively()
{
    return game_under_test().is_this_build();
}

constexpr const char* wine_reason = "window managers and video modes under the native game only";

// A screen of 1920 x 1080, with the 640 x 480 mode to switch to or without,
// and the desktop of the test's parameter on it.
class ManagedScreen : public testing::TestWithParam<Desktop> {
protected:
    void start(bool switchable)
    {
        if (!runs_natively()) GTEST_SKIP() << wine_reason;
        display.emplace(1920, 1080);
        ASSERT_TRUE(display->started());
        if (switchable) add_switchable_mode();
        ASSERT_EQ(screen_mode(), desktop_mode);
        manager.emplace(GetParam());
        ASSERT_TRUE(manager->wait_until_managing()) << GetParam().name << " did not start";
    }

    void TearDown() override
    {
        manager.reset();
        display.reset();
    }

    std::optional<PrivateDisplay> display;
    std::optional<RunningManager> manager;
};

class SwitchingDesktop : public ManagedScreen {
protected:
    void SetUp() override { start(true); }
};

class FixedDesktop : public ManagedScreen {
protected:
    void SetUp() override { start(false); }
};

// A window of the picture's size or larger on a screen that can switch.
class SizedWindow : public SwitchingDesktop {};

// The game's picture at the screen's top-left corner, where the screen
// shows it: the HUD readable there (or, in a manager's border, the picture
// drawn). Fails the test (and returns an empty picture) when the game ends
// or time runs out.
Screenshot wait_for_picture(ChildProcess& game, std::string_view name, const Desktop& desktop)
{
    if (desktop.bordered) return wait_for_first_frame(game, name);
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!game.running()) {
            ADD_FAILURE() << "the game ended before its picture was on the screen: "
                          << game.wait(Seconds{0}).describe();
            return {};
        }
        Screenshot shot = take_screenshot(name);
        if (!read_hud_line(shot, "FPS:").empty()) return shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no picture at the screen's top-left corner after " << start_timeout.count() << " s";
    return {};
}

// A tiling manager's border around the window, at most.
constexpr int border = 2;

// A viewable window over the screen's area of the size asked from its
// top-left corner, which the window manager has made full screen, once the
// window has settled (the game draws meanwhile): exactly that area, or as
// far as the manager allows (its border, a tile as large as the monitor
// that it knew before the mode was switched). Without one, GLFW's
// full-screen window bypasses the window manager: nothing marks it.
void expect_full_screen_window(const Desktop& desktop, int width, int height)
{
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    auto as_asked = [&](const ViewableWindow& window) {
        return window.found && window.x <= border && window.y <= border &&
               window.x + window.width >= width - border && window.y + window.height >= height - border &&
               window.x + window.width <= std::max(width, 1920) && window.y + window.height <= std::max(height, 1080);
    };
    ViewableWindow window = viewable_window(window_name);
    while (!as_asked(window) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = viewable_window(window_name);
    }
    EXPECT_TRUE(as_asked(window)) << "expected " << width << "x" << height << "+0+0, found " << window.describe();
    EXPECT_TRUE(desktop.command.empty() || !desktop.announces || window.full_screen_state) << "not marked full screen";
}

// The game started, full screen on the switched screen with its picture there.
ChildProcess start_full_screen(const Desktop& desktop, const GameCommand& command = game_under_test())
{
    ChildProcess game = start_game(source_dir, {}, command);
    wait_for_picture(game, "picture", desktop);
    EXPECT_EQ(screen_mode(), own_mode) << "the game did not switch the screen";
    expect_full_screen_window(desktop, 640, 480);
    return game;
}

// What --verify reports of a recording: "120 ticks, digest 0123456789abcdef".
std::string verified_ending(const std::string& file)
{
    GameCommand verifier = native_game();
    verifier.arguments = {"--verify", file};
    ProcessOutcome outcome = start_game(source_dir, {}, verifier).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    // "FILE: 120 ticks, digest 0123456789abcdef, 0.001 s (...): ..."
    std::size_t begin = outcome.out.find(": ");
    std::size_t end = outcome.out.find(", ", outcome.out.find("digest "));
    if (begin == std::string::npos || end == std::string::npos) return outcome.out;
    return outcome.out.substr(begin + 2, end - begin - 2);
}

// The ending of a recording with nothing held for as many ticks.
std::string idle_ending(const std::string& ending)
{
    return verified_ending(idle_recording(".idle.sfr", std::atoi(ending.c_str())));
}

TEST_P(SwitchingDesktop, TheFullScreenSwitchesAndHasTheKeysAndEscapeGivesTheScreenBack)
{
    std::string file = recording_path(".sfr");
    ChildProcess game = start_full_screen(GetParam(), game_with({"--record", file}));
    {
        KeyHold turn("Right");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    expect_clean_exit(end_with_escape(game));
    EXPECT_EQ(screen_mode(), desktop_mode);
    std::string played = verified_ending(file);
    EXPECT_NE(played, idle_ending(played)) << "the held Right reached no tick of the recording";
}

// The full screen under a window manager: what its user does to it.
class ManagedSwitchingDesktop : public SwitchingDesktop {};

// Whether the manager says it can show the game's window again once it is
// iconified (EWMH's allowed actions): only then does the game iconify.
bool manager_restores_iconified()
{
    return run_tool({"xprop", "-name", window_name, "_NET_WM_ALLOWED_ACTIONS"}).out.find("_NET_WM_ACTION_MINIMIZE") !=
           std::string::npos;
}

// Activates the window of that exact name as a pager asks for it (EWMH's
// source 2), while the process runs: fluxbox takes no application's request
// to move the focus away from a full-screen window, herbstluftwm none at all
// (its focus stealing prevention). xdotool's search fails on a window that
// goes while it looks (herbstluftwm's herbstclient makes one for each call
// of its autostart): it is asked again.
bool activate_as_pager(ChildProcess& process, const std::string& name)
{
    return until_tool_succeeds(process, {"xdotool", "search", "--sync", "--name", "^" + name + "$", "windowactivate"},
                               std::chrono::milliseconds(100));
}

// The window of that exact name given the keyboard as the desktop's user
// does: through a pager, or the manager's key, pressed until it has it.
bool activate(const Desktop& desktop, ChildProcess& process, const std::string& name)
{
    if (desktop.announces) return activate_as_pager(process, name);
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (process.running() && std::chrono::steady_clock::now() < deadline) {
        run_tool({"xdotool", "key", desktop.next_window_key});
        for (int look = 0; look < 20; ++look) {
            if (focused_window_name() == name) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return false;
}

// The manager's close of the game's window: its user's, through EWMH or its own key.
void close_as_user(const Desktop& desktop, ChildProcess& game)
{
    if (desktop.announces) {
        run_tool({"wmctrl", "-F", "-c", window_name});
    } else if (activate(desktop, game, window_name)) {
        run_tool({"xdotool", "key", desktop.close_key});
    }
}

// Hidden, or (under a manager that could not show it again) left as it is,
// the game gives the screen back; shown again, it switches it again, full
// screen with the keys.
void expect_given_back_then_switched_again(const Desktop& desktop, ChildProcess& game, std::string_view name,
                                           bool iconified)
{
    EXPECT_TRUE(wait_for_mode(desktop_mode)) << name << ", the game keeps the screen switched";
    // Iconified as ICCCM records it: mutter keeps an iconified window mapped, under a window of its own.
    EXPECT_EQ(window_iconic(window_name), iconified)
        << name << (iconified ? ", the window is not iconified" : ", the window is iconified");
    if (!iconified) {
        EXPECT_TRUE(viewable_window(window_name).found) << name << ", the window is gone";
    }
    EXPECT_TRUE(activate(desktop, game, window_name)) << name << ", the game not activated";
    EXPECT_TRUE(wait_for_mode(own_mode)) << "back from " << name << ", the game did not switch the screen again";
    wait_for_picture(game, std::string(name) + "-back", desktop);
    expect_full_screen_window(desktop, 640, 480);
    EXPECT_EQ(focused_window_name(), window_name);
}

TEST_P(ManagedSwitchingDesktop, MinimisedOrLeftForAnotherWindowItGivesTheScreenBackClosedItEnds)
{
    ChildProcess game = start_game(source_dir);
    wait_for_picture(game, "picture", GetParam());
    ASSERT_EQ(screen_mode(), own_mode) << "the game did not switch the screen";
    expect_full_screen_window(GetParam(), 640, 480);
    const bool iconifies = manager_restores_iconified();
    // A manager without iconified windows has nothing to minimise to.
    if (iconifies) {
        run_tool({"xdotool", "search", "--name", "^" + window_name + "$", "windowminimize"});
        expect_given_back_then_switched_again(GetParam(), game, "minimised", true);
    }

    const std::string other = "another window";
    OtherWindow other_window(other);
    ASSERT_TRUE(other_window.started());
    EXPECT_TRUE(activate(GetParam(), game, other)) << "another window not activated";
    expect_given_back_then_switched_again(GetParam(), game, "left for another window", iconifies);

    close_as_user(GetParam(), game);
    expect_clean_exit(game.wait(exit_timeout));
    EXPECT_EQ(screen_mode(), desktop_mode);
}

// A screen without the 640 x 480 mode: the full-screen window stays at the
// monitor's own size, over whatever panels the desktop has, with the
// picture scaled by 2 at its centre, crisp, and black around it.
TEST_P(FixedDesktop, TheFullScreenCoversTheMonitorWithThePictureScaledAtItsCentre)
{
    ChildProcess game = start_game(source_dir);
    wait_for_scaled_picture(game, {0, 0, 1920, 1080}, {320, 60, 2}, "covered");
    EXPECT_EQ(screen_mode(), desktop_mode);
    expect_full_screen_window(GetParam(), 1920, 1080);
    expect_clean_exit(end_with_escape(game));
}

// A full-screen window that no manager takes part in (GLFW's way where
// the manager there was at its start did no EWMH, or none ran) laid out
// again by another program, as xmonad lays out its tiles whenever its
// layout changes (the switched screen, another window): the game covers
// the screen again, the keys its own.
class SelfCoveringDesktop : public SwitchingDesktop {};

TEST_P(SelfCoveringDesktop, AFullScreenWindowLaidOutAgainCoversTheScreenAgain)
{
    ChildProcess game = start_full_screen(GetParam());
    run_tool({"xdotool", "search", "--name", "^" + window_name + "$", "windowsize", "320", "480", "windowmove", "320",
              "0"});
    expect_full_screen_window(GetParam(), 640, 480);
    expect_clean_exit(end_with_escape(game));
    EXPECT_EQ(screen_mode(), desktop_mode);
}

const auto all_desktops =
    testing::Values(bare, openbox, xfwm4, icewm, fluxbox, i3, xmonad, bspwm, herbstluftwm, awesome, kwin, mutter);
const auto window_managers =
    testing::Values(openbox, xfwm4, icewm, fluxbox, i3, xmonad, bspwm, herbstluftwm, awesome, kwin, mutter);
// Those that let a window have the size it asks for; a tiling manager
// gives it a tile.
const auto stacking_desktops = testing::Values(bare, openbox, xfwm4, icewm, fluxbox, kwin, mutter);
std::string desktop_name(const testing::TestParamInfo<Desktop>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Each, SwitchingDesktop, all_desktops, desktop_name);
INSTANTIATE_TEST_SUITE_P(Each, ManagedSwitchingDesktop, window_managers, desktop_name);
INSTANTIATE_TEST_SUITE_P(Each, FixedDesktop, all_desktops, desktop_name);
INSTANTIATE_TEST_SUITE_P(Each, SelfCoveringDesktop, testing::Values(bare, xmonad), desktop_name);

// The window's inside as the X server places it, once it is viewable at
// that size: the plain window's is where the picture goes.
Box wait_for_window_inside(int width, int height)
{
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    ViewableWindow window = viewable_window(window_name);
    while (!(window.found && window.width == width && window.height == height) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = viewable_window(window_name);
    }
    EXPECT_TRUE(window.found && window.width == width && window.height == height)
        << "expected a window of " << width << "x" << height << ", found " << window.describe();
    return {window.x, window.y, window.x + window.width, window.y + window.height};
}

// The window resized as its user or a tiling window manager does.
void resize_window(int width, int height)
{
    run_tool({"xdotool", "search", "--name", "^" + window_name + "$", "windowsize", std::to_string(width),
              std::to_string(height)});
}

// A picture shrunk into a window smaller than it: the player's ship at the
// centre and the HUD's white text at the top-right corner, both smoothed,
// so that the whole picture is there, not a corner of it.
struct ShrunkPicture {
    int ship_lit;
    int hud_bright;

    static constexpr int least_ship_lit = 16 * 12 / 4;
    static constexpr int least_hud_bright = 100;
};

ShrunkPicture shrunk_picture(const Screenshot& shot, Box inside)
{
    const int width = inside.right - inside.left;
    const int height = inside.bottom - inside.top;
    auto bright = [](Rgb pixel) { return pixel.r > 100 && pixel.g > 100 && pixel.b > 100; };
    Box ship{inside.left + width / 2 - 8, inside.top + height / 2 - 6, inside.left + width / 2 + 8,
             inside.top + height / 2 + 6};
    Box hud{inside.left + width * 3 / 4, inside.top, inside.right, inside.top + height / 15};
    return {shot.count(ship, is_lit), shot.count(hud, bright)};
}

bool shows_shrunk_picture(const Screenshot& shot, Box inside)
{
    ShrunkPicture picture = shrunk_picture(shot, inside);
    return picture.ship_lit >= ShrunkPicture::least_ship_lit && picture.hud_bright >= ShrunkPicture::least_hud_bright;
}

void expect_shrunk_picture(const Screenshot& shot, Box inside)
{
    ShrunkPicture picture = shrunk_picture(shot, inside);
    EXPECT_GE(picture.ship_lit, ShrunkPicture::least_ship_lit) << "the ship at the centre";
    EXPECT_GE(picture.hud_bright, ShrunkPicture::least_hud_bright) << "the HUD at the top-right corner";
}

// Screenshots until one shows the picture shrunk into the box, which is
// returned; after start_timeout, or once the game has ended, the last.
Screenshot wait_for_shrunk_picture(ChildProcess& game, Box inside)
{
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    Screenshot shot = take_screenshot("shrunk");
    while (!shows_shrunk_picture(shot, inside) && game.running() && std::chrono::steady_clock::now() < deadline)
        shot = take_screenshot("shrunk");
    return shot;
}

// --windowed opens at the largest whole multiple of 640 x 480 that fits
// the screen with the window's frame, and the picture follows the window's
// size: the largest whole factor, centred, black around it; shrunk to fit
// where the window is smaller than the picture.
TEST_P(SizedWindow, TheWindowOpensAtTwiceThePicturesSizeAndThePictureFollowsResizes)
{
    ChildProcess game = start_game(source_dir, {}, game_with({"--windowed"}));
    Box inside = wait_for_window_inside(1280, 960);
    wait_for_scaled_picture(game, inside, {inside.left, inside.top, 2}, "opened");
    EXPECT_EQ(screen_mode(), desktop_mode);

    resize_window(700, 500);
    inside = wait_for_window_inside(700, 500);
    wait_for_scaled_picture(game, inside, {inside.left + 30, inside.top + 10, 1}, "once");

    resize_window(1300, 1000);
    inside = wait_for_window_inside(1300, 1000);
    wait_for_scaled_picture(game, inside, {inside.left + 10, inside.top + 20, 2}, "twice");

    resize_window(320, 240);
    inside = wait_for_window_inside(320, 240);
    expect_shrunk_picture(wait_for_shrunk_picture(game, inside), inside);
    expect_clean_exit(end_with_escape(game));
}

// F11 and Alt+Enter switch between a window and the full screen at the
// screen's own mode: from the switched full screen to a window fitted to
// the screen, the mode given back; from there to the borderless full
// screen, the mode left as it is, and back to the same window.
TEST_P(SizedWindow, TheToggleKeysSwitchBetweenAWindowAndTheBorderlessFullScreen)
{
    ChildProcess game = start_game(source_dir);
    wait_for_picture(game, "switched", GetParam());
    ASSERT_EQ(screen_mode(), own_mode) << "the game did not switch the screen";

    run_tool({"xdotool", "key", "F11"});
    EXPECT_TRUE(wait_for_mode(desktop_mode)) << "the window keeps the screen switched";
    Box inside = wait_for_window_inside(1280, 960);
    // At the screen's centre, as far as the manager's frame moves it.
    constexpr int frame = 40;
    EXPECT_LE(std::abs((inside.left + inside.right) / 2 - 1920 / 2), frame) << "at " << inside.left << "," << inside.top;
    EXPECT_LE(std::abs((inside.top + inside.bottom) / 2 - 1080 / 2), frame) << "at " << inside.left << "," << inside.top;
    wait_for_scaled_picture(game, inside, {inside.left, inside.top, 2}, "window");
    EXPECT_FALSE(viewable_window(window_name).full_screen_state);

    run_tool({"xdotool", "key", "F11"});
    wait_for_window_inside(1920, 1080);
    wait_for_scaled_picture(game, {0, 0, 1920, 1080}, {320, 60, 2}, "borderless");
    expect_full_screen_window(GetParam(), 1920, 1080);
    EXPECT_EQ(screen_mode(), desktop_mode);

    run_tool({"xdotool", "key", "alt+Return"});
    Box again = wait_for_window_inside(1280, 960);
    EXPECT_EQ(again.left, inside.left);
    EXPECT_EQ(again.top, inside.top);
    expect_clean_exit(end_with_escape(game));
    EXPECT_EQ(screen_mode(), desktop_mode);
}

INSTANTIATE_TEST_SUITE_P(Each, SizedWindow, stacking_desktops, desktop_name);

// A window manager that comes after the game (a desktop whose manager
// starts late), is replaced (its own --replace, or killed and started
// again) and is killed, leaving none: after each the game settles again,
// full screen at the switched mode with the keys, and Escape ends it with
// the screen given back.
class ChangingManager : public SwitchingScreenTest<testing::TestWithParam<Desktop>> {};

void expect_settled_again(const Desktop& desktop, ChildProcess& game, std::string_view after)
{
    SCOPED_TRACE(std::string(after));
    ASSERT_TRUE(game.running()) << game.wait(Seconds{0}).describe();
    expect_full_screen_window(desktop, 640, 480);
    EXPECT_TRUE(wait_for_focus(window_name)) << "no keys reach the game";
    EXPECT_TRUE(wait_for_mode(own_mode)) << "the screen is not switched";
}

TEST_P(ChangingManager, TheGameSettlesUnderTheNewOneOrNoneAndEscapeEndsIt)
{
    ChildProcess game = start_game(source_dir);
    wait_for_picture(game, "picture", GetParam());
    ASSERT_EQ(screen_mode(), own_mode) << "the game did not switch the screen";
    RunningManager manager(GetParam());
    ASSERT_TRUE(manager.wait_until_managing()) << GetParam().name << " did not start";
    expect_settled_again(GetParam(), game, "a manager came");
    ASSERT_TRUE(manager.replace()) << GetParam().name << " did not take over";
    expect_settled_again(GetParam(), game, "the manager replaced");
    ASSERT_TRUE(manager.kill_outright()) << GetParam().name << " still manages";
    expect_settled_again(bare, game, "the manager killed");
    expect_clean_exit(end_with_escape(game));
    EXPECT_EQ(screen_mode(), desktop_mode);
}

// mutter, started again, sets the screen's mode back to its own: the game switches it again.
INSTANTIATE_TEST_SUITE_P(Each, ChangingManager, window_managers, desktop_name);

// Covered whole by another window, with no manager, the game draws no
// frames (what that saves, bench/covered_cpu.sh measures); its world goes on
// as in a window without the keyboard, and uncovered it draws again.
class CoveredGame : public SwitchingScreenTest<> {};

TEST_F(CoveredGame, ItsWorldGoesOnAndItDrawsAgainOnceUncovered)
{
    std::string file = recording_path(".sfr");
    ChildProcess game = start_game(source_dir, {}, game_with({"--record", file}));
    wait_for_picture(game, "picture", bare);
    const auto covered_at = std::chrono::steady_clock::now();
    {
        OtherWindow cover("cover", 1920, 1080);
        ASSERT_TRUE(cover.started());
        // A span the world is to go on through.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_TRUE(read_hud_line(take_screenshot("covered"), "FPS:").empty())
            << "the game raised itself over the other window";
    }
    wait_for_picture(game, "uncovered", bare);
    expect_clean_exit(end_with_escape(game));
    const std::chrono::duration<double> since_covered = std::chrono::steady_clock::now() - covered_at;
    const int ticks = std::atoi(verified_ending(file).c_str());
    // A world that stood still while covered would be two seconds' ticks short.
    EXPECT_GE(ticks, static_cast<int>(60 * since_covered.count() * 0.8))
        << since_covered.count() << " s since the game was covered";
}

// Fluxbox's settings for an application can have its window start
// minimised: the game's shows all the same.
const SettingsFile minimising_apps{".fluxbox/apps", "[app] (name=shieldfall)\n  [Minimized] {yes}\n[end]\n"};
const Desktop minimising_fluxbox{"fluxbox", {"fluxbox"}, {fluxbox_init, fluxbox_overlay, minimising_apps}};

class MinimisingDesktop : public SwitchingDesktop {};

TEST_P(MinimisingDesktop, TheGameShowsItsWindowAllTheSame)
{
    ChildProcess game = start_full_screen(GetParam());
    expect_clean_exit(end_with_escape(game));
    EXPECT_EQ(screen_mode(), desktop_mode);
}

INSTANTIATE_TEST_SUITE_P(StartingMinimised, MinimisingDesktop, testing::Values(minimising_fluxbox), desktop_name);

// A window manager that never maps the window, on a 1920 x 1080 screen
// that can switch to 640 x 480.
class HidingManager : public SwitchingScreenTest<> {
protected:
    void SetUp() override
    {
        SwitchingScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        manager.emplace();
        ASSERT_TRUE(manager->started());
    }

    // The game ended with status 1 and this one line, the screen put back.
    static void expect_ended_saying(const ProcessOutcome& outcome, const std::string& line)
    {
        EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, line);
        EXPECT_EQ(screen_mode(), desktop_mode);
    }

    std::optional<HidingWindowManager> manager;
};

// The game cannot be seen, so it says so and ends.
TEST_F(HidingManager, TheGameSaysItsWindowCannotBeShownAndGivesTheScreenBack)
{
    expect_ended_saying(start_game(source_dir).wait(exit_timeout), "The game's window could not be shown.\n");
}

// Another program destroys the window, as soon as it exists, while the game
// still waits for it to show: the game ends as when its window is destroyed
// in play.
TEST_F(HidingManager, AWindowDestroyedBeforeItShowsEndsTheGameItsNormalWay)
{
    ChildProcess game = start_game(source_dir);
    EXPECT_TRUE(until_tool_succeeds(game, {"xdotool", "search", "--name", "^" + window_name + "$", "windowclose"},
                                    std::chrono::milliseconds(10)))
        << "no window to destroy";
    expect_ended_saying(game.wait(exit_timeout), "The game's window was closed by another program.\n");
}

} // namespace

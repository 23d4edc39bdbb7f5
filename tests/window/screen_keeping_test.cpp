// The desktop's screen back whoever dies: SIGKILL to the game, its watcher or its process group, two games, Ctrl-Z.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "game_harness.h"
#include "switching_screen.h"
#include "x_screen.h"

namespace {

const std::string window_name = "shieldfall";
const std::string own_mode = "640x480";
const std::string desktop_mode = "1920x1080";

// A 1920 x 1080 screen that can switch to 640 x 480, with no window manager.
class KeptScreen : public SwitchingScreenTest<> {};

// Who gets SIGKILL: the game, its watcher, both in turn (the watcher
// started anew in between), or the game's whole process group.
enum class Killed { game, watcher, watcher_then_game, process_group };

struct KillCase {
    const char* name;
    Killed killed;
};

void PrintTo(const KillCase& kill_case, std::ostream* out)
{
    *out << kill_case.name;
}

class KilledOutright : public KeptScreen, public testing::WithParamInterface<KillCase> {};

// The watcher killed, the game starts another one.
pid_t wait_for_new_watcher(ChildProcess& game, pid_t old)
{
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    for (;;) {
        const std::string task = "/proc/" + std::to_string(game.pid) + "/task/" + std::to_string(game.pid);
        std::istringstream children(read_file(task + "/children"));
        for (pid_t child; children >> child;)
            if (child != old && !process_ended(child)) return child;
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_P(KilledOutright, TheScreenIsTheDesktopsOnceTheProcessesHaveEnded)
{
    // In a process group of its own, as a shell's job is.
    Command command = game_command(source_dir);
    command.argv.insert(command.argv.begin(), "setsid");
    ChildProcess game = start_switched(command);
    pid_t watcher = crash_watcher_process(game);
    switch (GetParam().killed) {
    case Killed::game: kill(game.pid, SIGKILL); break;
    case Killed::process_group: kill(-game.pid, SIGKILL); break;
    case Killed::watcher:
    case Killed::watcher_then_game: {
        kill(watcher, SIGKILL);
        pid_t old = watcher;
        watcher = wait_for_new_watcher(game, old);
        ASSERT_GT(watcher, 0) << "no new watcher after " << old << " was killed";
        EXPECT_EQ(screen_mode(), own_mode) << "the game gave the screen back as its watcher died";
        if (GetParam().killed == Killed::watcher_then_game) kill(game.pid, SIGKILL);
        else expect_clean_exit(end_with_escape(game));
        break;
    }
    }
    ProcessOutcome outcome = game.wait(exit_timeout);
    if (GetParam().killed != Killed::watcher) {
        EXPECT_EQ(outcome.signal, SIGKILL) << outcome.describe();
    }
    EXPECT_TRUE(wait_until_ended(watcher)) << "the watcher outlives the game";
    EXPECT_EQ(screen_mode(), desktop_mode);
    // Killed, the game is not said to have died of anything: the shell says so.
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Each, KilledOutright,
                         testing::Values(KillCase{"Game", Killed::game}, KillCase{"Watcher", Killed::watcher},
                                         KillCase{"WatcherThenGame", Killed::watcher_then_game},
                                         KillCase{"ProcessGroup", Killed::process_group}),
                         [](const testing::TestParamInfo<KillCase>& info) { return info.param.name; });

// Two games on one screen, the second started while the first holds it at
// 640 x 480: whichever ends first, and however (a kill that nothing can
// catch, or a stop request), the desktop gets its own configuration back.
struct TwoGamesCase {
    const char* name;
    bool first_ends_first;
    int first_end; // the signal that ends it
    int second_end;
};

void PrintTo(const TwoGamesCase& two, std::ostream* out)
{
    *out << two.name;
}

class TwoGames : public KeptScreen, public testing::WithParamInterface<TwoGamesCase> {};

// The number of windows of the game's name on the screen.
int game_windows()
{
    ProcessOutcome search = run({.argv = {"xdotool", "search", "--onlyvisible", "--name", "^" + window_name + "$"},
                                 .working_dir = {},
                                 .env = {},
                                 .out_path = artifact_path(".search.stdout"),
                                 .err_path = artifact_path(".search.stderr")},
                                tool_timeout);
    std::istringstream ids(search.out);
    int count = 0;
    for (std::string id; ids >> id;) ++count;
    return count;
}

TEST_P(TwoGames, LeaveTheDesktopsConfigurationInAnyOrder)
{
    const TwoGamesCase& two = GetParam();
    ChildProcess first = start_switched(game_command(source_dir));
    ChildProcess second = start_game(game_command(source_dir));
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (game_windows() < 2 && second.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(game_windows(), 2) << "the second game has no window";
    pid_t watchers[] = {crash_watcher_process(first), crash_watcher_process(second)};
    ChildProcess* order[] = {&first, &second};
    int ends[] = {two.first_end, two.second_end};
    if (!two.first_ends_first) {
        std::swap(order[0], order[1]);
        std::swap(ends[0], ends[1]);
    }
    for (int i = 0; i < 2; ++i) {
        kill(order[i]->pid, ends[i]);
        ProcessOutcome outcome = order[i]->wait(exit_timeout);
        if (ends[i] == SIGKILL) {
            EXPECT_EQ(outcome.signal, SIGKILL) << outcome.describe();
        } else {
            EXPECT_TRUE(outcome.exited_with(128 + ends[i])) << outcome.describe();
        }
    }
    for (pid_t watcher : watchers) EXPECT_TRUE(wait_until_ended(watcher));
    EXPECT_EQ(screen_mode(), desktop_mode);
}

INSTANTIATE_TEST_SUITE_P(Each, TwoGames,
                         testing::Values(TwoGamesCase{"SecondKilledThenFirstStopped", false, SIGTERM, SIGKILL},
                                         TwoGamesCase{"FirstKilledThenSecondStopped", true, SIGKILL, SIGTERM},
                                         TwoGamesCase{"FirstStoppedThenSecondKilled", true, SIGTERM, SIGKILL}),
                         [](const testing::TestParamInfo<TwoGamesCase>& info) { return info.param.name; });

// An interactive shell on a pseudo-terminal of its own, as in a terminal
// window: what it prints is read as it comes.
class TerminalShell {
public:
    TerminalShell()
    {
        pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid == 0) {
            execlp("bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    TerminalShell(const TerminalShell&) = delete;
    TerminalShell& operator=(const TerminalShell&) = delete;

    ~TerminalShell()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (terminal >= 0) close(terminal);
    }

    bool started() const { return pid > 0 && terminal >= 0; }

    void type(const std::string& text)
    {
        ssize_t written = write(terminal, text.data(), text.size());
        EXPECT_EQ(written, static_cast<ssize_t>(text.size()));
    }

    // Waits until the shell has printed the text, reading what comes.
    bool wait_for(const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + start_timeout;
        while (printed.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{terminal, POLLIN, 0};
            if (poll(&ready, 1, 50) > 0) {
                char buffer[4096];
                ssize_t got = read(terminal, buffer, sizeof buffer);
                if (got > 0) printed.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return printed.find(text) != std::string::npos;
    }

    // The shell's one child: the job it runs.
    pid_t job() const
    {
        const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
        std::istringstream children(read_file(task + "/children"));
        pid_t child = -1;
        children >> child;
        return child;
    }

    pid_t pid = -1;
    int terminal = -1;
    std::string printed;
};

// The command line that starts the game from the shell, with the harness's
// environment for it.
std::string game_line()
{
    Command command = game_command(source_dir);
    std::string line = "cd '" + source_dir.string() + "' && env";
    for (const EnvChange& change : command.env)
        if (change.value) line += " '" + change.name + "=" + *change.value + "'";
    for (const std::string& word : command.argv) line += " '" + word + "'";
    return line + "\n";
}

// Ctrl-Z in the terminal: the game gives the screen back and hides its
// window, then stops; its watcher, outside the terminal's job, does not.
// After fg it takes the screen again, full screen with the keys.
TEST_F(KeptScreen, CtrlZGivesTheScreenBackAndFgTakesItAgain)
{
    TerminalShell shell;
    ASSERT_TRUE(shell.started());
    shell.type(game_line());
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (screen_mode() != own_mode && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(screen_mode(), own_mode) << "the game did not switch the screen: " << shell.printed;
    const pid_t game = shell.job();
    ASSERT_GT(game, 0);
    const std::string task = "/proc/" + std::to_string(game) + "/task/" + std::to_string(game);
    pid_t watcher = -1;
    std::istringstream(read_file(task + "/children")) >> watcher;

    shell.type("\x1a");
    EXPECT_TRUE(wait_for_state(game, 'T')) << "the game did not stop";
    EXPECT_EQ(screen_mode(), desktop_mode) << "stopped with the screen switched";
    EXPECT_FALSE(viewable_window(window_name).found) << "stopped with its window shown";
    EXPECT_NE(process_state(watcher), 'T') << "the watcher stopped with the game";

    shell.type("fg\n");
    EXPECT_TRUE(wait_for_mode(own_mode)) << "continued, the game did not switch the screen again";
    EXPECT_TRUE(wait_for_focus(window_name));
    {
        KeyHold escape("Escape");
        EXPECT_TRUE(wait_until_ended(game)) << "Escape did not end the continued game";
    }
    shell.type("echo \"status=$?\"\n");
    EXPECT_TRUE(shell.wait_for("status=0")) << shell.printed;
    EXPECT_EQ(screen_mode(), desktop_mode);
    EXPECT_TRUE(wait_until_ended(watcher));
}

} // namespace

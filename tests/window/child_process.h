// Child processes for the real-window tests: the game and the X tools that drive it.
#pragma once

// Child processes for the real-window tests: the game and the X tools that
// drive it. Output goes to files, so a chatty child can never block on a
// full pipe, and every wait has a bound.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Seconds = std::chrono::duration<double>;

// One change to the environment that the child inherits: set, or removed
// when there is no value.
struct EnvChange {
    std::string name;
    std::optional<std::string> value;
};

struct Command {
    std::vector<std::string> argv; // argv[0] is looked up in PATH unless it holds a slash
    std::filesystem::path working_dir; // empty: the test's own
    std::vector<EnvChange> env;
    std::filesystem::path out_path; // empty: the child starts with its standard output closed
    std::filesystem::path err_path; // empty: the child starts with its standard error closed
    // Its standard error on a pseudo-terminal of its own instead of err_path.
    bool err_on_terminal = false;
    // The most bytes the child may write into a file (RLIMIT_FSIZE), with
    // SIGXFSZ ignored, so that a write past it fails as on a full disk. Its
    // output then goes through pipes, which the limit leaves alone.
    std::optional<std::uint64_t> file_size_limit = {};
};

struct ProcessOutcome {
    bool timed_out = false;
    bool exited = false; // false: ended by a signal (or killed after the timeout)
    int status = -1; // the exit status when it exited
    int signal = 0;
    std::string out;
    std::string err;

    bool exited_with(int expected) const { return exited && status == expected; }
    // How it ended and what it printed, for failure messages.
    std::string describe() const;
};

// A started child. Move-only: a child still running when its handle goes
// away is killed and reaped, so a failed test never leaves one behind.
struct ChildProcess {
    pid_t pid = -1;
    int wait_status = 0;
    bool reaped = false;
    std::filesystem::path out_path;
    std::filesystem::path err_path;
    // Output through a pipe or a terminal instead of a file: this end of it,
    // read as the child goes (-1: none), and what came so far.
    int out_fd = -1;
    int err_fd = -1;
    std::string out_read;
    std::string err_read;

    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    bool running();
    // Waits up to the timeout; then kills it and reports a time-out.
    ProcessOutcome wait(Seconds timeout);
    // Asks it to end (SIGTERM), then waits as wait does.
    ProcessOutcome terminate(Seconds grace);
    void kill_and_reap();
    // What it has written to its standard error so far.
    std::string err_so_far();
};

ChildProcess spawn(const Command& command);
ProcessOutcome run(const Command& command, Seconds timeout);

std::string read_file(const std::filesystem::path& path);

// Waits until the child's standard error holds the text (true), it ends or
// the time runs out.
bool wait_for_err(ChildProcess& child, std::string_view text, Seconds timeout);

// Child processes for the real-window tests: the game and the X tools that drive it.
#pragma once

// Child processes for the real-window tests: the game and the X tools that
// drive it. Output goes to files, so a chatty child can never block on a
// full pipe, and every wait has a bound.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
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
};

ChildProcess spawn(const Command& command);
ProcessOutcome run(const Command& command, Seconds timeout);

std::string read_file(const std::filesystem::path& path);

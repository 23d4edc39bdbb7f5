// Child processes of the real-window tests: their output in files, every wait with a bound.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace {

std::vector<std::string> child_environment(const std::vector<EnvChange>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        bool replaced = false;
        for (const EnvChange& change : changes)
            replaced = replaced || text.substr(0, text.find('=')) == change.name;
        if (!replaced) result.emplace_back(text);
    }
    for (const EnvChange& change : changes)
        if (change.value) result.push_back(change.name + "=" + *change.value);
    return result;
}

std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Runs in the forked child, so it sticks to system calls.
void redirect(int target, const char* path, int flags)
{
    int file = open(path, flags, 0644);
    if (file < 0 || dup2(file, target) < 0) _exit(126);
    close(file);
}

} // namespace

std::string ProcessOutcome::describe() const
{
    std::ostringstream text;
    if (timed_out) text << "timed out and killed";
    else if (exited) text << "exited with status " << status;
    else text << "ended by signal " << signal;
    text << "\n--- stdout ---\n" << out << "\n--- stderr ---\n" << err;
    return text.str();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid(std::exchange(other.pid, -1)), wait_status(other.wait_status), reaped(other.reaped),
      out_path(std::move(other.out_path)), err_path(std::move(other.err_path))
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        kill_and_reap();
        pid = std::exchange(other.pid, -1);
        wait_status = other.wait_status;
        reaped = other.reaped;
        out_path = std::move(other.out_path);
        err_path = std::move(other.err_path);
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    kill_and_reap();
}

bool ChildProcess::running()
{
    if (pid <= 0 || reaped) return false;
    reaped = waitpid(pid, &wait_status, WNOHANG) == pid;
    return !reaped;
}

void ChildProcess::kill_and_reap()
{
    if (pid <= 0 || reaped) return;
    kill(pid, SIGKILL);
    reaped = waitpid(pid, &wait_status, 0) == pid;
}

ProcessOutcome ChildProcess::wait(Seconds timeout)
{
    ProcessOutcome outcome;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    outcome.timed_out = running();
    kill_and_reap();
    outcome.exited = reaped && WIFEXITED(wait_status);
    outcome.status = outcome.exited ? WEXITSTATUS(wait_status) : -1;
    outcome.signal = reaped && WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    outcome.out = read_file(out_path);
    outcome.err = read_file(err_path);
    return outcome;
}

ProcessOutcome ChildProcess::terminate(Seconds grace)
{
    if (running()) kill(pid, SIGTERM);
    return wait(grace);
}

ChildProcess spawn(const Command& command)
{
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> env_strings = child_environment(command.env);
    std::vector<char*> envp = c_strings(env_strings);
    std::vector<std::string> arg_strings = command.argv;
    std::vector<char*> argv = c_strings(arg_strings);
    const char* dir = command.working_dir.empty() ? nullptr : command.working_dir.c_str();

    ChildProcess child;
    child.out_path = command.out_path;
    child.err_path = command.err_path;
    pid_t parent = getpid();
    child.pid = fork();
    if (child.pid == 0) {
        // A test process killed outright (a ctest time-out, an aborted
        // script) takes its children along instead of leaving a game or a
        // display server running.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
        if (dir != nullptr && chdir(dir) != 0) _exit(126);
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        if (child.out_path.empty())
            close(STDOUT_FILENO);
        else
            redirect(STDOUT_FILENO, child.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (child.err_path.empty())
            close(STDERR_FILENO);
        else
            redirect(STDERR_FILENO, child.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

ProcessOutcome run(const Command& command, Seconds timeout)
{
    return spawn(command).wait(timeout);
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

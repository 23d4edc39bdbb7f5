// Child processes of the real-window tests: their output in files, every wait with a bound.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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

// Runs in the forked child: one of its output streams goes to the
// channel's end if there is one, else to the file, or is closed when the
// path is empty.
void give_output(int target, int channel_end, const char* path)
{
    if (channel_end >= 0) {
        if (dup2(channel_end, target) < 0) _exit(126);
    } else if (*path == '\0') {
        close(target);
    } else {
        redirect(target, path, O_WRONLY | O_CREAT | O_TRUNC);
    }
}

// A pipe, or a pseudo-terminal, between the child and this process: the
// child's end, given to it as one of its streams, and this process's end,
// read without waiting.
struct Channel {
    int child_end = -1;
    int our_end = -1;
};

Channel make_pipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    return {ends[1], ends[0]};
}

// Output passes the terminal unchanged ("\n" stays "\n"), as a file's would.
Channel make_terminal()
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave < 0 || tcgetattr(slave, &settings) != 0) return {};
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &settings);
    fcntl(master, F_SETFL, O_NONBLOCK);
    return {slave, master};
}

// Everything that can be read now; a terminal whose other end is closed
// says EIO, as a pipe says end of file.
void drain(int fd, std::string& into)
{
    if (fd < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

// What the child wrote into a file; nothing from a device (/dev/full reads
// as zeros for ever).
std::string written_file(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? read_file(path) : std::string();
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
      out_path(std::move(other.out_path)), err_path(std::move(other.err_path)),
      out_fd(std::exchange(other.out_fd, -1)), err_fd(std::exchange(other.err_fd, -1)),
      out_read(std::move(other.out_read)), err_read(std::move(other.err_read))
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        kill_and_reap();
        for (int fd : {out_fd, err_fd})
            if (fd >= 0) close(fd);
        pid = std::exchange(other.pid, -1);
        wait_status = other.wait_status;
        reaped = other.reaped;
        out_path = std::move(other.out_path);
        err_path = std::move(other.err_path);
        out_fd = std::exchange(other.out_fd, -1);
        err_fd = std::exchange(other.err_fd, -1);
        out_read = std::move(other.out_read);
        err_read = std::move(other.err_read);
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    kill_and_reap();
    for (int fd : {out_fd, err_fd})
        if (fd >= 0) close(fd);
}

bool ChildProcess::running()
{
    // Read as it goes, so that a pipe never fills and stops the child.
    drain(out_fd, out_read);
    drain(err_fd, err_read);
    if (pid <= 0 || reaped) return false;
    reaped = waitpid(pid, &wait_status, WNOHANG) == pid;
    return !reaped;
}

std::string ChildProcess::err_so_far()
{
    drain(err_fd, err_read);
    return err_fd >= 0 ? err_read : written_file(err_path);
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
    drain(out_fd, out_read);
    drain(err_fd, err_read);
    outcome.out = out_fd >= 0 ? out_read : written_file(out_path);
    outcome.err = err_fd >= 0 ? err_read : written_file(err_path);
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

    const bool limited = command.file_size_limit.has_value();
    Channel out = limited ? make_pipe() : Channel{};
    Channel err = command.err_on_terminal ? make_terminal() : limited ? make_pipe() : Channel{};
    const rlimit size_limit{limited ? *command.file_size_limit : 0, limited ? *command.file_size_limit : 0};

    ChildProcess child;
    child.out_path = command.out_path;
    child.err_path = command.err_path;
    child.out_fd = out.our_end;
    child.err_fd = err.our_end;
    pid_t parent = getpid();
    child.pid = fork();
    if (child.pid == 0) {
        // A test process killed outright (a ctest time-out, an aborted
        // script) takes its children along instead of leaving a game or a
        // display server running.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
        if (dir != nullptr && chdir(dir) != 0) _exit(126);
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        give_output(STDOUT_FILENO, out.child_end, child.out_path.c_str());
        give_output(STDERR_FILENO, err.child_end, child.err_path.c_str());
        if (limited && (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &size_limit) != 0))
            _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    for (int fd : {out.child_end, err.child_end})
        if (fd >= 0) close(fd);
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

bool wait_for_err(ChildProcess& child, std::string_view text, Seconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool alive = child.running();
        if (child.err_so_far().find(text) != std::string::npos) return true;
        if (!alive || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

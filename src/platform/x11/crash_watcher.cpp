// The crash watcher: started beside the game, it puts the desktop's screen back when the game dies.
#include "platform/crash_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/display_loss.h"
#include "platform/posix/stop_signals.h"
#include "platform/x11/screen_configuration.h"

extern char** environ;

namespace {

// What the game tells its watcher, in order: the configuration to put back
// (the note, its length, its bytes), the signal of a crash, and that the
// screen is back.
constexpr std::uint8_t configuration_note = 'c';
constexpr std::uint8_t crash_note = 's';
constexpr std::uint8_t restored_note = 'r';

// A watcher is the game's program started with this in its environment,
// its end of the pipe on this descriptor.
constexpr char watcher_variable[] = "SHIELDFALL_SCREEN_WATCHER";
constexpr int watcher_notes_fd = 3;

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The watcher's status when it found the display gone after a crash.
constexpr int display_gone_status = 2;

// The watcher's side.

struct GameNotes {
    ScreenConfiguration configuration;
    int crash_signal = 0;
    bool restored = false;
};

GameNotes read_notes(int notes)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (;;) {
        ssize_t got = read(notes, buffer, sizeof buffer);
        if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
        else if (got == 0 || errno != EINTR) break;
    }
    GameNotes said;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint8_t note = bytes[at++];
        if (note == restored_note) {
            said.restored = true;
        } else if (note == crash_note && bytes.size() - at >= sizeof(int)) {
            std::memcpy(&said.crash_signal, bytes.data() + at, sizeof(int));
            at += sizeof(int);
        } else if (note == configuration_note && bytes.size() - at >= sizeof(std::uint32_t)) {
            std::uint32_t length = 0;
            std::memcpy(&length, bytes.data() + at, sizeof length);
            at += sizeof length;
            if (bytes.size() - at < length) break;
            if (auto configuration = read_configuration_bytes({bytes.data() + at, length}))
                said.configuration = std::move(*configuration);
            at += length;
        } else {
            break;
        }
    }
    return said;
}

// The watcher's requests are best effort: a refused one is passed over.
int pass_over(Display*, XErrorEvent*)
{
    return 0;
}

void say(const std::string& line)
{
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

// Set once the game's pipe has closed: a display that has gone ends the
// watcher, saying so after a crash (which the lost display may well have
// caused).
int crash_seen = 0;

[[noreturn]] void end_without_display()
{
    if (crash_seen == 0) _exit(0);
    say(lost_display_message);
    _exit(display_gone_status);
}

int watcher_lost_display(Display*)
{
    end_without_display();
}

// Waits for the game's pipe to close, puts back what its end left undone.
// The connection is made at the start, to the server the game plays on: made
// at the end, it could reach another server that has taken the display's
// number since this one went, and set that one's screen.
[[noreturn]] void watch(int notes)
{
    XSetIOErrorHandler(watcher_lost_display);
    XSetErrorHandler(pass_over);
    Display* display = XOpenDisplay(nullptr);
    const GameNotes said = read_notes(notes);
    if (said.restored || (said.configuration.empty() && said.crash_signal == 0)) _exit(0);
    crash_seen = said.crash_signal;
    if (display == nullptr) end_without_display();
    put_back_screen_configuration(display, said.configuration);
    // A round trip, which a server that has gone fails however little there
    // was to put back.
    XSync(display, False);
    if (said.crash_signal != 0)
        say("The game died of signal " + std::to_string(said.crash_signal) + " (" + strsignal(said.crash_signal) +
            ").\n");
    _exit(0);
}

// Before main: a process started as a watcher does nothing else. It keeps
// none of the signals that ask a process to stop or stop it for the
// terminal: it ends when the game's pipe closes.
__attribute__((constructor)) void become_watcher_if_started_as_one()
{
    const char* fd = std::getenv(watcher_variable);
    struct stat notes {};
    if (fd == nullptr || std::strcmp(fd, "3") != 0 || fstat(watcher_notes_fd, &notes) != 0 || !S_ISFIFO(notes.st_mode))
        return;
    for (int signal_number : stop_request_signals()) signal(signal_number, SIG_IGN);
    for (int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ}) signal(signal_number, SIG_IGN);
    watch(watcher_notes_fd);
}

// The game's side.

pid_t watcher = -1;
int notes_to_watcher = -1;
// The configuration note as sent, for a watcher started anew.
std::vector<std::uint8_t> configuration_message;
bool screen_restored = false;
// How the last watcher ended, once it has.
int watcher_status = 0;

void send(const std::vector<std::uint8_t>& bytes)
{
    if (notes_to_watcher < 0 || bytes.empty()) return;
    ssize_t ignored = write(notes_to_watcher, bytes.data(), bytes.size());
    (void)ignored;
}

void spawn_watcher()
{
    int notes[2];
    if (pipe2(notes, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, notes[0], watcher_notes_fd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t every_signal;
    sigset_t no_signal;
    sigfillset(&every_signal);
    sigemptyset(&no_signal);
    posix_spawnattr_setsigdefault(&attributes, &every_signal);
    posix_spawnattr_setsigmask(&attributes, &no_signal);
    // Out of the game's session: no key of its terminal, no hang-up of it
    // and no kill of the game's process group reaches the watcher.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> environment;
    std::string marker = std::string(watcher_variable) + "=" + std::to_string(watcher_notes_fd);
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, watcher_variable, sizeof watcher_variable - 1) != 0) environment.push_back(*entry);
    environment.push_back(marker.data());
    environment.push_back(nullptr);
    char* argv[] = {program_invocation_name, nullptr};
    pid_t started = -1;
    if (posix_spawn(&started, "/proc/self/exe", &actions, &attributes, argv, environment.data()) != 0) started = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(notes[0]);
    if (started <= 0) {
        close(notes[1]);
        return;
    }
    watcher = started;
    notes_to_watcher = notes[1];
    // The watcher reads as it goes; a write never waits for one that is stopped.
    fcntl(notes_to_watcher, F_SETFL, O_NONBLOCK);
    send(configuration_message);
}

bool watcher_has_ended(bool wait)
{
    if (watcher <= 0) return true;
    int status = 0;
    pid_t ended = -1;
    do ended = waitpid(watcher, &status, wait ? 0 : WNOHANG);
    while (ended == -1 && errno == EINTR);
    if (ended == watcher) watcher_status = status;
    return ended == watcher || (ended == -1 && errno == ECHILD);
}

// Closes the pipe, so that the watcher does its part now, and waits (a few
// seconds at most, for a display that no longer answers) until it has.
// Only what is safe in a signal handler.
void hand_over_to_watcher()
{
    if (notes_to_watcher < 0) return;
    close(notes_to_watcher);
    notes_to_watcher = -1;
    constexpr int polls = 500;
    const timespec poll_interval{0, 10'000'000};
    for (int i = 0; i < polls && !watcher_has_ended(false); ++i) nanosleep(&poll_interval, nullptr);
}

struct sigaction crash_actions_before[std::size(crash_signals)];

// A crash: the watcher told which, the screen back and the crash said, the
// signal goes on to the handler there was (a sanitizer's report) or the
// default. A crash with the display gone (in the GL driver, whose server
// has died) ends the game as the lost display does.
void crash_caught(int signal_number)
{
    int saved_errno = errno;
    if (notes_to_watcher >= 0) {
        std::uint8_t note[1 + sizeof(int)] = {crash_note};
        std::memcpy(note + 1, &signal_number, sizeof(int));
        ssize_t ignored = write(notes_to_watcher, note, sizeof note);
        (void)ignored;
        hand_over_to_watcher();
        if (WIFEXITED(watcher_status) && WEXITSTATUS(watcher_status) == display_gone_status) _exit(1);
    }
    for (std::size_t i = 0; i < std::size(crash_signals); ++i)
        if (crash_signals[i] == signal_number) sigaction(signal_number, &crash_actions_before[i], nullptr);
    // Sent or raised, it comes again now; a fault comes again as the handler returns.
    raise(signal_number);
    errno = saved_errno;
}

void catch_crashes()
{
    // A stack overflow leaves no stack for the handler but this one.
    static char crash_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof crash_stack;
    sigaltstack(&stack, nullptr);
    for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
        struct sigaction action {};
        action.sa_handler = crash_caught;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK;
        sigaction(crash_signals[i], &action, &crash_actions_before[i]);
    }
}

} // namespace

void start_crash_watcher()
{
    catch_crashes();
    spawn_watcher();
}

void keep_crash_watcher()
{
    if (watcher <= 0 || screen_restored || !watcher_has_ended(false)) return;
    close(notes_to_watcher);
    notes_to_watcher = -1;
    watcher = -1;
    spawn_watcher();
}

void note_screen_configuration()
{
    std::vector<std::uint8_t> bytes = configuration_bytes(desktop_screen_configuration());
    const auto length = static_cast<std::uint32_t>(bytes.size());
    configuration_message = {configuration_note};
    const auto* length_bytes = reinterpret_cast<const std::uint8_t*>(&length);
    configuration_message.insert(configuration_message.end(), length_bytes, length_bytes + sizeof length);
    configuration_message.insert(configuration_message.end(), bytes.begin(), bytes.end());
    send(configuration_message);
}

void note_screen_restored()
{
    screen_restored = true;
    if (notes_to_watcher < 0) return;
    send({restored_note});
    close(notes_to_watcher);
    notes_to_watcher = -1;
    if (watcher > 0) watcher_has_ended(true);
}

void hand_screen_to_watcher()
{
    hand_over_to_watcher();
}

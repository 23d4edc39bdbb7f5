// The crash watcher: the game waited for, the screen it left put back, its end told.
#include "platform/crash_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#define GLFW_INCLUDE_NONE
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include "platform/display_loss.h"
#include "platform/posix/stop_signals.h"

namespace {

// What one CRTC shows: a mode at a place, turned, on some outputs.
struct CrtcConfig {
    RRCrtc crtc = 0;
    RRMode mode = 0;
    int x = 0;
    int y = 0;
    Rotation rotation = 0;
    std::vector<RROutput> outputs;

    bool operator==(const CrtcConfig&) const = default;
};

std::vector<CrtcConfig> configuration(Display* display, XRRScreenResources* resources)
{
    std::vector<CrtcConfig> crtcs;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (info == nullptr) continue;
        crtcs.push_back({resources->crtcs[i], info->mode, info->x, info->y, info->rotation,
                         std::vector<RROutput>(info->outputs, info->outputs + info->noutput)});
        XRRFreeCrtcInfo(info);
    }
    return crtcs;
}

// Every CRTC that shows something else than it did is set back.
void put_back(Display* display, const std::vector<CrtcConfig>& saved)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return;
    std::vector<CrtcConfig> now = configuration(display, resources);
    for (const CrtcConfig& crtc : saved) {
        bool unchanged = false;
        for (const CrtcConfig& current : now) unchanged = unchanged || current == crtc;
        if (unchanged) continue;
        XRRSetCrtcConfig(display, resources, crtc.crtc, CurrentTime, crtc.x, crtc.y, crtc.mode, crtc.rotation,
                   const_cast<RROutput*>(crtc.outputs.data()), static_cast<int>(crtc.outputs.size()));
    }
    XRRFreeScreenResources(resources);
    XSync(display, False);
}

// What the game tells its watcher, on a pipe that the watcher reads once
// the game has ended: the configuration before the window opened, as a
// record of a CRTC's fixed part followed by its outputs for each CRTC, and
// later, once the window library has put the screen back, one byte. Both
// processes run the same program: the records need no other form.
struct CrtcRecord {
    RRCrtc crtc;
    RRMode mode;
    int x;
    int y;
    Rotation rotation;
    int output_count;
};
constexpr std::uint8_t configuration_note = 'c';
constexpr std::uint8_t restored_note = 'r';

template <class Value>
void append(std::vector<std::uint8_t>& bytes, const Value& value)
{
    const auto* first = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof value);
}

template <class Value>
bool take(const std::vector<std::uint8_t>& bytes, std::size_t& at, Value& value)
{
    if (bytes.size() - at < sizeof value) return false;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return true;
}

std::vector<std::uint8_t> configuration_message(const std::vector<CrtcConfig>& crtcs)
{
    std::vector<std::uint8_t> bytes{configuration_note};
    append(bytes, crtcs.size());
    for (const CrtcConfig& crtc : crtcs) {
        append(bytes, CrtcRecord{crtc.crtc, crtc.mode, crtc.x, crtc.y, crtc.rotation,
                                 static_cast<int>(crtc.outputs.size())});
        for (RROutput output : crtc.outputs) append(bytes, output);
    }
    return bytes;
}

// What the game said: its configuration, when it got that far (a message cut
// short counts as none), and whether it put the screen back.
struct GameNotes {
    std::vector<CrtcConfig> configuration;
    bool restored = false;
};

GameNotes read_notes(int notes)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (ssize_t got; (got = read(notes, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
    GameNotes said;
    std::size_t at = 0;
    if (!bytes.empty() && bytes[0] == configuration_note) {
        std::size_t count = 0;
        if (!take(bytes, ++at, count)) return {};
        CrtcRecord record{};
        while (said.configuration.size() < count) {
            if (!take(bytes, at, record) || record.output_count < 0) return {};
            CrtcConfig crtc{record.crtc, record.mode, record.x, record.y, record.rotation,
                            std::vector<RROutput>(static_cast<std::size_t>(record.output_count))};
            for (RROutput& output : crtc.outputs)
                if (!take(bytes, at, output)) return {};
            said.configuration.push_back(std::move(crtc));
        }
    }
    said.restored = at < bytes.size() && bytes[at] == restored_note;
    return said;
}

// The watcher's requests are best effort: a refused one is passed over.
int pass_over(Display*, XErrorEvent*)
{
    return 0;
}

// In the game: the pipe to its watcher. In the watcher: the game's process.
int notes_to_watcher = -1;
pid_t watched_game = -1;

bool is_crash_signal(int signal_number)
{
    switch (signal_number) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS: return true;
    default: return false;
    }
}

// A signal sent to the watcher is meant for the game. A crash signal of
// the watcher's own (a fault, an abort) ends it as it would any process.
void pass_on(int signal_number, siginfo_t* info, void*)
{
    int saved_errno = errno;
    if (is_crash_signal(signal_number) && info->si_code != SI_USER && info->si_code != SI_QUEUE) {
        signal(signal_number, SIG_DFL);
        raise(signal_number);
        return;
    }
    kill(watched_game, signal_number);
    // Stopped from the terminal, the watcher stops with the game, so that
    // the shell sees its job stopped; it goes on with the game on SIGCONT.
    if (signal_number == SIGTSTP) raise(SIGSTOP);
    errno = saved_errno;
}

void pass_on_signals()
{
    std::vector<int> passed(stop_request_signals().begin(), stop_request_signals().end());
    passed.insert(passed.end(), {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGTSTP, SIGCONT});
    for (int signal_number : passed) {
        struct sigaction action {};
        sigaction(signal_number, nullptr, &action);
        // Ignored when the game was started (nohup): ignored by both.
        if (action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_sigaction = pass_on;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(signal_number, &action, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void say(const std::string& line)
{
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

struct GameEnd {
    bool signalled = false;
    int signal_number = 0;
    int status = 1; // as a shell reports it: 128 + the signal's number after a signal
};

GameEnd wait_for_game()
{
    int wait_status = 0;
    pid_t ended = -1;
    do ended = waitpid(watched_game, &wait_status, 0);
    while (ended == -1 && errno == EINTR);
    if (ended != watched_game) return {};
    if (WIFSIGNALED(wait_status)) return {true, WTERMSIG(wait_status), 128 + WTERMSIG(wait_status)};
    return {false, 0, WEXITSTATUS(wait_status)};
}

GameEnd game_end;

// With the display gone there is no mode to put back. A game that ended by
// itself has said so; one that crashed (in the driver, say) died of what
// the lost display did to it.
[[noreturn]] void end_without_display()
{
    if (!game_end.signalled) _exit(game_end.status);
    say(lost_display_message);
    _exit(1);
}

int watcher_lost_display(Display*)
{
    end_without_display();
}

// Waits for the game, makes good what its end left undone and ends as it did.
[[noreturn]] void watch(int notes)
{
    game_end = wait_for_game();
    const GameNotes said = read_notes(notes);
    if (said.restored) _exit(game_end.status);
    // A game that did not get as far as its window, and was not ended by a
    // signal, changed nothing and has said what stopped it.
    if (said.configuration.empty() && !game_end.signalled) _exit(game_end.status);
    XSetIOErrorHandler(watcher_lost_display);
    XSetErrorHandler(pass_over);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) end_without_display();
    put_back(display, said.configuration);
    if (game_end.signalled)
        say("The game died of signal " + std::to_string(game_end.signal_number) + " (" +
            strsignal(game_end.signal_number) + ").\n");
    _exit(game_end.status);
}

} // namespace

void start_crash_watcher()
{
    int notes[2];
    if (pipe2(notes, O_CLOEXEC) != 0) return;
    // Until each side has its own handlers, a signal waits: one that came
    // to the watcher first would otherwise be noted there, not passed on.
    sigset_t every_signal;
    sigset_t before;
    sigfillset(&every_signal);
    sigprocmask(SIG_BLOCK, &every_signal, &before);
    const pid_t watcher = getpid();
    const pid_t game = fork();
    if (game == -1) {
        close(notes[0]);
        close(notes[1]);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    if (game == 0) {
        close(notes[0]);
        // The watcher reads only once the game has ended: a write that
        // found the pipe full would wait for ever.
        fcntl(notes[1], F_SETFL, O_NONBLOCK);
        notes_to_watcher = notes[1];
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        // The watcher may have gone before the death signal was asked for.
        if (getppid() != watcher) raise(SIGKILL);
        return;
    }
    close(notes[1]);
    watched_game = game;
    pass_on_signals();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    watch(notes[0]);
}

void note_screen_configuration()
{
    if (notes_to_watcher < 0) return;
    Display* display = glfwGetX11Display();
    if (display == nullptr) return;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return;
    std::vector<std::uint8_t> message = configuration_message(configuration(display, resources));
    XRRFreeScreenResources(resources);
    ssize_t ignored = write(notes_to_watcher, message.data(), message.size());
    (void)ignored;
}

void note_screen_restored()
{
    if (notes_to_watcher < 0) return;
    ssize_t ignored = write(notes_to_watcher, &restored_note, 1);
    (void)ignored;
    close(notes_to_watcher);
    notes_to_watcher = -1;
}

// The crash watcher: the screen's configuration kept, the game waited for, its end made good and told.
#include "platform/crash_watcher.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/display_loss.h"
#include "platform/process.h"

namespace {

// Xlib and its RandR extension, looked up at run time: the libraries the
// window library itself uses, with no link to them.
struct XRandr {
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
    decltype(&XDefaultRootWindow) root_window = nullptr;
    decltype(&XConnectionNumber) connection_number = nullptr;
    decltype(&XSetErrorHandler) set_error_handler = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XRRGetScreenResourcesCurrent) get_resources = nullptr;
    decltype(&XRRFreeScreenResources) free_resources = nullptr;
    decltype(&XRRGetCrtcInfo) get_crtc = nullptr;
    decltype(&XRRFreeCrtcInfo) free_crtc = nullptr;
    decltype(&XRRSetCrtcConfig) set_crtc = nullptr;
};

template <class Function>
bool look_up(void* library, const char* name, Function& function)
{
    function = library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

XRandr x;

// The libraries stay loaded for the life of the process.
bool load_x()
{
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    void* xrandr = dlopen("libXrandr.so.2", RTLD_LAZY | RTLD_LOCAL);
    return look_up(xlib, "XOpenDisplay", x.open_display) &&
           look_up(xlib, "XSetIOErrorHandler", x.set_io_error_handler) &&
           look_up(xlib, "XDefaultRootWindow", x.root_window) &&
           look_up(xlib, "XConnectionNumber", x.connection_number) &&
           look_up(xlib, "XSetErrorHandler", x.set_error_handler) && look_up(xlib, "XSync", x.sync) &&
           look_up(xrandr, "XRRGetScreenResourcesCurrent", x.get_resources) &&
           look_up(xrandr, "XRRFreeScreenResources", x.free_resources) &&
           look_up(xrandr, "XRRGetCrtcInfo", x.get_crtc) && look_up(xrandr, "XRRFreeCrtcInfo", x.free_crtc) &&
           look_up(xrandr, "XRRSetCrtcConfig", x.set_crtc);
}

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
        XRRCrtcInfo* info = x.get_crtc(display, resources, resources->crtcs[i]);
        if (info == nullptr) continue;
        crtcs.push_back({resources->crtcs[i], info->mode, info->x, info->y, info->rotation,
                         std::vector<RROutput>(info->outputs, info->outputs + info->noutput)});
        x.free_crtc(info);
    }
    return crtcs;
}

std::vector<CrtcConfig> screen_configuration(Display* display)
{
    XRRScreenResources* resources = x.get_resources(display, x.root_window(display));
    if (resources == nullptr) return {};
    std::vector<CrtcConfig> crtcs = configuration(display, resources);
    x.free_resources(resources);
    return crtcs;
}

// Every CRTC that shows something else than it did is set back.
void put_back(Display* display, const std::vector<CrtcConfig>& saved)
{
    XRRScreenResources* resources = x.get_resources(display, x.root_window(display));
    if (resources == nullptr) return;
    std::vector<CrtcConfig> now = configuration(display, resources);
    for (const CrtcConfig& crtc : saved) {
        bool unchanged = false;
        for (const CrtcConfig& current : now) unchanged = unchanged || current == crtc;
        if (unchanged) continue;
        x.set_crtc(display, resources, crtc.crtc, CurrentTime, crtc.x, crtc.y, crtc.mode, crtc.rotation,
                   const_cast<RROutput*>(crtc.outputs.data()), static_cast<int>(crtc.outputs.size()));
    }
    x.free_resources(resources);
    x.sync(display, False);
}

// The server has gone when its end of the connection is closed.
bool server_gone(Display* display)
{
    pollfd connection{x.connection_number(display), POLLIN, 0};
    if (poll(&connection, 1, 0) != 1) return false;
    if ((connection.revents & (POLLHUP | POLLERR)) != 0) return true;
    char byte = 0;
    return recv(connection.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// The watcher's requests are best effort: a refused one is passed over.
int pass_over(Display*, XErrorEvent*)
{
    return 0;
}

// How long the game waits for its watcher to have read the screen's
// configuration; a watcher that is slower than that (a display that does
// not answer) is not waited for any longer.
constexpr int most_wait_for_watcher_ms = 2000;

// In the watcher: its connection (none when it could not connect), what it
// read from it, the pipe on which it tells the game that it has, and the
// game's process.
Display* watcher_display = nullptr;
std::vector<CrtcConfig> saved_configuration;
int ready_to_game = -1;
pid_t watched_game = -1;
// In the game: the pipes from and to its watcher.
int ready_from_watcher = -1;
int notes_to_watcher = -1;

void close_pipe(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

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

// With the display gone there is no mode to put back. A game that ended by
// itself has said so; one that crashed (in the driver, say) died of what
// the lost display did to it.
[[noreturn]] void end_without_display(const GameEnd& end)
{
    if (!end.signalled) _exit(end.status);
    say(lost_display_message);
    _exit(1);
}

// The watcher's own connection lost: the game is waited for all the same.
int watcher_lost_display(Display*)
{
    close_pipe(ready_to_game);
    end_without_display(wait_for_game());
}

// Waits for the game, makes good what its end left undone and ends as it did.
[[noreturn]] void watch(int notes)
{
    GameEnd end = wait_for_game();
    char note = 0;
    if (read(notes, &note, 1) == 1) _exit(end.status);
    if (watcher_display == nullptr || server_gone(watcher_display)) end_without_display(end);
    put_back(watcher_display, saved_configuration);
    if (end.signalled)
        say("The game died of signal " + std::to_string(end.signal_number) + " (" + strsignal(end.signal_number) +
            ").\n");
    _exit(end.status);
}

// What the watcher does before it waits: the configuration read, on a
// connection of its own, while the game starts the window library.
void remember_screen()
{
    if (!load_x()) return;
    x.set_io_error_handler(watcher_lost_display);
    x.set_error_handler(pass_over);
    watcher_display = x.open_display(nullptr);
    if (watcher_display != nullptr) saved_configuration = screen_configuration(watcher_display);
}

} // namespace

void start_crash_watcher()
{
    int ready[2];
    int notes[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(notes, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    // Until each side has its own handlers, a signal waits: one that came
    // to the watcher first would otherwise be noted there, not passed on.
    sigset_t every_signal;
    sigset_t before;
    sigfillset(&every_signal);
    sigprocmask(SIG_BLOCK, &every_signal, &before);
    const pid_t watcher = getpid();
    const pid_t game = fork();
    if (game == -1) {
        for (int fd : {ready[0], ready[1], notes[0], notes[1]}) close(fd);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    if (game == 0) {
        close(ready[1]);
        close(notes[0]);
        ready_from_watcher = ready[0];
        notes_to_watcher = notes[1];
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        // The watcher may have gone before the death signal was asked for.
        if (getppid() != watcher) raise(SIGKILL);
        return;
    }
    close(ready[0]);
    close(notes[1]);
    watched_game = game;
    ready_to_game = ready[1];
    pass_on_signals();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    remember_screen();
    close_pipe(ready_to_game);
    watch(notes[0]);
}

void wait_for_crash_watcher()
{
    if (ready_from_watcher < 0) return;
    // The watcher closes its end once it has read the configuration.
    pollfd ready{ready_from_watcher, POLLIN, 0};
    while (poll(&ready, 1, most_wait_for_watcher_ms) == -1 && errno == EINTR) {
    }
    close_pipe(ready_from_watcher);
}

void note_screen_restored()
{
    if (notes_to_watcher < 0) return;
    constexpr char restored = 'r';
    ssize_t ignored = write(notes_to_watcher, &restored, 1);
    (void)ignored;
    close_pipe(notes_to_watcher);
}
#else
void start_crash_watcher() {}
void wait_for_crash_watcher() {}
void note_screen_restored() {}
#endif

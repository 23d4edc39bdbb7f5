// Start-up and shutdown: the window, the run and its releases in order.
#include "app/app.h"

#include <string>

#include "app/game_sound.h"
#include "app/main_loop.h"
#include "app/window_icon.h"
#include "base/printable.h"
#include "platform/crash_watcher.h"
#include "platform/display_loss.h"
#include "platform/error_output.h"
#include "platform/gl_loader.h"
#include "platform/process.h"
#include "platform/window.h"
#include "render/fixed_gl_state.h"
#include "replay/cursor.h"
#include "replay/recording.h"
#include "replay/writer.h"
#include "sim/digest.h"

namespace {

// What a lost display must not take with it: the recording being made, and
// once the game has started, the world whose ticks it holds.
struct UnfinishedRecording {
    ReplayWriter* recording = nullptr;
    const GameState* world = nullptr;
};
UnfinishedRecording unfinished;

// The X I/O error handler's last act (platform/display_loss.h): the game
// cannot end its normal way, so its recording is completed here, through
// its open partial file, with the world as the last tick left it (the
// display's calls come between ticks, never inside one). A game that never
// started leaves no file, as when its window cannot open.
void complete_recording_as_display_goes()
{
    ReplayWriter* recording = unfinished.recording;
    if (recording == nullptr || !recording->recording()) return;
    if (unfinished.world == nullptr) {
        recording->abandon();
        return;
    }
    std::string error;
    if (recording->finish(world_digest(*unfinished.world), error))
        print_error(printable(recording->placed) + ": the recording is complete\n");
    else if (!error.empty())
        print_error(error + "\n");
}

bool fail(std::string_view message)
{
    print_error(message);
    return false;
}

// Everything between the open window and its closing. The recording, whose
// file was made before the window opened, is completed by the game's normal
// end, whatever ended the loop.
bool play(ReplayCursor* replay, ReplayWriter* recording, bool muted)
{
    GameSession session;
    if (!session.ready()) return false;
    unfinished.world = &session.world;
    // After the window and the render resources; released before them.
    GameSound sound;
    sound.start(session.world, muted);
    run_main_loop(session.world, *session.resources.render, {.replay = replay, .recording = recording}, &sound);
    std::string error;
    const bool finished = recording == nullptr || recording->finish(world_digest(session.world), error);
    unfinished.world = nullptr;
    // A write that failed during play was told when it did.
    if (!finished && !error.empty()) print_error(error + "\n");
    return finished;
}

} // namespace

GameSession::GameSession()
{
    if (ready()) init_world(world);
}

GameSession::~GameSession()
{
    release_debug_sprites();
}

bool init_window(const GameOptions& options)
{
    if (!window_init()) return fail("Couldn't init GLFW.\n");
    const WindowIcon icon = decode_window_icon();
    const WindowDesc desc{.width = screen_width,
                          .height = screen_height,
                          .title = program_name,
                          .red_bits = 8,
                          .green_bits = 8,
                          .blue_bits = 8,
                          .alpha_bits = 0,
                          .depth_bits = 0,
                          .stencil_bits = 8,
                          .gl_major = 1,
                          .gl_minor = 5,
                          .resizable = true,
                          .refresh_rate = 60,
                          .mode = options.windowed     ? WindowMode::plain
                                  : options.borderless ? WindowMode::borderless
                                                       : WindowMode::full_screen,
                          .decorated = true,
                          .fit_work_area = true,
                          .icon = icon.images};
    if (!window_open(desc)) return fail("Couldn't open window.\n");
    return init_gl();
}

bool init_gl()
{
    if (!load_gl_functions().complete()) return fail("Couldn't init OpenGL functions.\n");
    if (!gl_version_supported()) return fail("OpenGL 1.5 not supported.\n");
    window_swap_interval(1);
    return true;
}

int run_game(const GameOptions& options, const WriterTestHooks& recording_hooks)
{
    // A recording to replay is read and checked whole before the window
    // opens, and a recording to make has its file and header written: a bad
    // file, a name that is taken or a disk that takes nothing ends the run
    // before it starts.
    Recording replayed;
    std::string error;
    bool replaying = !options.replay_file.empty();
    if (replaying && !load_recording(options.replay_file, replayed, error)) {
        fail(printable(options.replay_file) + ": " + error + "\n");
        return 1;
    }
    ReplayCursor cursor(replayed);
    ReplayWriter recording;
    recording.test_hooks = recording_hooks;
    bool recorded = !options.record_file.empty();
    if (recorded && !recording.open(options.record_file, error)) {
        fail(error + "\n");
        return 1;
    }
    start_crash_watcher();
    // In the game's process alone, not in its watcher's.
    if (recorded) {
        unfinished = {&recording, nullptr};
        on_display_loss(complete_recording_as_display_goes);
    }
    if (!init_window(options)) {
        print_error("Failed to initialize window.\n");
        recording.abandon();
        return 1;
    }
    bool played = false;
    if (display_error() != DisplayError::none) {
        // The window was lost while it opened: said below, as in play.
    } else if (!window_shown()) {
        print_error("The game's window could not be shown.\n");
    } else if (!window_fits_screen()) {
        print_error("The screen is too small for a " + std::to_string(screen_width) + " x " +
                    std::to_string(screen_height) + " window.\n");
    } else {
        set_fixed_gl_state();
        played = play(replaying ? &cursor : nullptr, recorded ? &recording : nullptr, options.muted);
    }
    // A game that never started leaves no file; after finish() this does nothing.
    recording.abandon();
    on_display_loss(nullptr);
    unfinished = {};
    window_close();
    window_terminate();
    // The game has ended its normal way, the screen put back and a recording
    // completed, but not because anyone asked it to.
    switch (display_error()) {
    case DisplayError::none: break;
    case DisplayError::window_gone: print_error("The game's window was closed by another program.\n"); return 1;
    case DisplayError::refused: print_error("The display refused a request of the game.\n"); return 1;
    }
    return played ? stop_exit_status() : 1;
}

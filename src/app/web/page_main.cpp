// The game in a web page: start-up, the frames the browser calls, a run's end, the page's buttons.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/app.h"
#include "app/game_sound.h"
#include "app/main_loop.h"
#include "app/web/page_recording.h"
#include "gl/gl_functions.h"
#include "platform/error_output.h"
#include "platform/web/page.h"
#include "platform/window.h"
#include "render/fixed_gl_state.h"
#include "render/present.h"
#include "replay/cursor.h"
#include "replay/format.h"
#include "replay/recording.h"
#include "replay/verify.h"
#include "replay/writer.h"
#include "sim/digest.h"

namespace {

// In the page's memory file system: the game being played, recorded as
// --record records it, and the copy that a save makes of it while it goes on.
constexpr const char* recordings_folder = "/recordings";
constexpr const char* game_recording = "/recordings/game.sfr";
constexpr const char* saved_recording = "/recordings/saved.sfr";

// What the frames and the page's buttons share. One run at a time: a game
// played (and recorded), or a recording replayed. It lives on the heap for
// as long as the page: main() returns while the browser goes on calling the
// frames, and the page's end ends everything at once.
struct Page {
    // Made in the WebGL context, released when the browser takes it back
    // and made again when it gives it back: the render resources (with the
    // world drawn with them), and what presents the frame.
    std::optional<GameSession> session;
    std::optional<FramePresenter> presenter;
    std::optional<ReplayWriter> recording; // the game running, while it runs
    bool game_recorded = false;            // game_recording holds the last game, finished
    std::uint64_t game_ticks = 0;          // of the last game, finished
    std::uint64_t saved_ticks = 0;         // of the last game (running or finished), as last saved
    Recording replayed;
    std::string replayed_name;
    std::optional<ReplayCursor> cursor; // while a replay runs
    double run_started = 0.0;
    std::optional<FrameLoop> loop;
    bool running = false;
    bool gl_checked = false; // the run's GL errors asked for after its first frame
    std::string answer; // handed to the page, kept until the next call
    // The sound, for as long as the page: a lost WebGL context leaves it be.
    GameSound sound;
    int sound_on_told = -1; // what the page was last told of the sound
};

// Set once the page has started: its first game runs.
Page* page = nullptr;

// A recording replaces no file, and the page keeps one under each name: a
// new game, or a new save, takes the place of the last one, which the page
// has handed out already, and of what a failed finish left.
void free_recording_name(const std::string& path)
{
    std::error_code ec;
    for (std::string_view suffix : {std::string_view(), partial_suffix, compacting_suffix})
        std::filesystem::remove(path + std::string(suffix), ec);
}

// What the page shows (web/page.js): a run has begun, a game or the replay
// of the named recording; a run has ended, with the line that says how.
EM_JS(void, tell_run_started, (const char* replayed), { Module.onRunStart(UTF8ToString(replayed)); });
EM_JS(void, tell_run_ended, (const char* line), { Module.onRunEnd(UTF8ToString(line)); });
// The page has no window to show the game in: the browser gives it no WebGL.
EM_JS(void, tell_no_window, (), { Module.onNoWindow(); });
// The sound has been turned on or off (by M, or the page's button).
EM_JS(void, tell_sound, (int on), { Module.onSound(on !== 0); });

// What a lost WebGL context leaves to do, as long as the browser gives none back.
constexpr const char* after_lost_context = "reload the page to play again";

// Says whether the sound is on, when that has changed since it last said.
void follow_sound()
{
    int on = page->sound.player.muted ? 0 : 1;
    if (on != page->sound_on_told) tell_sound(on);
    page->sound_on_told = on;
}

// The game's normal end: its recording is completed and compacted, as
// --record completes its file. `next` is what the player may do then.
std::string end_of_game(const std::string& next)
{
    std::string error;
    page->game_ticks = page->recording->encoder.ticks;
    bool finished = page->recording->finish(world_digest(page->session->world), error);
    page->recording.reset();
    if (!finished) {
        // Empty when a write had failed during the game, which said so then.
        if (!error.empty()) print_error(error + "\n");
        return "The game has ended; its recording could not be completed.";
    }
    page->game_recorded = true;
    return "The game has ended: save its recording, or " + next + ".";
}

// Played to its last tick, a replay gets the line --verify prints, timed
// as it played; stopped early, it only says so.
std::string end_of_replay()
{
    const ReplayCursor& cursor = *page->cursor;
    if (!cursor.done())
        return page->replayed_name + ": the replay was stopped after " + std::to_string(cursor.played) + " of " +
               std::to_string(page->replayed.ticks) + " ticks.";
    Verification result;
    result.ticks = cursor.played;
    result.total_ticks = page->replayed.ticks;
    result.digest = world_digest(page->session->world);
    result.seconds = window_get_time() - page->run_started;
    result.complete = page->replayed.complete;
    result.recorded_digest = page->replayed.digest;
    result.recorded_by = page->replayed.game_version();
    std::string line = verification_line(page->replayed_name, result);
    line.pop_back();
    return line;
}

// The run ends by itself or by the player's choice; or (`context_lost`)
// because the browser took the WebGL context back, which is said first,
// with what is left to do. GL keeps the first error it met until asked:
// asked once here, it tells of the whole run.
void end_run(bool context_lost = false)
{
    emscripten_cancel_main_loop();
    if (!context_lost) CHECK_GL_NO_ERROR();
    page->running = false;
    std::string line = page->cursor ? end_of_replay() : end_of_game(context_lost ? after_lost_context : "start a new game");
    if (context_lost) line = "Lost the WebGL context. " + line + (page->cursor ? std::string(" Now ") + after_lost_context + "." : "");
    page->cursor.reset();
    tell_run_ended(line.c_str());
}

// The browser took the WebGL context back: the run going on ends (as a
// lost display ends the desktop's game), a game's recording completed and
// kept until a new game starts, and what was made in the context goes
// (deleting in a lost context does nothing).
void lose_context()
{
    if (page->running) end_run(true);
    page->loop.reset();
    page->presenter.reset();
    page->session.reset();
}

// A run can be shown: the WebGL context is there, with everything made in it.
bool can_show_runs()
{
    return window_is_open() && page->session && page->session->ready();
}

// What is made in the WebGL context; false, having said why, when an image
// does not load.
bool make_in_context()
{
    page->session.emplace();
    page->presenter.emplace();
    return page->session->ready();
}

// One frame, as the desktop's loop makes one; the browser shows the picture
// once it returns. A page that was hidden gets no frames meanwhile, and its
// first one after does what the desktop does after the window was
// iconified: the time is neither a frame nor owed to the world. GL's errors
// are asked for after the run's first frame and as it ends, not at every
// frame: in a browser glGetError waits until the GPU process has done every
// call before it.
void frame()
{
    FrameLoop& loop = *page->loop;
    if (!window_is_open()) {
        lose_context();
        return;
    }
    if (window_was_hidden()) {
        loop.clock.resume(window_get_time());
        return;
    }
    const PictureArea place = window_picture_area();
    point_frame(*page->presenter, place);
    run_frame(loop, window_get_time());
    follow_sound();
    present_frame(*page->presenter, *page->session->resources.render, place);
    window_swap_buffers();
    if (!std::exchange(page->gl_checked, true)) CHECK_GL_NO_ERROR();
    if (game_asks_to_end(loop)) end_run();
}

// A button's work between two frames (a verification, a save) is no frame
// either: the run going on does not catch up with it.
void resume_after_work()
{
    if (page->running) page->loop->clock.resume(window_get_time());
}

// A new run from the world's set-up: the recording replayed through the
// cursor, or a game recorded into game_recording. False, having said why,
// when the recording cannot be created.
bool start_run(ReplayCursor* replay)
{
    std::string error;
    if (replay == nullptr) {
        page->game_recorded = false;
        page->game_ticks = 0;
        page->saved_ticks = 0;
        free_recording_name(game_recording);
        if (!page->recording.emplace().open(game_recording, error)) {
            page->recording.reset();
            print_error(error + "\n");
            return false;
        }
    }
    init_world(page->session->world);
    ReplayWriter* recording = page->recording ? &*page->recording : nullptr;
    page->loop.emplace(FrameLoop{page->session->world, *page->session->resources.render,
                                 {.replay = replay, .recording = recording}, {}, &page->sound});
    page->gl_checked = false;
    page->run_started = window_get_time();
    start_frames(*page->loop, page->run_started);
    // Called at each display refresh, from the next one on.
    emscripten_set_main_loop(frame, 0, 0);
    page->running = true;
    tell_run_started(replay != nullptr ? page->replayed_name.c_str() : "");
    return true;
}

// The run going on ends as it would by itself, its recording completed.
void end_running_run()
{
    if (page->running) end_run();
}

} // namespace

// The page's buttons call these (web/page.js). A text returned stays valid
// until the next call.
extern "C" {

// The page's sound button: the sound off, or on again, as M does.
EMSCRIPTEN_KEEPALIVE void page_toggle_sound()
{
    SoundPlayer& player = page->sound.player;
    player.set_muted(!player.muted);
    follow_sound();
}

// The path of the game's recording, whole up to now: the game just ended,
// or a copy of the one going on. Empty, having said why, when there is none.
EMSCRIPTEN_KEEPALIVE const char* page_save_recording()
{
    std::string error;
    if (page->recording) {
        free_recording_name(saved_recording);
        bool saved = save_game_so_far(*page->recording, page->session->world, saved_recording, error);
        resume_after_work();
        if (saved) {
            page->saved_ticks = page->recording->encoder.ticks;
            return saved_recording;
        }
        print_error(error + "\n");
        return "";
    }
    if (page->game_recorded) {
        page->saved_ticks = page->game_ticks;
        return game_recording;
    }
    print_error("There is no game recorded to save.\n");
    return "";
}

// The ticks of the last game (running or finished) that no save holds.
EMSCRIPTEN_KEEPALIVE double page_unsaved_ticks()
{
    std::uint64_t ticks = page->recording ? page->recording->encoder.ticks : page->game_recorded ? page->game_ticks : 0;
    return static_cast<double>(ticks - page->saved_ticks);
}

// False while the WebGL context is lost (or was given back with nothing
// made in it): no game could be shown, and the last one's recording stays.
EMSCRIPTEN_KEEPALIVE bool page_new_game()
{
    if (!can_show_runs()) return false;
    end_running_run();
    start_run(nullptr);
    return true;
}

// The browser took the WebGL context back (web/page.js, as the page hears
// of it); a frame that comes first ends the run the same way.
EMSCRIPTEN_KEEPALIVE void page_context_lost()
{
    lose_context();
}

// The browser gave a lost WebGL context back (web/page.js): everything
// made in it is made again, and a new game can start; the last one's
// recording stays until it does. What GL said of the loss is no error of
// the context given back. The line to show, or none, having said why.
EMSCRIPTEN_KEEPALIVE const char* page_context_restored()
{
    lose_context();
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    page->answer.clear();
    if (!init_gl()) return "";
    set_fixed_gl_state();
    if (!make_in_context()) return "";
    page->answer = std::string("The browser has given the WebGL context back: ") +
                   (page->game_recorded ? "save the game's recording, or start a new game." : "start a new game.");
    return page->answer.c_str();
}

// A file of `size` bytes, named `name`, refused before the page reads it,
// as the desktop refuses it unread: said as --replay says it.
EMSCRIPTEN_KEEPALIVE bool page_refuses_size(const char* name, double size)
{
    std::string refused = refused_size(static_cast<std::uintmax_t>(size));
    if (refused.empty()) return false;
    print_error(std::string(name) + ": " + refused + "\n");
    resume_after_work();
    return true;
}

// After the page's own work between frames (a file dialog, a file read): as
// after a button's.
EMSCRIPTEN_KEEPALIVE void page_resume()
{
    resume_after_work();
}

// Replays the recording at `path`, shown as `name`; a recording that does
// not load is named in one line, as --replay names it, and the run going on
// goes on. False, as for a new game, while no run can be shown.
EMSCRIPTEN_KEEPALIVE bool page_replay(const char* path, const char* name)
{
    Recording loaded;
    std::string error;
    if (!load_recording(path, loaded, error)) {
        print_error(std::string(name) + ": " + error + "\n");
        resume_after_work();
        return true;
    }
    if (!can_show_runs()) return false;
    end_running_run();
    page->replayed = std::move(loaded);
    page->replayed_name = name;
    page->cursor.emplace(page->replayed);
    start_run(&*page->cursor);
    return true;
}

// The line --verify prints for the recording at `path`, shown as `name`, or
// the line that says what is wrong with it.
EMSCRIPTEN_KEEPALIVE const char* page_verify(const char* path, const char* name)
{
    Verification result;
    std::string error;
    if (verify_recording(path, result, error)) {
        page->answer = verification_line(name, result);
        page->answer.pop_back();
    } else {
        page->answer = std::string(name) + ": " + error;
    }
    resume_after_work();
    return page->answer.c_str();
}

} // extern "C"

// The window and the render resources, then the first game. A failed step
// has said why, as the desktop's start-up says it, and the page shows no game.
int main()
{
    if (!init_window({.windowed = true})) {
        print_error("Failed to initialize window.\n");
        tell_no_window();
        return 1;
    }
    set_fixed_gl_state();
    std::error_code ec;
    std::filesystem::create_directories(recordings_folder, ec);
    page = new Page;
    // The sound starts with the first click or key, which the browser waits
    // for before it plays: the sounds before are not heard.
    if (make_in_context() && start_run(nullptr)) {
        page->sound.start(page->session->world, false);
        follow_sound();
        return 0;
    }
    delete page;
    page = nullptr;
    return 1;
}

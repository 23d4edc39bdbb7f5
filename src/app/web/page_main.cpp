// The game in a web page: start-up, the frames the browser calls, a run's end, the page's buttons.
#include <emscripten/emscripten.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/app.h"
#include "app/main_loop.h"
#include "app/web/page_recording.h"
#include "gl/gl_functions.h"
#include "platform/error_output.h"
#include "platform/web/page.h"
#include "platform/window.h"
#include "render/fixed_gl_state.h"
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
    GameSession session;
    std::optional<ReplayWriter> recording; // the game running, while it runs
    bool game_recorded = false;            // game_recording holds the last game, finished
    Recording replayed;
    std::string replayed_name;
    std::optional<ReplayCursor> cursor; // while a replay runs
    double run_started = 0.0;
    std::optional<FrameLoop> loop;
    bool running = false;
    std::string answer; // handed to the page, kept until the next call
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

// The game's normal end: its recording is completed and compacted, as
// --record completes its file.
std::string end_of_game()
{
    std::string error;
    bool finished = page->recording->finish(world_digest(page->session.world), error);
    page->recording.reset();
    if (!finished) {
        // Empty when a write had failed during the game, which said so then.
        if (!error.empty()) print_error(error + "\n");
        return "The game has ended; its recording could not be completed.";
    }
    page->game_recorded = true;
    return "The game has ended: save its recording, or start a new game.";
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
    result.digest = world_digest(page->session.world);
    result.seconds = window_get_time() - page->run_started;
    result.complete = page->replayed.complete;
    result.recorded_digest = page->replayed.digest;
    result.recorded_by = page->replayed.game_version();
    std::string line = verification_line(page->replayed_name, result);
    line.pop_back();
    return line;
}

// `why` comes before the line that says how the run ended, when the run did
// not end by itself.
void end_run(const std::string& why = "")
{
    emscripten_cancel_main_loop();
    page->running = false;
    std::string line = why + (page->cursor ? end_of_replay() : end_of_game());
    page->cursor.reset();
    tell_run_ended(line.c_str());
}

// One frame, as the desktop's loop makes one; the browser shows the picture
// once it returns. A lost WebGL context ends the run (as a lost display ends
// the desktop's game), a game's recording completed. A page that was hidden gets no
// frames meanwhile, and its first one after does what the desktop does
// after the window was iconified: the time is neither a frame nor owed to
// the world.
void frame()
{
    FrameLoop& loop = *page->loop;
    if (!window_is_open()) {
        end_run("Lost the WebGL context. ");
        return;
    }
    if (window_was_hidden()) {
        loop.clock.resume(window_get_time());
        return;
    }
    run_frame(loop, window_get_time());
    window_swap_buffers();
    CHECK_GL_NO_ERROR();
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
        free_recording_name(game_recording);
        if (!page->recording.emplace().open(game_recording, error)) {
            page->recording.reset();
            print_error(error + "\n");
            return false;
        }
    }
    init_world(page->session.world);
    ReplayWriter* recording = page->recording ? &*page->recording : nullptr;
    page->loop.emplace(FrameLoop{page->session.world, *page->session.resources.render,
                                 {.replay = replay, .recording = recording}, {}});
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

// The path of the game's recording, whole up to now: the game just ended,
// or a copy of the one going on. Empty, having said why, when there is none.
EMSCRIPTEN_KEEPALIVE const char* page_save_recording()
{
    std::string error;
    if (page->recording) {
        free_recording_name(saved_recording);
        bool saved = save_game_so_far(*page->recording, page->session.world, saved_recording, error);
        resume_after_work();
        if (saved) return saved_recording;
        print_error(error + "\n");
        return "";
    }
    if (page->game_recorded) return game_recording;
    print_error("There is no game recorded to save.\n");
    return "";
}

EMSCRIPTEN_KEEPALIVE void page_new_game()
{
    end_running_run();
    start_run(nullptr);
}

// Replays the recording at `path`, shown as `name`; a recording that does
// not load is named in one line, as --replay names it, and the run going on
// goes on.
EMSCRIPTEN_KEEPALIVE void page_replay(const char* path, const char* name)
{
    Recording loaded;
    std::string error;
    if (!load_recording(path, loaded, error)) {
        print_error(std::string(name) + ": " + error + "\n");
        return;
    }
    end_running_run();
    page->replayed = std::move(loaded);
    page->replayed_name = name;
    page->cursor.emplace(page->replayed);
    start_run(&*page->cursor);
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
        return 1;
    }
    set_fixed_gl_state();
    std::error_code ec;
    std::filesystem::create_directories(recordings_folder, ec);
    page = new Page;
    if (page->session.ready() && start_run(nullptr)) return 0;
    delete page;
    page = nullptr;
    return 1;
}

// The program: opening the window, the run between start-up and shutdown.
#pragma once

// Errors: the application is where failures are told: each is printed where
// it is found, a line at a time, through print_error (platform/error_output.h),
// and ends the run with its exit status (run_game, main).

#include "app/options.h"
#include "app/render_resources.h"
#include "replay/writer.h"
#include "sim/world.h"

// Opens the window, full screen (switched, or borderless) or (windowed) a
// plain decorated one that can be resized, with its GL context, loads the
// entry points and checks the version. On failure it has printed the failed
// step.
bool init_window(const GameOptions& options = {});

// The GL part of init_window, in the window's current context: the entry
// points, the version, the swap interval. Also for a context made again (a
// page's lost WebGL context given back).
bool init_gl();

// The objects of one run, made in the order the start-up needs: the render
// resources (which name a file that fails), then the world, set up only
// when they all loaded. They go in the order the shutdown needs, all
// before the window closes: debug_sprites first, while the world still
// exists, then the world, then the render state.
struct GameSession {
    RenderResources resources;
    GameState world;

    GameSession();
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool ready() const { return resources.loaded(); }
};

// The whole game: start-up, main loop, shutdown, recording or replaying as
// the options say. Returns the exit status: 0 after a normal end (Escape, a
// closed window, the last tick of a replay), 128 + the signal's number after
// a stop request, 1 when the start-up fails, the recording cannot be read
// or written, or the display refused a request (another program destroyed
// the window, say), which ends the game its normal way. The hooks are a
// test build's (tests/support/), between the steps of the recording.
int run_game(const GameOptions& options = {}, const WriterTestHooks& recording_hooks = {});

// The main loop: fixed-step ticks, frame statistics, a frame per display refresh, until asked to end or the replay is over.
#pragma once

struct GameState;
struct RenderState;
struct ReplayCursor;
struct ReplayWriter;

// Where the ticks' controls come from besides the keys, and where they go
// besides the world. Both empty: the game as it always is.
struct TickInputs {
    // Replaying: the ticks take the recording's controls, the keys do
    // nothing but Escape, and the loop ends after the last recorded tick.
    ReplayCursor* replay = nullptr;
    // Recording: every tick's controls are added to it.
    ReplayWriter* recording = nullptr;
};

void run_main_loop(GameState& world, RenderState& render, TickInputs inputs = {});

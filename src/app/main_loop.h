// The main loop: a frame at a time, each its fixed-step ticks and its picture, until asked to end.
#pragma once

#include "app/frame_clock.h"

struct GameSound;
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
    // Recording: every tick's controls are added to it; a write that fails
    // is told on standard error as it happens.
    ReplayWriter* recording = nullptr;
};

// What the frames of one run keep from one to the next.
struct FrameLoop {
    GameState& world;
    RenderState& render;
    TickInputs inputs;
    FrameClock clock;
    // Listens to every tick and plays the frame's sounds; none: silence.
    GameSound* sound = nullptr;
};

// Starts the frames' clock at the clock reading `now`.
void start_frames(FrameLoop& loop, double now);

// One frame at the clock reading `now`: the ticks the clock owes (at most a
// quarter of a second of them), each with the controls as held or as
// recorded, then the sounds of those ticks started, then the picture
// composed and drawn with the frame statistics, not yet shown. It never waits and owns no loop: whoever calls it shows the
// picture and paces the frames (the desktop loop below; a browser's own).
void run_frame(FrameLoop& loop, double now);

// The game itself asks to end: Escape is held, or a replay's last tick has run.
bool game_asks_to_end(const FrameLoop& loop);

// The desktop's loop: a frame, shown at the window's size (render/present.h),
// the buffer swap and the wait for the next frame, again and again until the
// game asks to end, the window is closed or a stop request comes; while the
// window is iconified it only waits, and while other windows cover it
// whole, the ticks go on without a frame drawn or swapped.
void run_main_loop(GameState& world, RenderState& render, TickInputs inputs = {}, GameSound* sound = nullptr);

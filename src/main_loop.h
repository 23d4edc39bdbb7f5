// The main loop: fixed-step ticks, frame statistics, a frame per display refresh, until asked to end.
#pragma once

struct GameState;
struct RenderState;

void run_main_loop(GameState& world, RenderState& render);

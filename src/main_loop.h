// The main loop: the fixed-step ticks, the frame statistics, one drawn frame per pass, until Escape or close.
#pragma once

struct GameState;
struct RenderState;

void run_main_loop(GameState& world, RenderState& render);

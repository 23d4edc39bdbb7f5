// The main loop: the fixed-step ticks, the frame statistics, one drawn frame per display refresh, until Escape, close or a stop request.
#pragma once

struct GameState;
struct RenderState;

void run_main_loop(GameState& world, RenderState& render);

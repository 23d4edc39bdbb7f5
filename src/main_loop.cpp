// The main loop: clock, ticks with the held controls, statistics, drawing and the buffer swap.
#include "main_loop.h"

#include "controls.h"
#include "frame_clock.h"
#include "gl_functions.h"
#include "render_resources.h"
#include "window.h"
#include "world.h"

void run_main_loop(GameState& world, RenderState& render)
{
    FrameClock clock;
    clock.start(window_get_time());
    bool running = true;
    do {
        clock.advance(window_get_time(), [&world] { world.tick(read_input()); });
        world.stats = clock.stats();
        draw_render_frame(world, render);
        window_swap_buffers();
        running = window_is_open() && window_get_key(KEY_ESCAPE) == 0;
        CHECK_GL_NO_ERROR();
    } while (running);
}

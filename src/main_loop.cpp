// The main loop: clock, ticks with the held or the recorded controls, statistics, drawing and the buffer swap.
#include "main_loop.h"

#include "controls.h"
#include "frame_clock.h"
#include "gl_functions.h"
#include "render_resources.h"
#include "replay.h"
#include "window.h"
#include "world.h"

namespace {

bool replay_over(const TickInputs& inputs)
{
    return inputs.replay != nullptr && inputs.replay->done();
}

// One tick with the keys or the recording; none once the recording is over.
void tick(GameState& world, const TickInputs& inputs)
{
    if (replay_over(inputs)) return;
    InputBits input = inputs.replay != nullptr ? inputs.replay->next() : read_input();
    if (inputs.recording != nullptr) inputs.recording->add(input);
    world.tick(input);
}

} // namespace

void run_main_loop(GameState& world, RenderState& render, TickInputs inputs)
{
    FrameClock clock;
    clock.start(window_get_time());
    bool running = true;
    do {
        clock.advance(window_get_time(), [&] { tick(world, inputs); });
        world.stats = clock.stats();
        draw_render_frame(world, render);
        window_swap_buffers();
        running = window_is_open() && window_get_key(KEY_ESCAPE) == 0 && !replay_over(inputs);
        CHECK_GL_NO_ERROR();
    } while (running);
}

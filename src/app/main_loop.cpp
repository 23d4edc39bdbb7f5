// The frames: ticks with the held or recorded controls, the picture; the desktop's swap and wait.
#include "app/main_loop.h"

#include "app/controls.h"
#include "app/frame_pacing.h"
#include "app/game_sound.h"
#include "app/render_resources.h"
#include "gl/gl_functions.h"
#include "platform/error_output.h"
#include "platform/process.h"
#include "platform/window.h"
#include "render/present.h"
#include "replay/cursor.h"
#include "replay/writer.h"
#include "sim/world.h"

namespace {

bool replay_over(const TickInputs& inputs)
{
    return inputs.replay != nullptr && inputs.replay->done();
}

// One tick with the keys or the recording; none once the recording is over.
// The sound hears the world before and after it, never inside it.
void tick(GameState& world, const TickInputs& inputs, GameSound* sound)
{
    if (replay_over(inputs)) return;
    InputBits input = inputs.replay != nullptr ? inputs.replay->next() : read_input();
    // A recording that cannot be written is told at once, and the game goes on.
    if (inputs.recording != nullptr && !inputs.recording->add(input))
        print_error(inputs.recording->failure + "\n");
    if (sound != nullptr) sound->before_tick(world);
    world.tick(input);
    if (sound != nullptr) sound->after_tick(world);
}

// Paced to the screen the window is on now, its first frame beginning at `now`.
FramePacer screen_pacer(double now)
{
    FramePacer pacer;
    pacer.set_refresh_rate(window_refresh_rate());
    pacer.start(now);
    return pacer;
}

// Handles events until the next frame is due. A signal ends a wait early;
// so does any event, after which the wait goes on for what is left.
void wait_out_frame(FramePacer& pacer, const FrameClock& clock)
{
    double now = window_get_time();
    const double next_frame = pacer.next_frame_at(now, clock.next_tick_due());
    for (; now < next_frame && stop_signal() == 0; now = window_get_time()) window_wait_events(next_frame - now);
    pacer.begin_frame(now);
}

// Nothing to show: only events, a frame's interval at a time so that a stop
// request is still seen within a frame.
void wait_while_iconified(double interval)
{
    while (window_iconified() && window_is_open() && stop_signal() == 0) window_wait_events(interval);
}

} // namespace

void start_frames(FrameLoop& loop, double now)
{
    loop.clock.start(now);
}

void run_frame(FrameLoop& loop, double now)
{
    loop.clock.advance(now, [&] { tick(loop.world, loop.inputs, loop.sound); });
    if (loop.sound != nullptr) loop.sound->play_frame();
    draw_render_frame(loop.world, loop.clock.stats(), loop.render);
}

bool game_asks_to_end(const FrameLoop& loop)
{
    return window_get_key(KEY_ESCAPE) != 0 || replay_over(loop.inputs);
}

void run_main_loop(GameState& world, RenderState& render, TickInputs inputs, GameSound* sound)
{
    FrameLoop loop{world, render, inputs, {}, sound};
    const double start = window_get_time();
    start_frames(loop, start);
    FramePacer pacer = screen_pacer(start);
    FramePresenter presenter;
    bool running = true;
    do {
        if (window_iconified()) {
            // Simulated time stands still while no one can see it.
            wait_while_iconified(pacer.interval);
            const double resumed = window_get_time();
            loop.clock.resume(resumed);
            pacer = screen_pacer(resumed);
        } else if (window_covered()) {
            // Nothing drawn or swapped where no one would see it: the world
            // goes on, heard as ever, and the frame times wait for the next
            // drawn frame. The events are read as after a swap: a frame that
            // overran its interval waits for none.
            window_poll_events();
            loop.clock.advance_unseen(window_get_time(), [&] { tick(loop.world, loop.inputs, loop.sound); });
            if (loop.sound != nullptr) loop.sound->play_frame();
            wait_out_frame(pacer, loop.clock);
        } else {
            const PictureArea place = window_picture_area();
            point_frame(presenter, place);
            run_frame(loop, window_get_time());
            present_frame(presenter, render, place);
            window_swap_buffers();
            wait_out_frame(pacer, loop.clock);
        }
        running = window_is_open() && stop_signal() == 0 && !game_asks_to_end(loop);
        CHECK_GL_NO_ERROR();
    } while (running);
}

/*
 * Takes the game from opening the window to an exit status, with run_game setting the order. GL
 * state is set once, textures are loaded, then world updates and drawing alternate until the
 * window closes or Escape is pressed. A failed step returns false and the steps after it are
 * skipped. The GL functions in gl and the global debug_sprites are shared, so init_window must
 * succeed first and debug_sprites must exist before a frame is drawn.
 */
#include "app.h"

#include <cstdio>

#include "check.h"
#include "frame.h"
#include "frame_clock.h"
#include "gl_functions.h"
#include "window.h"
#include "world.h"

#define CHECK_GL_NO_ERROR() CHECK_TEXT(gl.glGetError() == GL_NO_ERROR, "glGetError() == GL_NO_ERROR")

std::unique_ptr<SpriteBuffer, DebugSpritesDelete> debug_sprites;

void DebugSpritesDelete::operator()(SpriteBuffer* buffer) const
{
    // With the context gone, zeroed names leave the buffer's destructors no GL object to delete.
    if (window_terminated()) {
        buffer->texture.handle.name = 0;
        buffer->vertex_buffer.name = 0;
    }
    delete buffer;
}

namespace {

bool fail(const char* message)
{
    std::fputs(message, stderr);
    return false;
}

} // namespace

bool init_window()
{
    if (!window_init()) return fail("Couldn't init GLFW.\n");
    window_hint({.gl_major = 1, .gl_minor = 5, .no_resize = true, .refresh_rate = 60});
    if (!window_open({640, 480, 8, 8, 8, 0, 0, 8, true})) return fail("Couldn't open window.\n");
    // Needs the context that window_open made; the version test after it needs the loaded
    // functions.
    if (load_gl_functions() != 1) return fail("Couldn't init OpenGL functions.\n");
    if (!gl_version_supported()) return fail("OpenGL 1.5 not supported.\n");
    window_swap_interval(1);
    gl.glViewport(0, 0, 640, 480);
    return true;
}

void set_fixed_gl_state()
{
    gl.glEnable(GL_BLEND);
    // Source colours count as already multiplied by alpha: 0.5 at alpha 0.5 over 0.2 gives 0.5 +
    // 0.5 * 0.2 = 0.6.
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Screen pixels, origin top left and y down, onto the clip square.
    static const GLfloat pixel_transform[16] = {1.0f / 320.0f, 0.0f, 0.0f, -1.0f,
                                                0.0f, -1.0f / 240.0f, 0.0f, 1.0f,
                                                0.0f, 0.0f, 1.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, 1.0f};
    gl.glMatrixMode(GL_MODELVIEW);
    // The matrix is written row by row, hence the transposing load. Pixel (480, 120) lands on
    // (480/320 - 1, 1 - 120/240) = (0.5, 0.5).
    gl.glLoadTransposeMatrixf(pixel_transform);
    CHECK_GL_NO_ERROR();

    gl.glActiveTexture(GL_TEXTURE0);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    CHECK_GL_NO_ERROR();
}

bool load_buffer_texture(SpriteBuffer& buffer, std::string_view file_name)
{
    buffer.texture = load_texture(file_name);
    if (buffer.texture.handle.name != 0) return true;
    // A string_view need not end in a NUL, so the length is passed as the precision.
    std::fprintf(stderr, "Couldn't load %s%.*s.\n", data_folder, static_cast<int>(file_name.size()),
                 file_name.data());
    return false;
}

bool create_debug_sprites()
{
    debug_sprites.reset(new SpriteBuffer);
    return load_buffer_texture(*debug_sprites, "debug.png");
}

bool load_render_textures(RenderState& render)
{
    // Stops at the first failure, so one file at most is reported.
    return load_buffer_texture(render.background_sprites, "background.png") &&
           load_buffer_texture(render.ship_sprites, "ships.png") &&
           load_buffer_texture(render.bullet_sprites, "bullets.png") &&
           load_buffer_texture(render.font_sprites, "font-8x8.png");
}

void release_debug_sprites()
{
    debug_sprites.reset();
}

void draw_render_frame(const GameState& world, RenderState& render)
{
    draw_frame(world, render);
    debug_sprites->draw(render);
    debug_sprites->clear();
}

namespace {

void run_main_loop(GameState& world, RenderState& render)
{
    FrameClock clock;
    clock.start(window_get_time());
    bool running = true;
    do {
        // The world changes only in this callback; drawing takes it as const.
        clock.advance(window_get_time(), [&world] { world.update(); });
        world.stats = clock.stats();
        draw_render_frame(world, render);
        window_swap_buffers();
        running = window_is_open() && window_get_key(KEY_ESCAPE) == 0;
        CHECK_GL_NO_ERROR();
    } while (running);
}

// Everything between the open window and its closing. The render state
// outlives the world, and both are gone before the window closes.
bool play()
{
    // debug_sprites is global, so each way out of here must release it by hand while the context
    // still exists.
    if (!create_debug_sprites()) {
        release_debug_sprites();
        return false;
    }
    RenderState render;
    CHECK_GL_NO_ERROR();
    if (!load_render_textures(render)) {
        release_debug_sprites();
        return false;
    }
    CHECK_GL_NO_ERROR();

    GameState world;
    init_world(world);
    run_main_loop(world, render);
    release_debug_sprites();
    return true;
}

} // namespace

int run_game()
{
    if (!init_window()) {
        std::fputs("Failed to initialize window.\n", stderr);
        return 1;
    }
    set_fixed_gl_state();
    // Returns with its locals destroyed, so their GL objects go before the window does.
    bool played = play();
    window_close();
    window_terminate();
    return played ? 0 : 1;
}

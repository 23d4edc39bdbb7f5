#pragma once

#include <memory>
#include <string_view>

#include "sprite_buffer.h"

struct GameState;

// Deletes the debug buffer. The normal shutdown does so before the window
// closes; when the process ends some other way (Xlib's error handler calls
// exit when the display connection dies), the window library has already
// been terminated by then and its GL context is gone with every name in it,
// so only the memory is freed.
struct DebugSpritesDelete {
    void operator()(SpriteBuffer* buffer) const;
};

// Drawn above every frame and emptied after; the game itself adds nothing,
// it is there for sprites put in while debugging. Deleted at exit if still set.
extern std::unique_ptr<SpriteBuffer, DebugSpritesDelete> debug_sprites;

// Opens the full-screen window with its GL context, loads the entry points
// and checks the version. On failure it has printed the failed step.
bool init_window();

// Blending, the pixel transform, texturing and the clear colour, set once.
void set_fixed_gl_state();

// Loads a texture into a buffer; prints which file failed and returns false
// when it cannot be loaded.
bool load_buffer_texture(SpriteBuffer& buffer, std::string_view file_name);

// debug_sprites with debug.png, then the four textures of the render state.
bool create_debug_sprites();
bool load_render_textures(RenderState& render);
void release_debug_sprites();

// One picture: the composed frame, then the debug buffer, which is emptied.
void draw_render_frame(const GameState& world, RenderState& render);

// The whole program: start-up, main loop, shutdown. Returns the exit status.
int run_game();

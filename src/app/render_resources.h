// The GL resources a run draws with: the debug buffer and the render state with five textures.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "render/frame_stats.h"
#include "render/sprite_buffer.h"
#include "render/sprite_sheet.h"

struct GameState;

// Drawn above every frame and emptied after; the game itself adds nothing,
// it is there for sprites put in while debugging. The normal shutdown
// deletes it before the window closes; when the process ends some other way
// (exit called from anywhere while the window is open), a clean-up at exit
// deletes it while the GL context that holds its names still lives.
extern std::unique_ptr<SpriteBuffer> debug_sprites;

// Loads a texture from the data folder into a buffer and checks that it
// holds the extent the game draws from. Prints one line for a file that
// fails, saying which and why, and returns false.
bool load_buffer_texture(SpriteBuffer& buffer, std::string_view folder, std::string_view file_name,
                         TexelExtent needed);

void release_debug_sprites();

// The render resources of one run, created in the order they must exist:
// the data folder chosen (the first that holds the images, see
// data_folder.h), then debug_sprites with debug.png, then the render state,
// then its four textures (background, ships, bullets, font), with a GL error check after
// the render state and after the textures. Creation stops at the first
// file that fails to load or is too small for its sprites, naming it (or,
// when no data folder exists, with one line that names every place looked
// in); `render` is then empty. Whatever was created
// is released when this goes, debug_sprites first.
struct RenderResources {
    std::string data_folder;  // where the textures came from (UTF-8, ending in '/')
    std::optional<RenderState> render;

    RenderResources();
    ~RenderResources();
    RenderResources(const RenderResources&) = delete;
    RenderResources& operator=(const RenderResources&) = delete;

    bool loaded() const { return render.has_value(); }
};

// One picture: the composed frame, then the debug buffer, which is emptied.
void draw_render_frame(const GameState& world, const FrameStats& stats, RenderState& render);

// Creating, drawing and releasing the render resources, in the order the run needs them.
#include "render_resources.h"

#include <string>

#include "data_folder.h"
#include "error_output.h"
#include "frame.h"
#include "texture.h"
#include "window.h"

// Render resources live in two places: this global buffer of debug sprites and the render state
// that RenderResources holds. The constructor chooses the data folder before loading textures from
// it, and a failed step leaves render empty. Drawing a frame uses both, so it has to wait until
// construction has filled render.
std::unique_ptr<SpriteBuffer, DebugSpritesDelete> debug_sprites;

void DebugSpritesDelete::operator()(SpriteBuffer* buffer) const
{
    // Once the window is terminated its GL names are void, so they are zeroed and the handles'
    // destructors have nothing left to delete.
    if (window_terminated()) {
        buffer->texture.handle.name = 0;
        buffer->vertex_buffer.name = 0;
    }
    delete buffer;
}

bool load_buffer_texture(SpriteBuffer& buffer, std::string_view file_name)
{
    buffer.texture = load_texture(file_name);
    if (buffer.texture.handle.name != 0) return true;
    print_error("Couldn't load " + data_folder + std::string(file_name) + ".\n");
    return false;
}

void release_debug_sprites()
{
    debug_sprites.reset();
}

namespace {

// Points the texture loader at the first data folder that exists, or says
// where it looked.
bool use_first_data_folder()
{
    std::vector<std::string> candidates = default_data_folder_candidates();
    std::optional<std::string> found = first_existing_folder(candidates);
    if (!found) {
        print_error(no_data_folder_message(candidates));
        return false;
    }
    data_folder = *found;
    return true;
}

bool load_render_textures(RenderState& render)
{
    // The chain stops at the first failure, so a single message is printed.
    return load_buffer_texture(render.background_sprites, "background.png") &&
           load_buffer_texture(render.ship_sprites, "ships.png") &&
           load_buffer_texture(render.bullet_sprites, "bullets.png") &&
           load_buffer_texture(render.font_sprites, "font-8x8.png");
}

} // namespace

RenderResources::RenderResources()
{
    if (!use_first_data_folder()) return;
    debug_sprites.reset(new SpriteBuffer);
    if (!load_buffer_texture(*debug_sprites, "debug.png")) return;
    render.emplace();
    CHECK_GL_NO_ERROR();
    if (!load_render_textures(*render)) {
        render.reset();
        return;
    }
    CHECK_GL_NO_ERROR();
}

RenderResources::~RenderResources()
{
    // The global would otherwise live until static destruction.
    release_debug_sprites();
    render.reset();
}

void draw_render_frame(const GameState& world, RenderState& render)
{
    draw_frame(world, render);
    debug_sprites->draw(render);
    // Emptied after drawing, or this frame's debug sprites would show again in the next.
    debug_sprites->clear();
}

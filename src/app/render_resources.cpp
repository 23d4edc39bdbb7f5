// Creating, drawing and releasing the render resources, in the order the run needs them.
#include "app/render_resources.h"

#include <string>

#include "platform/data_folder.h"
#include "platform/error_output.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/texture.h"

std::unique_ptr<SpriteBuffer, DebugSpritesDelete> debug_sprites;

void DebugSpritesDelete::operator()(SpriteBuffer* buffer) const
{
    if (window_terminated()) {
        buffer->texture.handle.name = 0;
        buffer->vertex_buffer.name = 0;
    }
    delete buffer;
}

bool load_buffer_texture(SpriteBuffer& buffer, std::string_view file_name, TexelExtent needed)
{
    buffer.texture = load_texture(file_name);
    const Texture& texture = buffer.texture;
    std::string path = data_path(file_name);
    if (texture.handle.name == 0) {
        print_error("Couldn't load " + path + ".\n");
        return false;
    }
    if (texture.width < needed.width || texture.height < needed.height) {
        print_error(path + " is " + std::to_string(texture.width) + " x " + std::to_string(texture.height) +
                    "; it must be at least " + std::to_string(needed.width) + " x " +
                    std::to_string(needed.height) + ".\n");
        return false;
    }
    return true;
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
    return load_buffer_texture(render.background_sprites, "background.png", background_extent) &&
           load_buffer_texture(render.ship_sprites, "ships.png", ships_extent) &&
           load_buffer_texture(render.bullet_sprites, "bullets.png", bullets_extent) &&
           load_buffer_texture(render.font_sprites, "font-8x8.png", font_extent);
}

} // namespace

RenderResources::RenderResources()
{
    if (!use_first_data_folder()) return;
    debug_sprites.reset(new SpriteBuffer);
    if (!load_buffer_texture(*debug_sprites, "debug.png", debug_extent)) return;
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
    release_debug_sprites();
    render.reset();
}

void draw_render_frame(const GameState& world, const FrameStats& stats, RenderState& render)
{
    draw_frame(world, stats, render);
    debug_sprites->draw(render);
    debug_sprites->clear();
}

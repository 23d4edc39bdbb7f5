// Creating, drawing and releasing the render resources, in the order the run needs them.
#include "render_resources.h"

#include <cstdio>
#include <string>

#include "frame.h"
#include "texture.h"
#include "window.h"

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
        std::fprintf(stderr, "Couldn't load %s.\n", path.c_str());
        return false;
    }
    if (texture.width < needed.width || texture.height < needed.height) {
        std::fprintf(stderr, "%s is %d x %d; it must be at least %d x %d.\n", path.c_str(),
                     static_cast<int>(texture.width), static_cast<int>(texture.height),
                     static_cast<int>(needed.width), static_cast<int>(needed.height));
        return false;
    }
    return true;
}

void release_debug_sprites()
{
    debug_sprites.reset();
}

namespace {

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

void draw_render_frame(const GameState& world, RenderState& render)
{
    draw_frame(world, render);
    debug_sprites->draw(render);
    debug_sprites->clear();
}

// Creating, drawing and releasing the render resources, in the order the run needs them.
#include "app/render_resources.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data_folder.h"
#include "platform/error_output.h"
#include "render/frame.h"
#include "render/texture.h"

std::unique_ptr<SpriteBuffer> debug_sprites;

bool load_buffer_texture(SpriteBuffer& buffer, std::string_view folder, std::string_view file_name,
                         TexelExtent needed)
{
    // Used only in the messages; load_texture is given the folder and the name separately.
    std::string path = data_path(folder, file_name);
    std::optional<Texture> loaded = load_texture(folder, file_name);
    if (!loaded) {
        print_error("Couldn't load " + path + ".\n");
        return false;
    }
    // The buffer owns the texture before its size is checked, so one that is too small stays there
    // until the buffer itself is released.
    buffer.texture = std::move(*loaded);
    const Texture& texture = buffer.texture;
    // One side too short is enough to refuse the image; a larger image passes.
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
    // Resetting an empty pointer does nothing, so the destructor and the clean-up at exit can both
    // call this, in either order.
    debug_sprites.reset();
}

namespace {

// The game's images; holding them is what makes a folder its data folder
// (see first_data_folder).
constexpr std::string_view debug_image = "debug.png";
constexpr std::string_view background_image = "background.png";
constexpr std::string_view ships_image = "ships.png";
constexpr std::string_view bullets_image = "bullets.png";
constexpr std::string_view font_image = "font-8x8.png";
// An image loaded below belongs in this list too, or a folder lacking it could be chosen.
constexpr std::string_view game_images[] = {debug_image, background_image, ships_image, bullets_image,
                                            font_image};

// The data folder, or none, having said where it looked.
std::optional<std::string> choose_data_folder()
{
    std::vector<std::string> candidates = default_data_folder_candidates();
    std::optional<std::string> found = first_data_folder(candidates, game_images);
    if (!found) print_error(no_data_folder_message(candidates));
    return found;
}

bool load_render_textures(RenderState& render, std::string_view folder)
{
    // The && stops at the first image that fails, so one line is printed and the later images are
    // not tried.
    return load_buffer_texture(render.background_sprites, folder, background_image, background_extent) &&
           load_buffer_texture(render.ship_sprites, folder, ships_image, ships_extent) &&
           load_buffer_texture(render.bullet_sprites, folder, bullets_image, bullets_extent) &&
           load_buffer_texture(render.font_sprites, folder, font_image, font_extent);
}

} // namespace

// Failure is not thrown: each early return leaves render empty, which loaded() reports. The object
// still counts as constructed, so its destructor runs and releases a debug buffer already made.
RenderResources::RenderResources()
{
    std::optional<std::string> found = choose_data_folder();
    if (!found) return;
    data_folder = std::move(*found);
    // Registered after the window layer's clean-up at exit (window_init),
    // this runs before it, while the context lives.
    [[maybe_unused]] static const bool released_at_exit = std::atexit(release_debug_sprites) == 0;
    // The static above registers the clean-up once per process, however often this constructor
    // runs; the buffer is made anew each time.
    debug_sprites.reset(new SpriteBuffer);
    if (!load_buffer_texture(*debug_sprites, data_folder, debug_image, debug_extent)) return;
    render.emplace();
    CHECK_GL_NO_ERROR();
    if (!load_render_textures(*render, data_folder)) {
        // Drops the state with whatever textures it had, so a filled render means that all four
        // were loaded.
        render.reset();
        return;
    }
    CHECK_GL_NO_ERROR();
}

RenderResources::~RenderResources()
{
    // The debug buffer is a global, not a member, so it would outlive this object without the
    // call.
    release_debug_sprites();
    render.reset();
}

void draw_render_frame(const GameState& world, const FrameStats& stats, RenderState& render)
{
    draw_frame(world, stats, render);
    // Needs resources whose loaded() is true, as the pointer is not checked. Drawn after the
    // frame, the debug sprites lie on top of it.
    debug_sprites->draw(render);
    // Without this, sprites added for one frame would be drawn again in the next and pile up.
    debug_sprites->clear();
}

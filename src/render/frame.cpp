// Composing and drawing one frame with its HUD of frame statistics.
#include "render/frame.h"

#include <cstdio>

#include "gl/gl_functions.h"
#include "render/draw_world.h"
#include "render/stars/star_cache.h"
#include "render/text.h"
#include "sim/world.h"

namespace {

// The line is right-aligned to the screen's right edge.
void draw_hud_line(SpriteBuffer& font_buffer, std::int32_t y, std::string_view label, double value)
{
    FixedText number = format_fixed3(value);
    auto length = static_cast<std::int32_t>(label.size()) + number.length;
    std::int32_t x = screen_width - length * game_font.char_w;
    draw_string(x, y, label, font_buffer, game_font, white);
    draw_string(x + static_cast<std::int32_t>(label.size()) * game_font.char_w, y, number.view(),
                font_buffer, game_font, white);
}

} // namespace

FixedText format_fixed3(double value)
{
    FixedText result;
    result.length = std::snprintf(result.text, sizeof result.text, "%.3f", value);
    return result;
}

void draw_frame(const GameState& world, const FrameStats& stats, RenderState& render)
{
    render.ship_sprites.clear();
    render.bullet_sprites.clear();
    render.font_sprites.clear();

    // The background buffer holds the star field alone, which keeps in it
    // from the last frame every layer that did not move.
    draw_star_field(render, world.camera);
    draw_world(world, render);

    draw_hud_line(render.font_sprites, 0, "FPS: ", stats.fps);
    draw_hud_line(render.font_sprites, 8, "MIN: ", stats.min_time * 1000.0);
    draw_hud_line(render.font_sprites, 16, "AVG: ", stats.avg_time * 1000.0);
    draw_hud_line(render.font_sprites, 24, "MAX: ", stats.max_time * 1000.0);

    gl.glClear(GL_COLOR_BUFFER_BIT);
    render.background_sprites.draw(render);
    render.ship_sprites.draw(render);
    render.bullet_sprites.draw(render);
    render.font_sprites.draw(render);
}

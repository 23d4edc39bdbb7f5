// Composition of one frame: the world into the four sprite buffers, the HUD, the draw calls.
#pragma once

// Errors: what the render layer cannot make comes back empty (load_texture's
// std::nullopt), and nothing here prints; a GL error is a broken invariant
// (CHECK_GL_NO_ERROR).

#include <limits>
#include <string_view>

#include "render/frame_stats.h"

struct GameState;
struct RenderState;

// Fixed-point text with three decimals, formatted into its own buffer, which
// holds every digit of the largest double: sign, 309 digits, point, three
// decimals and the terminator.
struct FixedText {
    static constexpr int capacity = 1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + 3 + 1;

    char text[capacity];
    int length;
    std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};
FixedText format_fixed3(double value);

// Composes one picture of the world, with the frame statistics on the HUD,
// into the four buffers, then clears the screen and draws them back to
// front: stars, ships, bullets, text.
void draw_frame(const GameState& world, const FrameStats& stats, RenderState& render);

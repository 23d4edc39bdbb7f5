#pragma once

#include <string_view>

struct GameState;
struct RenderState;

// Fixed-point text with three decimals, formatted into its own small buffer.
struct FixedText {
    char text[40];
    int length;
    std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};
FixedText format_fixed3(double value);

// Composes one picture of the world into the four buffers, then clears the
// screen and draws them back to front: stars, ships, bullets, text.
void draw_frame(const GameState& world, RenderState& render);

// The star field drawn plainly, each tile afresh from its engine: what the kept field must equal.
#pragma once

#include <cstdint>

struct RenderState;

// The plain drawing the kept star field is checked (and benchmarked)
// against: one layer's 7 x 6 tiles appended to the background buffer, each
// generated afresh from its own engine.
void draw_star_layer(RenderState& render, std::uint32_t seed, float scroll_x, float scroll_y);

// One tile, generated afresh from the layer seed and the tile's indices.
void draw_star_tile(RenderState& render, std::uint32_t seed, std::int16_t tile_x,
                    std::int16_t tile_y, std::int32_t origin_x, std::int32_t origin_y);

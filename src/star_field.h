// The procedural parallax star field behind everything.
#pragma once

#include <cstdint>

#include "geometry.h"

struct RenderState;

// Appends the four parallax layers of stars for the given camera to the
// background buffer, back layer first.
void draw_star_field(RenderState& render, FixedPos camera);

// One layer: the 7 x 6 tiles of 256 x 256 pixels around the view.
void draw_star_layer(RenderState& render, std::uint32_t seed, float scroll_x, float scroll_y);

// One tile, generated afresh from the layer seed and the tile's indices.
void draw_star_tile(RenderState& render, std::uint32_t seed, std::int16_t tile_x,
                    std::int16_t tile_y, std::int32_t origin_x, std::int32_t origin_y);

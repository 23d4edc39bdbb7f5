// The star field as frames draw it: each layer's tiles kept as records, written where it moved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "render/sprite_sheet.h"
#include "render/stars/star_field.h"
#include "render/stars/star_lanes.h"
#include "render/stars/star_tiles.h"

struct RenderState;

// A tile's stars and which tile they are.
struct StarTileSlot {
    bool filled = false;
    std::int16_t tile_x = 0, tile_y = 0;
    TileStars stars;

    bool holds(const StarTilePlace& place) const
    {
        return filled && tile_x == place.tile_x && tile_y == place.tile_y;
    }
};

// Tile (x, y) of a layer lives in slot (x mod 8, y mod 8): the 7 x 6 tiles of
// a view never share a slot, also across the wrap of the 16-bit indices
// (65536 is a multiple of 8), and a tile that leaves the view stays until
// another needs its slot.
constexpr int star_slot_span = 8;
static_assert(star_slot_span >= star_layer_columns && star_slot_span >= star_layer_rows &&
              65536 % star_slot_span == 0);

struct StarLayerCache {
    std::uint32_t seed = 0;  // of every tile in the slots
    std::array<StarTileSlot, star_slot_span * star_slot_span> slots;
    // Where the layer's quads lie in the background buffer when `placed`;
    // when also `built`, they are right for the scroll they were built for.
    std::size_t first_vertex = 0;
    std::size_t vertex_count = 0;
    bool placed = false;
    bool built = false;
    std::int32_t built_scroll_x = 0, built_scroll_y = 0;

    StarTileSlot& slot(const StarTilePlace& place)
    {
        return slots[static_cast<std::size_t>((place.tile_x & (star_slot_span - 1)) * star_slot_span +
                                              (place.tile_y & (star_slot_span - 1)))];
    }
};

// A star picture as its quads are written, for one texture size: its edges'
// offsets from the star's centre in whole pixels (left, top, right, bottom,
// the halving truncating) and its texture coordinates (u_left, v_top,
// u_right, v_bottom).
struct StarQuad {
    std::int32_t edges[4];
    float uv[4];
};

struct StarCache {
    std::array<StarLayerCache, star_layer_count> layers;
    // The pictures of star_sprites for the texture size the layers were
    // built with (-1 before the first).
    std::array<StarQuad, std::size(star_sprites)> quads{};
    std::int32_t texture_width = -1, texture_height = -1;
    // The vertices the background buffer held when the last layers were
    // drawn: if it holds another number, it was emptied or written to since.
    std::size_t buffer_vertices = 0;
    StarLanes lanes = fastest_star_lanes();
};

// The render state's star cache, made on first use.
StarCache& star_cache(RenderState& render);

// Makes the background buffer hold the four layers for the camera, back
// layer first: draw_star_layers with the camera's views.
void draw_star_field(RenderState& render, FixedPos camera);

// Makes the background buffer hold the four layers, in order: exactly the
// bytes of the plain drawing (each layer's 7 x 6 tiles, each generated afresh
// from its own engine) for each view in turn on an empty buffer, whatever the
// views of earlier calls were. The buffer is the star field's alone: what it
// held from the last call stays where a layer did not move, and the render
// state's star cache keeps each layer's tiles in view, so that only tiles
// entering the view are made. A buffer emptied or written to in between is
// filled afresh from the kept tiles.
void draw_star_layers(RenderState& render, const StarLayerViews& views);

// Batched sprite drawing: vertex batches per texture, the shared quad indices, the render state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gl/gl_functions.h"
#include "render/texture.h"
#include "sim/geometry.h"

// Premultiplied colour, bytes in memory order r, g, b, a.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};
constexpr Color white{255, 255, 255, 255};

// The vertex format streamed to GL: screen position, texture coordinate, colour.
struct SpriteVertex {
    float x, y;
    float u, v;
    Color color;
};
static_assert(sizeof(SpriteVertex) == 20);
static_assert(offsetof(SpriteVertex, x) == 0);
static_assert(offsetof(SpriteVertex, y) == 4);
static_assert(offsetof(SpriteVertex, u) == 8);
static_assert(offsetof(SpriteVertex, v) == 12);
static_assert(offsetof(SpriteVertex, color) == 16);

// One sprite: centre in screen pixels, source rectangle in texels (also its
// size in pixels before rotation), colour of all four corners.
struct SpriteDesc {
    std::int32_t x, y;
    std::int32_t img_x, img_y, img_w, img_h;
    Color color;
};

void delete_buffer_name(GLuint name);
using BufferHandle = GlNameHandle<delete_buffer_name>;

// One 16-bit index draw reaches 65536 vertices.
constexpr std::uint32_t max_quads_per_draw = 16384;

struct RenderState;

// Texture coordinates of a texel rectangle: texel positions times the
// reciprocal of the texture's size, far edges = near edges + size * reciprocal.
struct UvRect {
    float u_left, v_top, u_right, v_bottom;
};

// The reciprocals of a texture's width and height, for many rectangles of one texture.
struct TexelScale {
    float inv_w, inv_h;
};
TexelScale texel_scale(const Texture& texture);
UvRect texel_uv(TexelScale scale, float x, float y, float w, float h);
UvRect texel_uv(const Texture& texture, float x, float y, float w, float h);

// The quads of one texture for the current frame. Quad k is vertices 4k..4k+3:
// top-left, top-right, bottom-right, bottom-left in the sprite's own frame.
struct SpriteBuffer {
    std::vector<SpriteVertex> vertices;
    std::int32_t sprite_count = 0;
    BufferHandle vertex_buffer;
    Texture texture;

    SpriteBuffer();
    SpriteBuffer(const SpriteBuffer&) = delete;
    SpriteBuffer& operator=(const SpriteBuffer&) = delete;

    void add_sprite(const SpriteDesc& desc, const Mat2& mat);
    // Appends an axis-aligned quad from (x0, y0) at the top left to (x1, y1).
    void add_rect(float x0, float y0, float x1, float y1, const UvRect& uv, Color color);
    void clear();
    void draw(RenderState& render);
};

// What the star field keeps between frames (star_cache.h): made by the first
// star field drawn with a render state, deleted with it.
struct StarCache;
struct StarCacheDelete {
    void operator()(StarCache* cache) const;
};

struct RenderState {
    std::vector<std::uint16_t> quad_indices;
    std::uint32_t index_quad_count = 0;
    BufferHandle index_buffer;
    SpriteBuffer background_sprites;
    SpriteBuffer ship_sprites;
    SpriteBuffer bullet_sprites;
    SpriteBuffer font_sprites;
    std::unique_ptr<StarCache, StarCacheDelete> star_cache;

    RenderState();
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // Binds the shared index buffer to GL_ELEMENT_ARRAY_BUFFER, every time,
    // and makes it cover at least n quads.
    void bind_quad_indices(std::uint32_t n);
};

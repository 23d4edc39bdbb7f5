// Sprite buffers: quads in screen pixels, streamed and drawn with one call over shared indices.
#include "render/sprite_buffer.h"

#include <algorithm>

namespace {

// Needs a current GL context, and so does constructing a SpriteBuffer or a RenderState, since both
// call this from their constructors.
BufferHandle gen_buffer()
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    return BufferHandle(name);
}

// Points the three fixed-function arrays at the vertices starting at the
// given byte offset of the bound array buffer, and enables them.
void point_vertex_arrays(std::size_t first_byte)
{
    constexpr GLsizei stride = sizeof(SpriteVertex);
    // With an array buffer bound, GL takes these pointers as byte offsets into it and remembers
    // that buffer for each array, so the bind must come first.
    auto at = [first_byte](std::size_t field) {
        return reinterpret_cast<const void*>(first_byte + field);
    };
    gl.glVertexPointer(2, GL_FLOAT, stride, at(offsetof(SpriteVertex, x)));
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glTexCoordPointer(2, GL_FLOAT, stride, at(offsetof(SpriteVertex, u)));
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, at(offsetof(SpriteVertex, color)));
    gl.glEnableClientState(GL_COLOR_ARRAY);
}

} // namespace

void delete_buffer_name(GLuint name)
{
    gl.glDeleteBuffers(1, &name);
}

TexelScale texel_scale(const Texture& texture)
{
    return {1.0f / static_cast<float>(texture.width), 1.0f / static_cast<float>(texture.height)};
}

// A negative h flips the picture: y = 480 and h = -480 in a texture 512 high give v_top 0.9375 and
// v_bottom 0.
UvRect texel_uv(TexelScale scale, float x, float y, float w, float h)
{
    float u_left = x * scale.inv_w;
    float du = w * scale.inv_w;
    float v_top = y * scale.inv_h;
    float dv = h * scale.inv_h;
    return {u_left, v_top, u_left + du, v_top + dv};
}

UvRect texel_uv(const Texture& texture, float x, float y, float w, float h)
{
    return texel_uv(texel_scale(texture), x, y, w, h);
}

SpriteBuffer::SpriteBuffer() : vertex_buffer(gen_buffer()) {}

// The texture's size must be set before this call, as the coordinates are worked out here and not
// when drawing. With an identity matrix, a 32 x 24 sprite at (100, 50) spans (84, 38) to (116,
// 62).
void SpriteBuffer::add_sprite(const SpriteDesc& desc, const Mat2& mat)
{
    UvRect uv = texel_uv(texture, static_cast<float>(desc.img_x), static_cast<float>(desc.img_y),
                         static_cast<float>(desc.img_w), static_cast<float>(desc.img_h));
    float hw = static_cast<float>(desc.img_w) * 0.5f;
    float hh = static_cast<float>(desc.img_h) * 0.5f;
    // (a, c) is the half width and (b, d) the half height after the matrix; each corner is the
    // centre plus or minus both.
    float a = mat.m00 * hw;
    float b = mat.m01 * hh;
    float c = mat.m10 * hw;
    float d = mat.m11 * hh;
    float cx = static_cast<float>(desc.x);
    float cy = static_cast<float>(desc.y);

    std::size_t first = vertices.size();
    vertices.resize(first + 4);
    // Taken after the resize, which may move the vertices.
    SpriteVertex* v = &vertices[first];
    v[0] = {(cx - a) - b, (cy - c) - d, uv.u_left, uv.v_top, desc.color};
    v[1] = {(cx + a) - b, (cy + c) - d, uv.u_right, uv.v_top, desc.color};
    v[2] = {(cx + a) + b, (cy + c) + d, uv.u_right, uv.v_bottom, desc.color};
    v[3] = {(cx - a) + b, (cy - c) + d, uv.u_left, uv.v_bottom, desc.color};
    ++sprite_count;
}

void SpriteBuffer::add_rect(float x0, float y0, float x1, float y1, const UvRect& uv, Color color)
{
    std::size_t first = vertices.size();
    vertices.resize(first + 4);
    SpriteVertex* v = &vertices[first];
    v[0] = {x0, y0, uv.u_left, uv.v_top, color};
    v[1] = {x1, y0, uv.u_right, uv.v_top, color};
    v[2] = {x1, y1, uv.u_right, uv.v_bottom, color};
    v[3] = {x0, y1, uv.u_left, uv.v_bottom, color};
    ++sprite_count;
}

void SpriteBuffer::clear()
{
    vertices.clear();
    // Kept at a quarter of the vertex count: draw takes its quad count from here, and the star
    // cache compares the two.
    sprite_count = 0;
}

// More quads than one 16-bit index draw can reach are drawn in chunks over
// the same index data, the arrays re-pointed at each chunk's first vertex.
void SpriteBuffer::draw(RenderState& render)
{
    auto quads = static_cast<std::uint32_t>(sprite_count);
    render.bind_quad_indices(std::min(quads, max_quads_per_draw));

    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer.name);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SpriteVertex)),
                    vertices.data(), GL_STREAM_DRAW);
    point_vertex_arrays(0);
    gl.glBindTexture(GL_TEXTURE_2D, texture.handle.name);

    std::uint32_t first = 0;
    // An empty buffer passes once with a count of 0, which draws nothing. 40000 quads go as 16384,
    // 16384 and 7232.
    do {
        std::uint32_t count = std::min(quads - first, max_quads_per_draw);
        // Indices restart at 0 in each chunk, so the arrays move instead: the second chunk begins
        // at byte 16384 * 4 * 20 = 1310720.
        if (first != 0) point_vertex_arrays(std::size_t{first} * 4 * sizeof(SpriteVertex));
        gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        first += count;
    } while (first < quads);
}

RenderState::RenderState() : index_buffer(gen_buffer()) {}

void RenderState::bind_quad_indices(std::uint32_t n)
{
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer.name);
    // The indices only ever grow, so a smaller request needs just the bind above.
    if (index_quad_count >= n) return;
    if (quad_indices.capacity() < std::size_t{n} * 6) quad_indices.reserve(std::size_t{n} * 6);
    for (std::uint32_t q = index_quad_count; q < n; ++q) {
        // Fits 16 bits while n is at most max_quads_per_draw, as draw ensures: quad 16383 has base
        // 65532 and last corner 65535.
        auto base = static_cast<std::uint16_t>(q * 4);
        // Two triangles sharing the diagonal from corner 1 to corner 3; quad 2 gives 8, 9, 11, 11,
        // 9, 10.
        for (int corner : {0, 1, 3, 3, 1, 2})
            quad_indices.push_back(static_cast<std::uint16_t>(base + corner));
    }
    index_quad_count = n;
    // glBufferData replaces the whole store, so the old indices are sent again along with the new.
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(quad_indices.size() * sizeof(std::uint16_t)),
                    quad_indices.data(), GL_STREAM_DRAW);
}

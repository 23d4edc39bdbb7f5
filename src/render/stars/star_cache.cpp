// Drawing the layers through the star cache: new tiles made, layers written again where they moved.
#include "render/stars/star_cache.h"

#include <cstring>

#include "render/sprite_buffer.h"

namespace {

void make_star_quads(StarCache& cache, const Texture& texture)
{
    TexelScale scale = texel_scale(texture);
    for (std::size_t s = 0; s < cache.quads.size(); ++s) {
        const TexelRect& r = star_sprites[s];
        UvRect uv = texel_uv(scale, static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                             static_cast<float>(r.height));
        std::int32_t left = star_corner(0, 0, r.width);
        std::int32_t top = star_corner(0, 0, r.height);
        cache.quads[s] = {{left, top, left + r.width, top + r.height}, {uv.u_left, uv.v_top, uv.u_right, uv.v_bottom}};
    }
    cache.texture_width = texture.width;
    cache.texture_height = texture.height;
    for (StarLayerCache& layer : cache.layers) layer.built = false;
}

// Whether the buffer holds as many quads as the last layers drawn left in it;
// if not, it was emptied or written to since and holds none of them.
bool as_left(const SpriteBuffer& buffer, const StarCache& cache)
{
    return buffer.vertices.size() == cache.buffer_vertices &&
           static_cast<std::size_t>(buffer.sprite_count) * 4 == cache.buffer_vertices;
}

// The tiles kept are those of one layer seed.
void forget_tiles(StarLayerCache& layer, std::uint32_t seed)
{
    for (StarTileSlot& slot : layer.slots) slot.filled = false;
    layer.built = false;
    layer.seed = seed;
}

bool layer_unmoved(const StarLayerCache& layer, const StarLayerTiles& tiles)
{
    return layer.built && layer.built_scroll_x == tiles.scroll_x && layer.built_scroll_y == tiles.scroll_y;
}

// Claims the slots of the layer's tiles that are not in the store yet and
// lists them to be made.
void claim_new_tiles(StarLayerCache& layer, std::uint32_t seed, const StarLayerTiles& tiles,
                     StarTileJob*& jobs)
{
    for (const StarTilePlace& place : tiles.places) {
        StarTileSlot& slot = layer.slot(place);
        if (slot.holds(place)) continue;
        slot.filled = true;
        slot.tile_x = place.tile_x;
        slot.tile_y = place.tile_y;
        *jobs++ = {star_tile_seed(seed, place.tile_x, place.tile_y), &slot.stars};
    }
}

typedef std::int32_t i32x4 __attribute__((vector_size(16)));
typedef float f32x4 __attribute__((vector_size(16)));

template <class Vector, class Element>
Vector load(const Element (&from)[4])
{
    Vector v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// A vertex's position and texture coordinate, the first 16 bytes of it.
void write_vertex(SpriteVertex& vertex, f32x4 xyuv)
{
    static_assert(offsetof(SpriteVertex, v) + sizeof(float) == sizeof xyuv);
    std::memcpy(static_cast<void*>(&vertex), &xyuv, sizeof xyuv);
    vertex.color = white;
}

// The quad of a star centred at (x, y, x, y): its edges converted to float
// all at once, each corner paired with its texture coordinates, in the
// corner order of every quad (top-left, top-right, bottom-right, bottom-left).
void write_star_quad(SpriteVertex* out, i32x4 centre, const StarQuad& quad)
{
    f32x4 edges = __builtin_convertvector(centre + load<i32x4>(quad.edges), f32x4);
    f32x4 uv = load<f32x4>(quad.uv);
    write_vertex(out[0], __builtin_shufflevector(edges, uv, 0, 1, 4, 5));
    write_vertex(out[1], __builtin_shufflevector(edges, uv, 2, 1, 6, 5));
    write_vertex(out[2], __builtin_shufflevector(edges, uv, 2, 3, 6, 7));
    write_vertex(out[3], __builtin_shufflevector(edges, uv, 0, 3, 4, 7));
}

std::size_t layer_vertices(StarLayerCache& layer, const StarLayerTiles& tiles)
{
    std::size_t stars = 0;
    for (const StarTilePlace& place : tiles.places) stars += layer.slot(place).stars.count;
    return 4 * stars;
}

void write_layer(SpriteVertex* out, StarLayerCache& layer, const StarLayerTiles& tiles, const StarCache& cache)
{
    for (const StarTilePlace& place : tiles.places) {
        const TileStars& stars = layer.slot(place).stars;
        const i32x4 origin = {place.origin_x, place.origin_y, place.origin_x, place.origin_y};
        for (int n = 0; n < stars.count; ++n, out += 4) {
            const StarRecord& star = stars.stars[n];
            std::int32_t x = star.offset_x();
            std::int32_t y = star.offset_y();
            write_star_quad(out, origin + i32x4{x, y, x, y}, cache.quads[star.sprite()]);
        }
    }
}

// Writes the layers that changed into the buffer. A layer that keeps its
// place and its number of quads is written over in place; from the first
// one that does not, every layer after it is written again behind it.
void write_layers(SpriteBuffer& buffer, StarCache& cache, const std::array<StarLayerTiles, star_layer_count>& tiles)
{
    std::size_t end = 0;
    bool moved_on = false;
    for (int k = 0; k < star_layer_count; ++k) {
        StarLayerCache& layer = cache.layers[k];
        if (layer.built && !moved_on) {
            end = layer.first_vertex + layer.vertex_count;
            continue;
        }
        std::size_t count = layer_vertices(layer, tiles[k]);
        bool in_place = !moved_on && layer.placed && layer.first_vertex == end && layer.vertex_count == count;
        if (!in_place) {
            moved_on = true;
            buffer.vertices.resize(end + count);
        }
        write_layer(buffer.vertices.data() + end, layer, tiles[k], cache);
        layer.first_vertex = end;
        layer.vertex_count = count;
        layer.placed = layer.built = true;
        layer.built_scroll_x = tiles[k].scroll_x;
        layer.built_scroll_y = tiles[k].scroll_y;
        end += count;
    }
    buffer.vertices.resize(end);
    buffer.sprite_count = static_cast<std::int32_t>(end / 4);
    cache.buffer_vertices = end;
}

} // namespace

void StarCacheDelete::operator()(StarCache* cache) const
{
    delete cache;
}

StarCache& star_cache(RenderState& render)
{
    if (!render.star_cache) render.star_cache.reset(new StarCache);
    return *render.star_cache;
}

void draw_star_layers(RenderState& render, const StarLayerViews& views)
{
    StarCache& cache = star_cache(render);
    SpriteBuffer& buffer = render.background_sprites;
    if (buffer.texture.width != cache.texture_width || buffer.texture.height != cache.texture_height)
        make_star_quads(cache, buffer.texture);
    if (!as_left(buffer, cache)) {
        buffer.clear();
        for (StarLayerCache& layer : cache.layers) layer.placed = layer.built = false;
    }

    std::array<StarLayerTiles, star_layer_count> tiles;
    std::array<StarTileJob, star_layer_count * tiles_per_star_layer> jobs;
    StarTileJob* next_job = jobs.data();
    for (int k = 0; k < star_layer_count; ++k) {
        tiles[k] = star_layer_tiles(views[k].scroll_x, views[k].scroll_y);
        StarLayerCache& layer = cache.layers[k];
        if (views[k].seed != layer.seed) forget_tiles(layer, views[k].seed);
        if (layer_unmoved(layer, tiles[k])) continue;
        layer.built = false;
        claim_new_tiles(layer, views[k].seed, tiles[k], next_job);
    }
    make_star_tiles({jobs.data(), next_job}, cache.lanes);
    write_layers(buffer, cache, tiles);
}

void draw_star_field(RenderState& render, FixedPos camera)
{
    draw_star_layers(render, star_layer_views(camera));
}

// The star field: four parallax layers of 256-pixel tiles, each tile's stars from its own seeded engine, kept across frames.
#include "star_field.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "random.h"
#include "sprite_buffer.h"
#include "sprite_sheet.h"
#include "star_cache.h"
#include "star_tiles.h"

namespace {

// The tiles of a layer start two columns and two rows before the one under
// the screen's top-left corner.
constexpr std::int32_t first_tile = -2;

// Tile origins wrap like every screen coordinate rather than overflow.
std::int32_t tile_origin(std::int32_t tile, std::int32_t scroll)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(star_tile_size) * static_cast<std::uint32_t>(tile) -
                                     static_cast<std::uint32_t>(scroll));
}

// A tile index shifted from -32768..32767 to 1..65536, as the tile seed
// takes it.
std::uint32_t tile_key(std::int16_t index)
{
    return static_cast<std::uint32_t>(std::int32_t{index} + 32769);
}

// The top-left corner of a star: its offset from the tile's corner less half
// its picture, the halving truncating.
std::int32_t star_corner(std::int32_t origin, std::int32_t offset, std::int32_t size)
{
    return origin + offset - size / 2;
}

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
// corner order of write_rect.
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

StarLayerViews star_layer_views(FixedPos camera)
{
    // World pixel of the screen's top-left corner.
    float world_x = static_cast<float>(camera.x) * pixels_per_unit - static_cast<float>(screen_centre_x);
    float world_y = static_cast<float>(camera.y) * pixels_per_unit - static_cast<float>(screen_centre_y);
    StarLayerViews views;
    for (int k = 0; k < star_layer_count; ++k) {
        auto depth = static_cast<float>(k);
        views[k] = {static_cast<std::uint32_t>(10 * k), depth * (world_x / 32.0f), depth * (world_y / 32.0f)};
    }
    return views;
}

StarLayerTiles star_layer_tiles(float scroll_x, float scroll_y)
{
    StarLayerTiles tiles{trunc_to_i32(scroll_x), trunc_to_i32(scroll_y), {}};
    std::int32_t corner_column = tiles.scroll_x / star_tile_size;
    std::int32_t corner_row = tiles.scroll_y / star_tile_size;
    StarTilePlace* place = tiles.places.data();
    for (std::int32_t i = first_tile; i < first_tile + star_layer_columns; ++i) {
        for (std::int32_t j = first_tile; j < first_tile + star_layer_rows; ++j) {
            std::int32_t tx = corner_column + i;
            std::int32_t ty = corner_row + j;
            *place++ = {static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), tile_origin(tx, tiles.scroll_x),
                        tile_origin(ty, tiles.scroll_y)};
        }
    }
    return tiles;
}

std::uint32_t star_tile_seed(std::uint32_t layer_seed, std::int16_t tile_x, std::int16_t tile_y)
{
    return layer_seed ^ ((tile_key(tile_x) << 16) | tile_key(tile_y));
}

void draw_star_field(RenderState& render, FixedPos camera)
{
    draw_star_layers(render, star_layer_views(camera));
}

void draw_star_layers(RenderState& render, const StarLayerViews& views)
{
    StarCache& cache = star_cache(render);
    SpriteBuffer& buffer = render.background_sprites;
    if (buffer.texture.width != cache.texture_width || buffer.texture.height != cache.texture_height)
        make_star_quads(cache, buffer.texture);
    if (buffer.vertices.size() != cache.buffer_vertices ||
        static_cast<std::size_t>(buffer.sprite_count) * 4 != cache.buffer_vertices) {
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

void draw_star_layer(RenderState& render, std::uint32_t seed, float scroll_x, float scroll_y)
{
    for (const StarTilePlace& place : star_layer_tiles(scroll_x, scroll_y).places)
        draw_star_tile(render, seed, place.tile_x, place.tile_y, place.origin_x, place.origin_y);
}

void draw_star_tile(RenderState& render, std::uint32_t seed, std::int16_t tile_x,
                    std::int16_t tile_y, std::int32_t origin_x, std::int32_t origin_y)
{
    Mt19937 engine(star_tile_seed(seed, tile_x, tile_y));
    TileStars stars;
    draw_engine_stars(engine, stars);

    SpriteBuffer& buffer = render.background_sprites;
    for (int n = 0; n < stars.count; ++n) {
        const StarRecord& star = stars.stars[n];
        const TexelRect& sprite = star_sprites[star.sprite()];
        std::int32_t x = star_corner(origin_x, star.offset_x(), sprite.width);
        std::int32_t y = star_corner(origin_y, star.offset_y(), sprite.height);
        UvRect uv = texel_uv(buffer.texture, static_cast<float>(sprite.x), static_cast<float>(sprite.y),
                             static_cast<float>(sprite.width), static_cast<float>(sprite.height));
        buffer.add_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + sprite.width),
                        static_cast<float>(y + sprite.height), uv, white);
    }
}

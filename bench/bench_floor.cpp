// The floor a frame's star field is measured against, and the star field beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <stb_image.h>

#include "fake_gl.h"
#include "frame.h"
#include "heavy_world.h"
#include "random.h"
#include "sprite_buffer.h"
#include "star_field.h"
#include "world.h"

// The frame against a floor built from standard parts: the 168 tile engines
// of one frame's star field as std::mt19937, each taking as many raw outputs
// as our tile takes, plus one memcpy of as many vertex bytes as the frame
// appends. The counts are measured on a real frame of a heavy world.

namespace {

// One tile of the star field as the frame visits it.
struct StarTile {
    std::uint32_t layer_seed;
    std::int16_t x, y;
    std::int32_t origin_x, origin_y;
    std::uint32_t engine_seed;
    std::uint32_t outputs;  // raw engine outputs the tile's draws take
};

// The draws of one tile in the star field's order: the count, then five per
// star. Returns the number of stars.
std::uint32_t take_star_draws(Mt19937& engine)
{
    std::uint32_t count = random_int(engine, 33);
    for (std::uint32_t n = 0; n < count; ++n) {
        random_int(engine, 6);
        random_int(engine, 257);
        random_int(engine, 256);
        random_int(engine, 257);
        random_int(engine, 256);
    }
    return count;
}

std::int32_t wrapped_origin(std::int32_t tile, std::int32_t scroll)
{
    return static_cast<std::int32_t>(256u * static_cast<std::uint32_t>(tile) -
                                     static_cast<std::uint32_t>(scroll));
}

// Raw outputs the draws of a tile take, found without looking inside our
// engine: its next outputs after the draws are looked up in the standard
// engine's stream for the same seed, which they must match. 0 if they do not.
std::uint32_t outputs_taken(std::uint32_t seed)
{
    Mt19937 engine(seed);
    take_star_draws(engine);
    const std::uint32_t after[3] = {engine.next(), engine.next(), engine.next()};
    std::vector<std::uint32_t> stream(2048);
    std::mt19937 standard(seed);
    for (std::uint32_t& word : stream) word = static_cast<std::uint32_t>(standard());
    auto found = std::search(stream.begin(), stream.end(), std::begin(after), std::end(after));
    return found == stream.end() ? 0 : static_cast<std::uint32_t>(found - stream.begin());
}

// The 4 x 42 tiles a frame with this camera generates, in the frame's order,
// with the outputs each takes.
std::vector<StarTile> frame_star_tiles(FixedPos camera)
{
    std::vector<StarTile> tiles;
    float world_x = static_cast<float>(camera.x) * pixels_per_unit - static_cast<float>(screen_centre_x);
    float world_y = static_cast<float>(camera.y) * pixels_per_unit - static_cast<float>(screen_centre_y);
    for (int k = 0; k < 4; ++k) {
        auto depth = static_cast<float>(k);
        std::int32_t sx = trunc_to_i32(depth * (world_x / 32.0f));
        std::int32_t sy = trunc_to_i32(depth * (world_y / 32.0f));
        for (std::int32_t i = -2; i < 5; ++i) {
            for (std::int32_t j = -2; j < 4; ++j) {
                std::int32_t tx = sx / 256 + i;
                std::int32_t ty = sy / 256 + j;
                StarTile tile{static_cast<std::uint32_t>(10 * k),
                              static_cast<std::int16_t>(tx),
                              static_cast<std::int16_t>(ty),
                              wrapped_origin(tx, sx),
                              wrapped_origin(ty, sy),
                              0,
                              0};
                auto column_key = static_cast<std::uint32_t>(std::int32_t{tile.x} + 32769);
                auto row_key = static_cast<std::uint32_t>(std::int32_t{tile.y} + 32769);
                tile.engine_seed = tile.layer_seed ^ ((column_key << 16) | row_key);
                tile.outputs = outputs_taken(tile.engine_seed);
                tiles.push_back(tile);
            }
        }
    }
    return tiles;
}

void draw_tiles(RenderState& render, const std::vector<StarTile>& tiles)
{
    for (const StarTile& tile : tiles)
        draw_star_tile(render, tile.layer_seed, tile.x, tile.y, tile.origin_x, tile.origin_y);
}

// The tile list is only worth measuring if the star field itself visits
// exactly these tiles, the reproduced draws count every star and every
// tile's output count was found.
bool tiles_match_star_field(RenderState& render, FixedPos camera, const std::vector<StarTile>& tiles)
{
    SpriteBuffer& stars = render.background_sprites;
    stars.clear();
    draw_star_field(render, camera);
    std::vector<SpriteVertex> expected = stars.vertices;
    stars.clear();
    for (const StarTile& tile : tiles) {
        if (tile.outputs == 0) return false;
        std::int32_t before = stars.sprite_count;
        draw_star_tile(render, tile.layer_seed, tile.x, tile.y, tile.origin_x, tile.origin_y);
        Mt19937 engine(tile.engine_seed);
        if (take_star_draws(engine) != static_cast<std::uint32_t>(stars.sprite_count - before))
            return false;
    }
    return stars.vertices.size() == expected.size() &&
           std::memcmp(stars.vertices.data(), expected.data(),
                       expected.size() * sizeof(SpriteVertex)) == 0;
}

void set_texture_size(SpriteBuffer& buffer, const char* file_name)
{
    std::string path = std::string(SHIELDFALL_SOURCE_DIR "/data/") + file_name;
    int channels = 0;
    stbi_info(path.c_str(), &buffer.texture.width, &buffer.texture.height, &channels);
}

// Every entry point of `gl` made a no-op, so a frame costs only our own work.
template <class Result, class... Args>
Result GL_APIENTRY quiet_entry(Args...)
{
    return Result();
}

template <class Result, class... Args>
void make_quiet(Result(GL_APIENTRY*& entry)(Args...))
{
    entry = quiet_entry<Result, Args...>;
}

void quiet_gl()
{
#define GL_QUIET_ENTRY(name, ret, params) make_quiet(gl.name);
    GL_FUNCTION_LIST(GL_QUIET_ENTRY)
#undef GL_QUIET_ENTRY
}

std::size_t appended_vertex_bytes(const RenderState& render)
{
    std::size_t vertices = 0;
    for (const SpriteBuffer* buffer : {&render.background_sprites, &render.ship_sprites,
                                       &render.bullet_sprites, &render.font_sprites})
        vertices += buffer->vertices.size();
    return vertices * sizeof(SpriteVertex);
}

// The heavy world, its drawing state and the floor's counts from one real frame.
struct Scene {
    FakeGl fake;
    RenderState render;
    GameState world = heavy_world();
    std::vector<StarTile> tiles;
    std::size_t vertex_bytes = 0;
    std::vector<unsigned char> floor_source;
    std::vector<unsigned char> floor_target;

    Scene()
    {
        set_texture_size(render.background_sprites, "background.png");
        set_texture_size(render.ship_sprites, "ships.png");
        set_texture_size(render.bullet_sprites, "bullets.png");
        set_texture_size(render.font_sprites, "font-8x8.png");
        tiles = frame_star_tiles(world.camera);
        draw_frame(world, render);
        vertex_bytes = appended_vertex_bytes(render);
        floor_source.assign(vertex_bytes, 0x5a);
        floor_target.resize(vertex_bytes);
    }

};

bool scene_ready(benchmark::State& state, Scene& scene)
{
    if (tiles_match_star_field(scene.render, scene.world.camera, scene.tiles)) return true;
    state.SkipWithError("the tile list differs from the star field");
    return false;
}

std::uint32_t std_tile_outputs(const StarTile& tile)
{
    std::mt19937 engine(tile.engine_seed);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < tile.outputs; ++i) sum += static_cast<std::uint32_t>(engine());
    return sum;
}

void std_star_engines(const std::vector<StarTile>& tiles)
{
    for (const StarTile& tile : tiles) benchmark::DoNotOptimize(std_tile_outputs(tile));
}

void our_star_engines(const std::vector<StarTile>& tiles)
{
    for (const StarTile& tile : tiles) {
        Mt19937 engine(tile.engine_seed);
        benchmark::DoNotOptimize(take_star_draws(engine));
    }
}

void frame_floor(Scene& scene)
{
    std_star_engines(scene.tiles);
    std::memcpy(scene.floor_target.data(), scene.floor_source.data(), scene.vertex_bytes);
    benchmark::ClobberMemory();
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Times ours and the floor one after the other in every iteration, so both
// meet the same load on a shared machine. The benchmark's time is ours.
template <class Ours, class Floor>
void run_against_floor(benchmark::State& state, Ours&& ours, Floor&& floor)
{
    using clock = std::chrono::steady_clock;
    clock::duration ours_total{};
    clock::duration floor_total{};
    for (auto _ : state) {
        clock::time_point start = clock::now();
        ours();
        clock::time_point middle = clock::now();
        floor();
        clock::time_point end = clock::now();
        ours_total += middle - start;
        floor_total += end - middle;
        state.SetIterationTime(seconds(middle - start));
    }
    state.counters["floor_us"] =
        benchmark::Counter(seconds(floor_total) * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = seconds(ours_total) / seconds(floor_total);
}

void report_scene(benchmark::State& state, const Scene& scene)
{
    std::uint64_t outputs = 0;
    for (const StarTile& tile : scene.tiles) outputs += tile.outputs;
    state.counters["tiles"] = static_cast<double>(scene.tiles.size());
    state.counters["outputs"] = static_cast<double>(outputs);
    state.counters["vertex_bytes"] = static_cast<double>(scene.vertex_bytes);
}

// Seeding plus the draws of the frame's 168 tiles with our engine, against
// std::mt19937 seeded alike and taking the same number of raw outputs.
void BM_StarTileEnginesAgainstStd(benchmark::State& state)
{
    Scene scene;
    if (!scene_ready(state, scene)) return;
    run_against_floor(state, [&] { our_star_engines(scene.tiles); },
                      [&] { std_star_engines(scene.tiles); });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.tiles.size()));
}
BENCHMARK(BM_StarTileEnginesAgainstStd)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same 168 tiles through draw_star_tile itself, quads appended.
void BM_DrawStarTilesAgainstStd(benchmark::State& state)
{
    Scene scene;
    if (!scene_ready(state, scene)) return;
    run_against_floor(state,
                      [&] {
                          scene.render.background_sprites.clear();
                          draw_tiles(scene.render, scene.tiles);
                      },
                      [&] { std_star_engines(scene.tiles); });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.tiles.size()));
}
BENCHMARK(BM_DrawStarTilesAgainstStd)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FrameFloor(benchmark::State& state)
{
    Scene scene;
    if (!scene_ready(state, scene)) return;
    for (auto _ : state) frame_floor(scene);
    report_scene(state, scene);
}
BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMicrosecond);

// draw_frame on the heavy world against the floor. With recording_gl 0 every
// GL call is a no-op; with 1 the recording fake copies every upload as well.
void BM_DrawFrameHeavyAgainstFloor(benchmark::State& state)
{
    Scene scene;
    if (!scene_ready(state, scene)) return;
    bool recording = state.range(0) != 0;
    if (!recording) quiet_gl();
    run_against_floor(state,
                      [&] {
                          if (recording) scene.fake.clear_record();
                          draw_frame(scene.world, scene.render);
                      },
                      [&] { frame_floor(scene); });
    report_scene(state, scene);
    state.counters["ships"] = static_cast<double>(scene.world.ships.size());
    state.counters["bullets"] = static_cast<double>(scene.world.bullets.size());
    state.counters["debris"] = static_cast<double>(scene.world.debris.size());
}
BENCHMARK(BM_DrawFrameHeavyAgainstFloor)
    ->ArgName("recording_gl")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

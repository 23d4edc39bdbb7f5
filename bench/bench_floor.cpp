// The floor a frame's star field is measured against, and the star field beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <stb_image.h>

#include "heavy_world.h"
#include "render/frame.h"
#include "render/sprite_buffer.h"
#include "render/stars/star_cache.h"
#include "render/stars/star_field.h"
#include "render/stars/star_lanes.h"
#include "render/stars/star_tiles.h"
#include "sim/random.h"
#include "sim/world.h"
#include "support/fake_gl.h"
#include "support/plain_star_field.h"

// The frame against a floor built from standard parts: the 168 tile engines
// of one frame's star field as std::mt19937, each taking as many raw outputs
// as our tile takes, plus one memcpy of as many vertex bytes as the frame
// appends. The counts are measured on a real frame of a heavy world.

namespace {

// One tile of the star field as the frame visits it.
struct StarTile {
    std::uint32_t layer_seed;
    StarTilePlace place;
    std::uint32_t engine_seed;
    std::uint32_t outputs;  // raw engine outputs the tile's draws take
};

// Raw outputs the draws of a tile take, found without looking inside our
// engine: its next outputs after the draws are looked up in the standard
// engine's stream for the same seed, which they must match. 0 if they do not.
std::uint32_t outputs_taken(std::uint32_t seed)
{
    Mt19937 engine(seed);
    TileStars stars;
    draw_engine_stars(engine, stars);
    const std::uint32_t after[3] = {engine.next(), engine.next(), engine.next()};
    std::vector<std::uint32_t> stream(2048);
    std::mt19937 standard(seed);
    for (std::uint32_t& word : stream) word = static_cast<std::uint32_t>(standard());
    auto found = std::search(stream.begin(), stream.end(), std::begin(after), std::end(after));
    return found == stream.end() ? 0 : static_cast<std::uint32_t>(found - stream.begin());
}

// The 4 x 42 tiles a frame with this camera visits, in the frame's order,
// with the outputs each takes.
std::vector<StarTile> frame_star_tiles(FixedPos camera)
{
    std::vector<StarTile> tiles;
    for (const StarLayerView& view : star_layer_views(camera)) {
        for (const StarTilePlace& place : star_layer_tiles(view.scroll_x, view.scroll_y).places) {
            std::uint32_t seed = star_tile_seed(view.seed, place.tile_x, place.tile_y);
            tiles.push_back({view.seed, place, seed, outputs_taken(seed)});
        }
    }
    return tiles;
}

void draw_tile(RenderState& render, const StarTile& tile)
{
    draw_star_tile(render, tile.layer_seed, tile.place.tile_x, tile.place.tile_y, tile.place.origin_x,
                   tile.place.origin_y);
}

void draw_tiles(RenderState& render, const std::vector<StarTile>& tiles)
{
    for (const StarTile& tile : tiles) draw_tile(render, tile);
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
        draw_tile(render, tile);
        Mt19937 engine(tile.engine_seed);
        TileStars drawn;
        draw_engine_stars(engine, drawn);
        if (drawn.count != stars.sprite_count - before) return false;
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
        draw_frame(world, bench_frame_stats, render);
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
    TileStars stars;
    for (const StarTile& tile : tiles) {
        Mt19937 engine(tile.engine_seed);
        draw_engine_stars(engine, stars);
        benchmark::DoNotOptimize(stars);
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

using Clock = std::chrono::steady_clock;

// Times ours and the floor one after the other, so both meet the same load on
// a shared machine; the floor once every `floor_every` iterations when ours
// is much the shorter. `prepare` runs untimed before ours. The benchmark's
// time is ours.
template <class Prepare, class Ours, class Floor>
void run_against_floor(benchmark::State& state, Prepare&& prepare, Ours&& ours, Floor&& floor, int floor_every)
{
    Clock::duration ours_total{};
    Clock::duration floor_total{};
    std::int64_t runs = 0;
    std::int64_t floors = 0;
    for (auto _ : state) {
        prepare();
        Clock::time_point start = Clock::now();
        ours();
        Clock::time_point middle = Clock::now();
        ours_total += middle - start;
        state.SetIterationTime(seconds(middle - start));
        if (++runs % floor_every != 0) continue;
        floor();
        floor_total += Clock::now() - middle;
        ++floors;
    }
    if (floors == 0) {
        floor();
        floors = 1;
    }
    double floor_us = seconds(floor_total) * 1e6 / static_cast<double>(floors);
    state.counters["floor_us"] = floor_us;
    state.counters["ratio"] = seconds(ours_total) * 1e6 / static_cast<double>(runs) / floor_us;
}

template <class Ours, class Floor>
void run_against_floor(benchmark::State& state, Ours&& ours, Floor&& floor)
{
    run_against_floor(state, [] {}, ours, floor, 1);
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

// draw_frame on the heavy world against the floor, the camera standing still
// (every star layer stays as it is in the background buffer). With
// recording_gl 0 every GL call is a no-op; with 1 the recording fake copies
// every upload as well.
void BM_DrawFrameHeavyAgainstFloor(benchmark::State& state)
{
    Scene scene;
    if (!scene_ready(state, scene)) return;
    bool recording = state.range(0) != 0;
    if (!recording) quiet_gl();
    run_against_floor(state,
                      [&] {
                          if (recording) scene.fake.clear_record();
                          draw_frame(scene.world, bench_frame_stats, scene.render);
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

// ---- the kept star field: a moving camera, and the frame with every tile new ----

// The lanes a benchmark asks for, or false with the benchmark skipped.
bool use_lanes(benchmark::State& state, Scene& scene, StarLanes lanes)
{
    if (!star_lanes_supported(lanes)) {
        state.SkipWithError("this processor lacks these lanes");
        return false;
    }
    star_cache(scene.render).lanes = lanes;
    return true;
}

// The 168 tiles of the heavy world's frame made in lanes, against
// std::mt19937 seeded alike and taking the same raw outputs.
void BM_MakeStarTilesAgainstStd(benchmark::State& state, StarLanes lanes)
{
    Scene scene;
    if (!scene_ready(state, scene) || !use_lanes(state, scene, lanes)) return;
    std::vector<TileStars> made(scene.tiles.size());
    std::vector<StarTileJob> jobs;
    for (std::size_t t = 0; t < scene.tiles.size(); ++t) jobs.push_back({scene.tiles[t].engine_seed, &made[t]});
    run_against_floor(state, [&] {
        make_star_tiles(jobs, lanes);
        benchmark::ClobberMemory();
    },
                      [&] { std_star_engines(scene.tiles); });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.tiles.size()));
}
BENCHMARK_CAPTURE(BM_MakeStarTilesAgainstStd, sse2, StarLanes::sse2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MakeStarTilesAgainstStd, avx2, StarLanes::avx2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every tile and layer of the star cache forgotten, as before the first frame.
void forget_star_tiles(StarCache& cache)
{
    for (StarLayerCache& layer : cache.layers) {
        for (StarTileSlot& slot : layer.slots) slot.filled = false;
        layer.placed = layer.built = false;
    }
}

// The worst frame: the heavy world drawn with every one of the 168 tiles
// new, as on the first frame (a jump renews all but layer 0's 42).
void BM_DrawFrameAllTilesNewAgainstFloor(benchmark::State& state, StarLanes lanes)
{
    Scene scene;
    if (!scene_ready(state, scene) || !use_lanes(state, scene, lanes)) return;
    quiet_gl();
    StarCache& cache = star_cache(scene.render);
    constexpr int frames_per_floor = 16;
    run_against_floor(state, [&] { forget_star_tiles(cache); }, [&] { draw_frame(scene.world, bench_frame_stats, scene.render); },
                      [&] { frame_floor(scene); }, frames_per_floor);
}
BENCHMARK_CAPTURE(BM_DrawFrameAllTilesNewAgainstFloor, sse2, StarLanes::sse2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrameAllTilesNewAgainstFloor, avx2, StarLanes::avx2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

double median(std::vector<double> values)
{
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// draw_frame on the heavy world with the camera flying px_per_frame pixels a
// frame, 30 degrees below the x axis, every frame timed alone. One iteration
// is a path of 300 frames, each path going on from where the last one ended,
// then the floor once. ratio: the median frame over the floor; mean_ratio:
// the mean frame, which shares out the frames where tiles enter the view.
void BM_DrawFrameMovingAgainstFloor(benchmark::State& state, StarLanes lanes)
{
    constexpr int path_frames = 300;
    Scene scene;
    if (!scene_ready(state, scene) || !use_lanes(state, scene, lanes)) return;
    quiet_gl();
    double step = static_cast<double>(state.range(0)) * units_per_pixel;
    auto step_x = static_cast<std::int32_t>(step * std::cos(0.5235987755982988));
    auto step_y = static_cast<std::int32_t>(step * std::sin(0.5235987755982988));
    std::vector<double> frame_us;
    Clock::duration floor_total{};
    for (auto _ : state) {
        Clock::duration path{};
        for (int f = 0; f < path_frames; ++f) {
            FixedPos& camera = scene.world.camera;
            camera = {wrap_add(camera.x, step_x), wrap_add(camera.y, step_y)};
            Clock::time_point start = Clock::now();
            draw_frame(scene.world, bench_frame_stats, scene.render);
            Clock::duration frame = Clock::now() - start;
            path += frame;
            frame_us.push_back(seconds(frame) * 1e6);
        }
        state.SetIterationTime(seconds(path));
        Clock::time_point start = Clock::now();
        frame_floor(scene);
        floor_total += Clock::now() - start;
    }
    double floor_us = seconds(floor_total) * 1e6 / static_cast<double>(state.iterations());
    state.counters["floor_us"] = floor_us;
    state.counters["frame_us"] = median(frame_us);
    state.counters["ratio"] = median(frame_us) / floor_us;
    double mean_us = 0.0;
    for (double us : frame_us) mean_us += us / static_cast<double>(frame_us.size());
    state.counters["mean_ratio"] = mean_us / floor_us;
}
BENCHMARK_CAPTURE(BM_DrawFrameMovingAgainstFloor, avx2, StarLanes::avx2)
    ->ArgName("px_per_frame")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(8192)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrameMovingAgainstFloor, sse2, StarLanes::sse2)
    ->ArgName("px_per_frame")
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

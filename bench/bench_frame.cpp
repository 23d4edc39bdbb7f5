// Benchmarks of whole frames.
#include <benchmark/benchmark.h>

#include "heavy_world.h"
#include "render/frame.h"
#include "render/sprite_buffer.h"
#include "sim/world.h"
#include "support/fake_gl.h"
#include "support/plain_star_field.h"

namespace {

// The four game buffers with textures of the game's sheet sizes.
struct Scene {
    // Members are constructed in this order and destroyed in reverse, so the fake table exists
    // before the render state and outlasts it.
    FakeGl fake;
    RenderState render;
    GameState world;
    // Every frame of the last 60 took 1/60 s.
    FrameStats stats{1.0 / 60.0, 1.0 / 60.0, 1.0 / 60.0, 60.0};

    Scene()
    {
        render.background_sprites.texture = fake_texture(32, 16);
        render.ship_sprites.texture = fake_texture(64, 128);
        render.bullet_sprites.texture = fake_texture(16, 16);
        render.font_sprites.texture = fake_texture(128, 48);
        init_world(world);
    }
};

// No tick runs between frames, so the time is drawing alone. The counters are read once after the
// loop and describe the world and buffers as the last frame left them, not sums over iterations.
void run_frames(benchmark::State& state, Scene& scene)
{
    for (auto _ : state) {
        // The fake copies every upload, so without this its record would grow with the iteration
        // count. The clearing is part of the measured time.
        scene.fake.clear_record();
        draw_frame(scene.world, scene.stats, scene.render);
    }
    state.counters["ships"] = static_cast<double>(scene.world.ships.size());
    state.counters["bullets"] = static_cast<double>(scene.world.bullets.size());
    state.counters["debris"] = static_cast<double>(scene.world.debris.size());
    state.counters["quads"] = static_cast<double>(
        scene.render.background_sprites.sprite_count + scene.render.ship_sprites.sprite_count +
        scene.render.bullet_sprites.sprite_count + scene.render.font_sprites.sprite_count);
}

void BM_DrawFrameAfterInit(benchmark::State& state)
{
    Scene scene;
    run_frames(state, scene);
}
BENCHMARK(BM_DrawFrameAfterInit)->Unit(benchmark::kMicrosecond);

void BM_DrawFrameHeavyWorld(benchmark::State& state)
{
    Scene scene;
    // Replaces the world the constructor set up. The 3000 ticks that heavy_world plays fall
    // outside the timed loop.
    scene.world = heavy_world();
    scene.stats = bench_frame_stats;
    run_frames(state, scene);
}
BENCHMARK(BM_DrawFrameHeavyWorld)->Unit(benchmark::kMicrosecond);

void BM_DrawStarLayer(benchmark::State& state)
{
    Scene scene;
    SpriteBuffer& stars = scene.render.background_sprites;
    for (auto _ : state) {
        // Quads are appended, so without this the buffer and the stars counter would grow with
        // every iteration.
        stars.clear();
        draw_star_layer(scene.render, 10, 1234.5f, -678.25f);
    }
    state.counters["stars"] = static_cast<double>(stars.sprite_count);
}
BENCHMARK(BM_DrawStarLayer)->Unit(benchmark::kMicrosecond);

} // namespace

// Benchmarks of quad writing and drawing through the fake table.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "render/sprite_buffer.h"
#include "render/text.h"
#include "support/fake_gl.h"

// Items are quads: the reported items per second give the time per quad.

namespace {

constexpr int batch_quads = 1000;

// Sprites scattered over the screen with the sizes of the game's sheets.
std::array<SpriteDesc, batch_quads> scattered_sprites()
{
    std::array<SpriteDesc, batch_quads> sprites{};
    for (int i = 0; i < batch_quads; ++i) {
        std::int32_t size = 8 + (i % 4) * 8;
        sprites[static_cast<std::size_t>(i)] = {(i * 37) % 640, (i * 91) % 480, (i % 2) * 32, (i % 3) * 24,
                                                size,           size,           white};
    }
    return sprites;
}

void append_sprites(SpriteBuffer& buffer, const std::array<SpriteDesc, batch_quads>& sprites, int count)
{
    const Mat2 turned = Mat2::from_heading({0.6f, 0.8f});
    for (int i = 0; i < count; ++i)
        buffer.add_sprite(sprites[static_cast<std::size_t>(i % batch_quads)], turned);
}

void add_sprite_per_quad(benchmark::State& state)
{
    FakeGl fake;
    SpriteBuffer buffer;
    buffer.texture = fake_texture(64, 128);
    auto sprites = scattered_sprites();
    for (auto _ : state) {
        buffer.clear();
        append_sprites(buffer, sprites, batch_quads);
        benchmark::DoNotOptimize(buffer.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch_quads);
}
BENCHMARK(add_sprite_per_quad);

void draw_string_per_quad(benchmark::State& state)
{
    constexpr FontInfo font{' ', 8, 8, 0, 0, 16, 6};
    constexpr std::string_view label = "HULL: 10/10 SHLD: 20/20 FPS: 60.0";
    constexpr int lines = 30;
    FakeGl fake;
    SpriteBuffer buffer;
    buffer.texture = fake_texture(128, 48);
    for (auto _ : state) {
        buffer.clear();
        for (int line = 0; line < lines; ++line)
            draw_string(4, line * 8, label, buffer, font, {0, 255, 0, 255});
        benchmark::DoNotOptimize(buffer.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * lines * static_cast<std::int64_t>(label.size()));
}
BENCHMARK(draw_string_per_quad);

// One frame of one buffer: emptied, 5,000 quads appended, streamed and
// drawn through the recording fake (whose copy of the upload is counted).
void sprite_buffer_5000_appended_and_drawn(benchmark::State& state)
{
    constexpr int quads = 5000;
    FakeGl fake;
    RenderState render;
    render.ship_sprites.texture = fake_texture(64, 128);
    auto sprites = scattered_sprites();
    for (auto _ : state) {
        render.ship_sprites.clear();
        append_sprites(render.ship_sprites, sprites, quads);
        render.ship_sprites.draw(render);
        fake.clear_record();
    }
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(sprite_buffer_5000_appended_and_drawn);

} // namespace

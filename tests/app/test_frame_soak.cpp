// A long soak of frames composed through the recording table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/frame_clock.h"
#include "render/frame.h"
#include "render/sprite_buffer.h"
#include "sim/world.h"
#include "support/fake_gl.h"
#include "support/pilot.h"

namespace {

// What one composed frame must look like through the recording table; the
// first fault found, or "".
std::string frame_fault(const FakeGl& fake, const RenderState& render)
{
    if (fake.count("glClear") != 1) return "not exactly one clear";
    std::vector<const FakeGl::Call*> draws = fake.calls_named("glDrawElements");
    const SpriteBuffer* buffers[] = {&render.background_sprites, &render.ship_sprites,
                                     &render.bullet_sprites, &render.font_sprites};
    if (draws.size() != 4) return std::to_string(draws.size()) + " draw calls";
    for (int i = 0; i < 4; ++i) {
        const SpriteBuffer& buffer = *buffers[i];
        if (buffer.vertices.size() != 4 * static_cast<std::size_t>(buffer.sprite_count))
            return "buffer " + std::to_string(i) + " holds vertices of no whole quad";
        if (draws[i]->args[1] != 6 * std::int64_t{buffer.sprite_count})
            return "buffer " + std::to_string(i) + " drew the wrong number of indices";
    }
    if (render.quad_indices.size() != 6 * std::size_t{render.index_quad_count})
        return "index data out of step with its quad count";
    if (fake.live_textures.size() != 4 || fake.live_buffers.size() != 5 || fake.bad_deletes != 0)
        return "GL names created or deleted during play";
    return "";
}

// No NaN or infinity reaches GL from a buffer.
bool all_finite(const SpriteBuffer& buffer)
{
    for (const SpriteVertex& v : buffer.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) || !std::isfinite(v.v))
            return false;
    return true;
}

} // namespace

// A hundred thousand frames of a world the pilot flies through, every frame
// composed through the recording table after one tick, with frame times that
// wander so the HUD changes too.
TEST(Soak, HundredThousandFramesComposeSoundly)
{
    FakeGl fake;
    RenderState render;
    render.background_sprites.texture = fake_texture(32, 16);
    render.ship_sprites.texture = fake_texture(64, 128);
    render.bullet_sprites.texture = fake_texture(16, 16);
    render.font_sprites.texture = fake_texture(128, 48);

    GameState world;
    init_world(world);
    Pilot pilot(5u);
    Mt19937 frame_times(77u);
    FrameClock clock;
    double now = 0.0;
    clock.start(now);
    for (int frame = 0; frame < 100000; ++frame) {
        world.tick(pilot.next(world));
        now += 0.001 + 0.03 * static_cast<double>(random_float(frame_times));
        clock.record_frame(now);

        fake.clear_record();
        draw_frame(world, clock.stats(), render);
        ASSERT_EQ(frame_fault(fake, render), "") << "frame " << frame;
        ASSERT_TRUE(all_finite(render.ship_sprites)) << "frame " << frame;
        ASSERT_TRUE(all_finite(render.bullet_sprites)) << "frame " << frame;
        if (frame % 100 == 0) {
            ASSERT_TRUE(all_finite(render.background_sprites)) << "frame " << frame;
            ASSERT_TRUE(all_finite(render.font_sprites)) << "frame " << frame;
        }
    }
    EXPECT_LT(world.ships.size(), 24u) << "the pilot destroyed ships along the way";
}

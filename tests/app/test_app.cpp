// Tests of start-up and shutdown: the render resources and their order.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/main_loop.h"
#include "replay/cursor.h"
#include "replay/recording.h"
#include "replay/writer.h"
#include "sim/digest.h"
#include "sim/world.h"
#include "support/fake_gl.h"
#include "support/png_writer.h"
#include "support/readback.h"
#include "support/temp_folder.h"

namespace {

// ---- render resources ----

struct ImageFile {
    const char* name;
    int width, height;
};
// In the order the set-up reads them, each of its own size: the smallest
// that holds the sprites the game takes from it.
constexpr ImageFile images[] = {{"debug.png", 3, 5},
                                {"background.png", 22, 10},
                                {"ships.png", 58, 126},
                                {"bullets.png", 14, 13},
                                {"font-8x8.png", 128, 48}};

void write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint16_t> samples(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
    std::string file = encode_png({width, height, 8, 6, samples});
    std::ofstream out(path, std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Runs in a folder of its own whose data/ holds five small images.
struct RenderSetUpTest : testing::Test {
    TempFolder folder{"shieldfall-set-up-"};
    std::filesystem::path dir = folder.path;
    WorkingFolder working{dir};
    FakeGl fake;

    void SetUp() override
    {
        std::filesystem::create_directories(dir / "data");
        write_images();
    }

    void TearDown() override { release_debug_sprites(); }

    void write_images()
    {
        for (const ImageFile& image : images) write_png(dir / "data" / image.name, image.width, image.height);
    }

    GLuint debug_texture() const { return debug_sprites->texture.handle.name; }

    // Runs a start-up that must fail and returns what it printed, having
    // checked that it built no world and left nothing alive.
    std::string failed_start_up_errors()
    {
        testing::internal::CaptureStderr();
        bool ready = false;
        {
            GameSession session;
            ready = session.ready();
            EXPECT_TRUE(session.world.ships.empty()) << "no world without its pictures";
        }
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ready);
        EXPECT_EQ(debug_sprites, nullptr);
        EXPECT_TRUE(fake.live_textures.empty());
        EXPECT_TRUE(fake.live_buffers.empty());
        EXPECT_EQ(fake.bad_deletes, 0);
        return errors;
    }
};

TEST_F(RenderSetUpTest, ReadsTheFiveImagesInOrderIntoTheirBuffers)
{
    GameSession session;
    ASSERT_TRUE(session.ready());
    const RenderState& render = *session.resources.render;

    const Texture* owners[] = {&debug_sprites->texture, &render.background_sprites.texture,
                               &render.ship_sprites.texture, &render.bullet_sprites.texture,
                               &render.font_sprites.texture};
    ASSERT_EQ(fake.texture_uploads.size(), std::size(images));
    for (std::size_t i = 0; i < std::size(images); ++i) {
        SCOPED_TRACE(images[i].name);
        const FakeGl::TextureUpload& upload = fake.texture_uploads[i];
        EXPECT_EQ(upload.width, images[i].width);
        EXPECT_EQ(upload.height, images[i].height);
        EXPECT_EQ(owners[i]->handle.name, upload.texture);
        EXPECT_EQ(owners[i]->width, images[i].width);
        EXPECT_EQ(owners[i]->height, images[i].height);
    }
    // The world is set up once everything has loaded.
    EXPECT_EQ(session.world.ships.size(), 24u);
}

TEST_F(RenderSetUpTest, ASecondSetUpReplacesTheDebugBuffer)
{
    RenderResources first;
    ASSERT_TRUE(first.loaded());
    GLuint old_texture = debug_texture();
    GLuint old_buffer = debug_sprites->vertex_buffer.name;
    {
        RenderResources second;
        ASSERT_TRUE(second.loaded());
        EXPECT_NE(debug_texture(), old_texture);
        EXPECT_EQ(fake.live_textures.count(old_texture), 0u);
        EXPECT_EQ(fake.live_buffers.count(old_buffer), 0u);
        EXPECT_EQ(fake.live_textures.count(debug_texture()), 1u);
        EXPECT_EQ(fake.live_buffers.count(debug_sprites->vertex_buffer.name), 1u);
    }
    EXPECT_EQ(debug_sprites, nullptr);
    EXPECT_EQ(fake.bad_deletes, 0);
}

TEST_F(RenderSetUpTest, AMissingOrBrokenImageIsNamedOnceAndNothingIsLeftAlive)
{
    for (std::size_t broken = 0; broken < std::size(images); ++broken) {
        for (bool missing : {true, false}) {
            const char* name = images[broken].name;
            SCOPED_TRACE(testing::Message() << name << (missing ? " missing" : " not an image"));
            write_images();
            std::filesystem::path path = dir / "data" / name;
            if (missing)
                std::filesystem::remove(path);
            else
                std::ofstream(path, std::ios::binary) << "no picture here";
            fake.clear_record();

            EXPECT_EQ(failed_start_up_errors(), std::string("Couldn't load data/") + name + ".\n");
            EXPECT_EQ(fake.texture_uploads.size(), broken) << "no file after the broken one is read";
            EXPECT_EQ(fake.count("glGenTextures"), broken + 1) << "nothing is read after the broken one";
        }
    }
}

// Each sheet must hold every rectangle the game draws from it: one a texel
// short in either direction is named with its size and what it needs, and
// the start-up ends there, as for a file that cannot be read.
TEST_F(RenderSetUpTest, AnImageTooSmallForItsSpritesIsNamedWithWhatItNeeds)
{
    struct Case {
        const char* name;
        int width, height;
        const char* message;
    };
    const Case cases[] = {
        {"ships.png", 16, 16, "data/ships.png is 16 x 16; it must be at least 58 x 126.\n"},
        {"ships.png", 1, 1, "data/ships.png is 1 x 1; it must be at least 58 x 126.\n"},
        {"ships.png", 57, 126, "data/ships.png is 57 x 126; it must be at least 58 x 126.\n"},
        {"ships.png", 58, 125, "data/ships.png is 58 x 125; it must be at least 58 x 126.\n"},
        {"bullets.png", 13, 13, "data/bullets.png is 13 x 13; it must be at least 14 x 13.\n"},
        {"bullets.png", 14, 12, "data/bullets.png is 14 x 12; it must be at least 14 x 13.\n"},
        {"background.png", 21, 10, "data/background.png is 21 x 10; it must be at least 22 x 10.\n"},
        {"background.png", 22, 9, "data/background.png is 22 x 9; it must be at least 22 x 10.\n"},
        {"font-8x8.png", 1, 1, "data/font-8x8.png is 1 x 1; it must be at least 128 x 48.\n"},
        {"font-8x8.png", 127, 48, "data/font-8x8.png is 127 x 48; it must be at least 128 x 48.\n"},
        {"font-8x8.png", 128, 47, "data/font-8x8.png is 128 x 47; it must be at least 128 x 48.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.width << " x " << c.height);
        write_images();
        write_png(dir / "data" / c.name, c.width, c.height);
        std::size_t position = 0;
        while (images[position].name != std::string(c.name)) ++position;
        fake.clear_record();

        EXPECT_EQ(failed_start_up_errors(), c.message);
        EXPECT_EQ(fake.texture_uploads.size(), position + 1) << "no file after the small one is read";
    }
}

// debug.png has no size to keep: the game draws nothing from it. Larger
// sheets than the sprites need load as well.
TEST_F(RenderSetUpTest, AnyDebugImageAndLargerSheetsLoad)
{
    write_png(dir / "data" / "debug.png", 1, 1);
    write_png(dir / "data" / "ships.png", 128, 256);
    write_png(dir / "data" / "font-8x8.png", 256, 49);
    GameSession session;
    EXPECT_TRUE(session.ready());
    EXPECT_EQ(session.world.ships.size(), 24u);
}

// An upload that the GL refuses fails the set-up with the file's name, like
// one that cannot be read, rather than at the next check for GL errors.
TEST_F(RenderSetUpTest, AnUploadTheGlRefusesIsNamedAndNothingIsLeftAlive)
{
    constexpr GLenum gl_out_of_memory = 0x0505;
    fake.pending_errors = {gl_out_of_memory};
    EXPECT_EQ(failed_start_up_errors(), "Couldn't load data/debug.png.\n");
    EXPECT_EQ(fake.texture_uploads.size(), 1u);
}

// (call, name) of every deletion in the record.
std::vector<std::pair<std::string, std::int64_t>> deletions(const FakeGl& fake)
{
    std::vector<std::pair<std::string, std::int64_t>> deleted;
    for (const FakeGl::Call& call : fake.calls)
        if (call.name == "glDeleteTextures" || call.name == "glDeleteBuffers")
            deleted.emplace_back(call.name, call.args[1]);
    return deleted;
}

TEST_F(RenderSetUpTest, FramesDrawTheDebugBufferLastAndShutdownDeletesEverything)
{
    std::vector<std::pair<std::string, std::int64_t>> expected_deletions;
    {
        GameSession session;
        ASSERT_TRUE(session.ready());
        RenderState& render = *session.resources.render;
        GameState& world = session.world;
        const GLuint debug_buffer = debug_sprites->vertex_buffer.name;
        expected_deletions = {{"glDeleteTextures", debug_texture()}, {"glDeleteBuffers", debug_buffer}};
        for (const SpriteBuffer* buffer : {&render.font_sprites, &render.bullet_sprites,
                                           &render.ship_sprites, &render.background_sprites}) {
            expected_deletions.emplace_back("glDeleteTextures", buffer->texture.handle.name);
            expected_deletions.emplace_back("glDeleteBuffers", buffer->vertex_buffer.name);
        }
        expected_deletions.emplace_back("glDeleteBuffers", render.index_buffer.name);

        for (int frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            for (int t = 0; t < 10; ++t) world.tick(input_fire | input_left);
            // A sprite put into the debug buffer shows for one frame only.
            bool debug_sprite = frame == 3;
            if (debug_sprite) debug_sprites->add_sprite({10, 10, 0, 0, 1, 1, white}, Mat2{});

            fake.clear_record();
            draw_render_frame(world, FrameStats{}, render);
            std::vector<RecordedDraw> drawn = recorded_draws(fake);
            ASSERT_EQ(drawn.size(), 5u);
            EXPECT_EQ(drawn[0].texture, render.background_sprites.texture.handle.name);
            EXPECT_EQ(drawn[1].texture, render.ship_sprites.texture.handle.name);
            EXPECT_EQ(drawn[2].texture, render.bullet_sprites.texture.handle.name);
            EXPECT_EQ(drawn[3].texture, render.font_sprites.texture.handle.name);
            EXPECT_EQ(drawn[4].texture, debug_texture());
            EXPECT_EQ(drawn[4].index_count, debug_sprite ? 6 : 0);
            EXPECT_EQ(drawn[4].vertices.size(), debug_sprite ? 4u : 0u);
            ASSERT_FALSE(fake.buffer_uploads.empty());
            EXPECT_EQ(fake.buffer_uploads.back().buffer, debug_buffer);
            EXPECT_TRUE(debug_sprites->vertices.empty());
            EXPECT_EQ(debug_sprites->sprite_count, 0);
        }
        fake.clear_record();
    }
    // The shutdown: the debug buffer while the world still exists, then the
    // world, then the render state.
    EXPECT_EQ(debug_sprites, nullptr);
    EXPECT_EQ(deletions(fake), expected_deletions);
    EXPECT_TRUE(fake.live_textures.empty());
    EXPECT_TRUE(fake.live_buffers.empty());
    EXPECT_EQ(fake.bad_deletes, 0);
}

// The one frame the desktop loop (and a browser's) calls: the ticks the clock
// owes with the recorded controls, then one picture, and no waiting.
TEST_F(RenderSetUpTest, AFrameRunsTheTicksOwedThenDrawsOnePicture)
{
    const std::vector<InputBits> inputs = {input_fire, input_left, input_up, input_up | input_fire, 0,
                                           input_right, input_down, input_fire, input_left, input_up};
    ReplayWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open("frames.sfr", error)) << error;
    for (InputBits input : inputs) writer.add(input);
    ASSERT_TRUE(writer.finish(0, error)) << error;
    Recording recording;
    ASSERT_TRUE(load_recording("frames.sfr", recording, error)) << error;

    GameSession session;
    ASSERT_TRUE(session.ready());
    ReplayCursor cursor(recording);
    FrameLoop loop{session.world, *session.resources.render, {.replay = &cursor, .recording = nullptr}, {}};
    GameState expected = session.world;
    start_frames(loop, 100.0);

    // First 3.5 ticks' time is owed: four ticks run and the clock is half a
    // tick ahead; a frame that owes nothing still draws; past the recording's
    // end no tick runs.
    const struct {
        double at;
        std::size_t ticks_then;
    } frames[] = {{100.0 + 3.5 / 60.0, 4}, {100.0 + 4.2 / 60.0, 5}, {100.0 + 4.5 / 60.0, 5},
                  {100.0 + 8.8 / 60.0, 9}, {101.0, 10}};
    std::size_t ticked = 0;
    for (const auto& frame : frames) {
        SCOPED_TRACE(testing::Message() << "frame at " << frame.at);
        fake.clear_record();
        run_frame(loop, frame.at);
        for (; ticked < frame.ticks_then; ++ticked) expected.tick(inputs[ticked]);
        EXPECT_EQ(session.world, expected);
        EXPECT_EQ(cursor.played, frame.ticks_then);
        EXPECT_EQ(fake.count("glClear"), 1u);
        EXPECT_EQ(recorded_draws(fake).size(), 5u);
    }
    // The recording's last tick has run: the game asks to end.
    EXPECT_TRUE(game_asks_to_end(loop));
    EXPECT_EQ(world_digest(session.world), world_digest(expected));
}

} // namespace

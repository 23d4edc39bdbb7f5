/*
 * Tests the fixed GL state, the loading of the five images, and the buffers' lives from start-up
 * to shutdown. A FakeGl, created before the code under test runs, records the calls, uploads and
 * live names that the tests then compare. The image tests run in a temporary working folder,
 * because the program's image paths are relative. debug_sprites is shared by the whole process, so
 * each of these tests must leave it released.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Test images are written by the test itself; the writer is compiled here,
// private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "app.h"
#include "fake_gl.h"
#include "world.h"

namespace {

std::vector<std::string> call_names(const FakeGl& fake)
{
    // Names alone let a whole sequence be compared at once; the arguments are checked separately,
    // by position.
    std::vector<std::string> names;
    for (const FakeGl::Call& call : fake.calls) names.push_back(call.name);
    return names;
}

std::vector<std::uint32_t> float_bits(const std::vector<float>& values)
{
    // Comparing bits demands the exact rounding and tells 0.0 from -0.0, which float comparison
    // does not.
    std::vector<std::uint32_t> bits;
    for (float v : values) bits.push_back(std::bit_cast<std::uint32_t>(v));
    return bits;
}

TEST(FixedGlState, BlendingTransformTexturingAndClearColourInOrder)
{
    FakeGl fake;
    set_fixed_gl_state();
    // This must stop the test on failure, since the checks below index the calls by their place in
    // this list.
    ASSERT_EQ(call_names(fake), (std::vector<std::string>{"glEnable", "glBlendFunc", "glMatrixMode",
                                                          "glLoadTransposeMatrixf", "glGetError",
                                                          "glActiveTexture", "glEnable",
                                                          "glClearColor", "glGetError"}));
    using Args = std::vector<std::int64_t>;
    EXPECT_EQ(fake.calls[0].args, Args{GL_BLEND});
    EXPECT_EQ(fake.calls[1].args, (Args{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(fake.calls[2].args, Args{GL_MODELVIEW});
    EXPECT_EQ(fake.calls[5].args, Args{GL_TEXTURE0});
    EXPECT_EQ(fake.calls[6].args, Args{GL_TEXTURE_2D});
    EXPECT_EQ(fake.calls[7].floats, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));

    // Row by row: x' = x / 320 - 1, y' = 1 - y / 240, the fractions being the
    // floats nearest to 1/320 and -1/240.
    const std::uint32_t one = 0x3F800000u;
    const std::uint32_t minus_one = 0xBF800000u;
    // The corner (640, 480) goes to x' = 640 / 320 - 1 = 1 and y' = 1 - 480 / 240 = -1, so y
    // points down the screen.
    EXPECT_EQ(float_bits(fake.calls[3].floats),
              (std::vector<std::uint32_t>{0x3B4CCCCDu, 0, 0, minus_one,  //
                                          0, 0xBB888889u, 0, one,        //
                                          0, 0, one, 0,                  //
                                          0, 0, 0, one}));
}

// Lines of src/app.cpp holding the GL error checks of set_fixed_gl_state.
std::vector<int> fixed_state_check_lines()
{
    // If the source cannot be opened, the loop reads nothing and the caller's check for two lines
    // fails.
    std::ifstream source(SHIELDFALL_SOURCE_DIR "/src/app.cpp");
    std::vector<int> lines;
    bool inside = false;
    int number = 0;
    for (std::string line; std::getline(source, line);) {
        // Counted from 1, as the compiler numbers the lines that an assertion reports.
        ++number;
        // The scan relies on the layout of the source: the definition starts in the first column,
        // and the first line after it that begins with a brace ends it.
        if (line.starts_with("void set_fixed_gl_state()")) inside = true;
        else if (inside && line.starts_with("}")) break;
        else if (inside && line.find("CHECK_GL_NO_ERROR()") != std::string::npos) lines.push_back(number);
    }
    return lines;
}

TEST(FixedGlStateDeathTest, AGlErrorStopsTheProgramAtItsCheck)
{
    std::vector<int> lines = fixed_state_check_lines();
    ASSERT_EQ(lines.size(), 2u);
    const struct {
        std::vector<GLenum> errors;
        // Index into `lines` of the check that must stop the program.
        int check;
    } cases[] = {{{0x0500}, 0}, {{GL_NO_ERROR, 0x0502}, 1}};
    // Errors are handed out one per glGetError: the first case fails at the first check, while the
    // second passes it with GL_NO_ERROR and fails at the next.
    for (const auto& c : cases) {
        // The message is a regular expression, so its parentheses and dots are escaped.
        std::string message = "Assertion failed: glGetError\\(\\) == GL_NO_ERROR, file src/app\\.cpp, line " +
                              std::to_string(lines[static_cast<std::size_t>(c.check)]) + "\n";
        // The statement runs in a child process, so the fake is made inside it and neither the
        // abort nor the pending errors reach the test itself.
        EXPECT_DEATH(
            {
                FakeGl fake;
                fake.pending_errors = c.errors;
                set_fixed_gl_state();
            },
            message);
    }
}

// ---- render resources ----

struct ImageFile {
    const char* name;
    int width, height;
};
// In the order the set-up reads them, each of its own size.
constexpr ImageFile images[] = {{"debug.png", 3, 5},
                                {"background.png", 24, 12},
                                {"ships.png", 64, 128},
                                {"bullets.png", 16, 8},
                                {"font-8x8.png", 128, 48}};

void write_png(const std::filesystem::path& path, int width, int height)
{
    // Four bytes per pixel, the same four channels and row stride that the writer is told below.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // The cast wraps at 256: byte 37 gets 259 - 256 = 3.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    ASSERT_NE(stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

// Runs in a folder of its own whose data/ holds five small images.
struct RenderSetUpTest : testing::Test {
    // Taken when the fixture is constructed, before SetUp changes the working folder.
    std::filesystem::path previous_dir = std::filesystem::current_path();
    std::filesystem::path dir;
    FakeGl fake;

    void SetUp() override
    {
        // The test's name and a random number keep runs at the same time out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() /
              (std::string("shieldfall_") + testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "data");
        write_images();
        std::filesystem::current_path(dir);
    }

    void TearDown() override
    {
        // Released here because the fixture's fake still exists; members are destroyed only after
        // TearDown.
        release_debug_sprites();
        // The working folder is left before it is removed, as some systems refuse to delete a
        // folder in use.
        std::filesystem::current_path(previous_dir);
        std::filesystem::remove_all(dir);
    }

    void write_images()
    {
        // The paths start from `dir`, so this works both before and after the change of working
        // folder.
        for (const ImageFile& image : images) write_png(dir / "data" / image.name, image.width, image.height);
    }

    // debug_sprites must exist when this is called.
    GLuint debug_texture() const { return debug_sprites->texture.handle.name; }
};

TEST_F(RenderSetUpTest, ReadsTheFiveImagesInOrderIntoTheirBuffers)
{
    // The debug image comes first in `images`, so its buffer has to be created before the others
    // are loaded.
    ASSERT_TRUE(create_debug_sprites());
    RenderState render;
    ASSERT_TRUE(load_render_textures(render));

    // In the order of `images`, so that one index ties together a file, its upload and the texture
    // that owns it.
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
}

TEST_F(RenderSetUpTest, CreatingDebugSpritesAgainReplacesTheOldBuffer)
{
    ASSERT_TRUE(create_debug_sprites());
    GLuint old_texture = debug_texture();
    GLuint old_buffer = debug_sprites->vertex_buffer.name;
    ASSERT_TRUE(create_debug_sprites());
    // Comparing the whole set shows both that the new texture lives and that the old one was
    // deleted.
    EXPECT_EQ(fake.live_textures, std::set<GLuint>{debug_texture()});
    EXPECT_EQ(fake.live_buffers, std::set<GLuint>{debug_sprites->vertex_buffer.name});
    EXPECT_NE(debug_texture(), old_texture);
    EXPECT_NE(debug_sprites->vertex_buffer.name, old_buffer);
    EXPECT_EQ(fake.bad_deletes, 0);
}

// The program's start-up order, stopping at the first file that fails:
// debug_sprites, then the render state and its four textures; whatever was
// created is released as on the program's way out.
bool set_up_then_release()
{
    if (!create_debug_sprites()) {
        // Releasing is part of the path after a failed creation too, when there may be no buffer
        // to release.
        release_debug_sprites();
        return false;
    }
    RenderState render;
    // The result is kept so that the release runs whether or not loading worked; `render` is
    // destroyed after it, on return.
    bool loaded = load_render_textures(render);
    release_debug_sprites();
    return loaded;
}

TEST_F(RenderSetUpTest, AMissingOrBrokenImageIsNamedOnceAndNothingIsLeftAlive)
{
    for (std::size_t broken = 0; broken < std::size(images); ++broken) {
        for (bool missing : {true, false}) {
            const char* name = images[broken].name;
            SCOPED_TRACE(testing::Message() << name << (missing ? " missing" : " not an image"));
            // Writes all five again, which mends the file spoilt in the round before, so exactly
            // one is bad at a time.
            write_images();
            std::filesystem::path path = dir / "data" / name;
            if (missing)
                std::filesystem::remove(path);
            else
                std::ofstream(path, std::ios::binary) << "no picture here";
            // The count of uploads below must start from zero in each round.
            fake.clear_record();

            testing::internal::CaptureStderr();
            bool loaded = set_up_then_release();
            std::string errors = testing::internal::GetCapturedStderr();

            EXPECT_FALSE(loaded);
            EXPECT_EQ(errors, std::string("Couldn't load data/") + name + ".\n");
            // The index of the bad file is the number of good ones before it: with ships.png,
            // index 2, two textures were uploaded.
            EXPECT_EQ(fake.texture_uploads.size(), broken) << "no file after the broken one is read";
            EXPECT_EQ(debug_sprites, nullptr);
            EXPECT_TRUE(fake.live_textures.empty());
            EXPECT_TRUE(fake.live_buffers.empty());
            EXPECT_EQ(fake.bad_deletes, 0);
        }
    }
}

// The texture bound at each glDrawElements, with its index count.
std::vector<std::pair<GLuint, std::int64_t>> drawn_textures(const FakeGl& fake)
{
    std::vector<std::pair<GLuint, std::int64_t>> drawn;
    // 0 stands for no texture until the first bind; a binding then holds for later draws until the
    // next.
    GLuint texture = 0;
    for (const FakeGl::Call& call : fake.calls) {
        if (call.name == "glBindTexture") texture = static_cast<GLuint>(call.args[1]);
        if (call.name == "glDrawElements") drawn.emplace_back(texture, call.args[1]);
    }
    return drawn;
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
    ASSERT_TRUE(create_debug_sprites());
    std::vector<std::pair<std::string, std::int64_t>> expected_deletions;
    {
        // Declared before the world, so it is destroyed after it when the block ends.
        RenderState render;
        ASSERT_TRUE(load_render_textures(render));
        const GLuint debug_buffer = debug_sprites->vertex_buffer.name;
        // The names are noted while the objects live, in the order they must go: the debug buffer
        // first, each texture before its vertex buffer, and the shared index buffer last.
        expected_deletions = {{"glDeleteTextures", debug_texture()}, {"glDeleteBuffers", debug_buffer}};
        for (const SpriteBuffer* buffer : {&render.font_sprites, &render.bullet_sprites,
                                           &render.ship_sprites, &render.background_sprites}) {
            expected_deletions.emplace_back("glDeleteTextures", buffer->texture.handle.name);
            expected_deletions.emplace_back("glDeleteBuffers", buffer->vertex_buffer.name);
        }
        expected_deletions.emplace_back("glDeleteBuffers", render.index_buffer.name);

        GameState world;
        init_world(world);
        for (int frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            // Ten ticks with controls held between frames, so that successive frames draw a world
            // that has moved on.
            for (int t = 0; t < 10; ++t) world.tick(input_fire | input_left);
            // A sprite put into the debug buffer shows for one frame only.
            bool debug_sprite = frame == 3;
            if (debug_sprite) debug_sprites->add_sprite({10, 10, 0, 0, 1, 1, {255, 255, 255, 255}}, Mat2{});

            // Only this frame's draws and uploads are to be counted.
            fake.clear_record();
            draw_render_frame(world, render);
            std::vector<std::pair<GLuint, std::int64_t>> drawn = drawn_textures(fake);
            ASSERT_EQ(drawn.size(), 5u);
            EXPECT_EQ(drawn[0].first, render.background_sprites.texture.handle.name);
            EXPECT_EQ(drawn[1].first, render.ship_sprites.texture.handle.name);
            EXPECT_EQ(drawn[2].first, render.bullet_sprites.texture.handle.name);
            EXPECT_EQ(drawn[3].first, render.font_sprites.texture.handle.name);
            EXPECT_EQ(drawn[4].first, debug_texture());
            // One sprite is two triangles, so 6 indices over 4 vertices; an empty buffer is still
            // drawn, with a count of 0.
            EXPECT_EQ(drawn[4].second, debug_sprite ? 6 : 0);
            ASSERT_FALSE(fake.buffer_uploads.empty());
            const FakeGl::BufferUpload& last_upload = fake.buffer_uploads.back();
            EXPECT_EQ(last_upload.buffer, debug_buffer);
            EXPECT_EQ(last_upload.bytes.size(), debug_sprite ? 4 * sizeof(SpriteVertex) : 0u);
            // Drawing must leave the buffer empty, or the sprite of frame 3 would show again in
            // frame 4.
            EXPECT_TRUE(debug_sprites->vertices.empty());
            EXPECT_EQ(debug_sprites->sprite_count, 0);
        }

        // Shutdown: the debug buffer while the world still exists, then the
        // world, then the render state.
        fake.clear_record();
        release_debug_sprites();
        EXPECT_EQ(debug_sprites, nullptr);
    }
    // Checked after the block, because the render state deletes its objects only at the closing
    // brace.
    EXPECT_EQ(deletions(fake), expected_deletions);
    EXPECT_TRUE(fake.live_textures.empty());
    EXPECT_TRUE(fake.live_buffers.empty());
    EXPECT_EQ(fake.bad_deletes, 0);
}

} // namespace

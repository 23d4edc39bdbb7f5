// Tests of the presentation step: in place at a factor of 1, else copied or drawn off the screen.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/present.h"
#include "render/sprite_buffer.h"
#include "support/fake_gl.h"

namespace {

using Calls = std::vector<FakeGl::Call>;

constexpr PictureArea own_size{0, 0, 640, 480, {640, 480}};
constexpr PictureArea twice{320, 60, 1280, 960, {1920, 1080}};
constexpr PictureArea once_off_centre{319, 240, 640, 480, {1279, 960}};
constexpr PictureArea shrunk{50, 0, 400, 300, {500, 300}};
// Shrunk in a framebuffer that could hold the frame: a room that is only
// part of it (a full-screen window larger than the mode).
constexpr PictureArea shrunk_in_large{0, 364, 533, 400, {800, 764}};
constexpr const char* with_framebuffer_objects = "GL_ARB_multitexture GL_EXT_framebuffer_object GL_EXT_bgra";
constexpr GLenum framebuffer_unsupported = 0x8CDD;

FakeGl::Call call(std::string name, std::vector<std::int64_t> args)
{
    return {std::move(name), std::move(args), {}};
}

// The calls that say where the frame goes and where the picture is drawn,
// in their order; the quad's own drawing calls are the sprite buffer's.
Calls placing_calls(const FakeGl& fake)
{
    static const std::set<std::string> placing = {"glCopyTexSubImage2D", "glClear", "glViewport",
                                                  "glDrawElements", "glBindFramebufferEXT"};
    Calls calls;
    for (const FakeGl::Call& made : fake.calls)
        if (placing.contains(made.name)) calls.push_back(made);
    return calls;
}

const FakeGl::Call copy_frame = call("glCopyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 0, 0, 640, 480});
const FakeGl::Call clear = call("glClear", {GL_COLOR_BUFFER_BIT});
const FakeGl::Call quad = call("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0});
const FakeGl::Call frame_viewport = call("glViewport", {0, 0, 640, 480});
const FakeGl::Call to_screen = call("glBindFramebufferEXT", {GL_FRAMEBUFFER_EXT, 0});

FakeGl::Call viewport_at(const PictureArea& place)
{
    return call("glViewport", {place.x, place.y, place.width, place.height});
}

class Presenting : public testing::Test {
protected:
    FakeGl fake;
    RenderState render;
    std::optional<FramePresenter> presenter{std::in_place};

    // The calls that point a frame at the place.
    Calls point(const PictureArea& place)
    {
        fake.clear_record();
        point_frame(*presenter, place);
        return placing_calls(fake);
    }

    // The calls that show the frame drawn since.
    Calls present(const PictureArea& place)
    {
        fake.clear_record();
        present_frame(*presenter, render, place);
        return placing_calls(fake);
    }

    GLuint framebuffer() const { return presenter->framebuffer.name; }
    FakeGl::Call to_framebuffer() const { return call("glBindFramebufferEXT", {GL_FRAMEBUFFER_EXT, framebuffer()}); }
};

TEST_F(Presenting, AtTheFramesOwnSizeNothingIsMadeNorCalled)
{
    for (int frame = 0; frame < 3; ++frame) {
        point(own_size);
        EXPECT_TRUE(fake.calls.empty()) << fake.calls.front();
        present(own_size);
        EXPECT_TRUE(fake.calls.empty()) << fake.calls.front();
    }
    EXPECT_FALSE(presenter->picture.has_value());
    EXPECT_TRUE(fake.live_textures.empty());
}

// At a factor of 1 in a larger framebuffer the frame is drawn straight into
// its place, the viewport there (the frame's own clear blackens the rest):
// nothing is made, framebuffer objects or not, and the viewport is set
// only when the place moves.
TEST_F(Presenting, AtAFactorOfOneTheFrameIsDrawnStraightIntoItsPlace)
{
    fake.extensions = with_framebuffer_objects;
    constexpr PictureArea moved{11, 7, 640, 480, {662, 494}};
    EXPECT_EQ(point(once_off_centre), Calls{viewport_at(once_off_centre)});
    EXPECT_EQ(present(once_off_centre), Calls{});
    EXPECT_EQ(point(once_off_centre), Calls{});
    EXPECT_EQ(present(once_off_centre), Calls{});
    EXPECT_EQ(point(moved), Calls{viewport_at(moved)});
    EXPECT_EQ(present(moved), Calls{});
    EXPECT_EQ(point(own_size), Calls{frame_viewport});
    EXPECT_FALSE(presenter->picture.has_value());
    EXPECT_TRUE(fake.live_textures.empty());
    EXPECT_TRUE(fake.live_framebuffers.empty());
}

// The texture: a power of two on each side, opaque, sampled nearest when
// magnified (a whole factor gives each texel a square of pixels) and
// linearly when minified (a place smaller than the frame). The quad maps
// the frame's 640 x 480 texels, rows from the bottom as drawn, onto the
// frame's pixels, rows from the top, white: the texels as they are.
TEST_F(Presenting, ThePicturesTextureIsSampledNearestUpAndLinearlyDown)
{
    point(twice);
    ASSERT_EQ(fake.texture_uploads.size(), 1u);
    const FakeGl::TextureUpload& upload = fake.texture_uploads.front();
    EXPECT_EQ(upload.width, 1024);
    EXPECT_EQ(upload.height, 512);
    EXPECT_EQ(upload.internal_format, static_cast<GLint>(GL_RGB8));
    EXPECT_TRUE(upload.pixels.empty());
    std::vector<const FakeGl::Call*> parameters = fake.calls_named("glTexParameteri");
    ASSERT_GE(parameters.size(), 2u);
    EXPECT_EQ(*parameters[0], call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}));
    EXPECT_EQ(*parameters[1], call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}));

    ASSERT_EQ(presenter->picture->vertices.size(), 4u);
    const SpriteVertex* corner = presenter->picture->vertices.data();
    EXPECT_EQ(corner[0].x, 0.0f);
    EXPECT_EQ(corner[0].y, 0.0f);
    EXPECT_EQ(corner[0].u, 0.0f);
    EXPECT_EQ(corner[0].v, 480.0f / 512.0f);
    EXPECT_EQ(corner[2].x, 640.0f);
    EXPECT_EQ(corner[2].y, 480.0f);
    EXPECT_EQ(corner[2].u, 640.0f / 1024.0f);
    EXPECT_EQ(corner[2].v, 0.0f);
    EXPECT_EQ(corner[0].color, white);
}

// Without framebuffer objects the frame, drawn into the back buffer's
// lower-left corner, is copied into the texture and drawn from there into
// its place, every frame; at a factor of 1 it is drawn in place again.
TEST_F(Presenting, WithoutFramebufferObjectsTheFrameIsCopiedFromTheBackBuffer)
{
    for (const PictureArea& place : {twice, twice, shrunk_in_large}) {
        EXPECT_EQ(point(place), Calls{frame_viewport}) << place.width;
        Calls calls = present(place);
        EXPECT_EQ(calls, (Calls{copy_frame, clear, viewport_at(place), quad})) << place.width;
        EXPECT_EQ(fake.calls[static_cast<std::size_t>(fake.find("glCopyTexSubImage2D")) - 1],
                  call("glBindTexture", {GL_TEXTURE_2D, presenter->picture->texture.handle.name}));
    }
    EXPECT_EQ(point(once_off_centre), Calls{viewport_at(once_off_centre)});
    EXPECT_EQ(present(once_off_centre), Calls{});
    EXPECT_EQ(fake.live_textures.size(), 1u);
    EXPECT_TRUE(fake.live_framebuffers.empty());
}

// A back buffer smaller than the frame cannot hold it to be copied: without
// framebuffer objects the frame stays as it was drawn.
TEST_F(Presenting, WithoutFramebufferObjectsABackBufferSmallerThanTheFrameIsLeftAlone)
{
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(point(shrunk), Calls{frame_viewport});
        EXPECT_EQ(present(shrunk), Calls{});
    }
}

// With framebuffer objects each frame at another factor is drawn into the
// texture, which is drawn into its place, also where the window is smaller
// than the frame. At a factor of 1 the frames go straight into their place
// again, with no call of the presenter's once there; the framebuffer object
// made once serves the next frame at another factor.
TEST_F(Presenting, WithFramebufferObjectsTheFrameIsDrawnIntoTheTexture)
{
    fake.extensions = with_framebuffer_objects;
    Calls first = point(twice);
    ASSERT_NE(framebuffer(), 0u);
    EXPECT_EQ(fake.live_framebuffers, std::set<GLuint>{framebuffer()});
    EXPECT_EQ(*fake.calls_named("glFramebufferTexture2DEXT").front(),
              call("glFramebufferTexture2DEXT", {GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                                 presenter->picture->texture.handle.name, 0}));
    // Made (bound to be checked, then let go), then bound for the frame.
    EXPECT_EQ(first, (Calls{to_framebuffer(), to_screen, to_framebuffer(), frame_viewport}));
    EXPECT_EQ(fake.bound_framebuffer, framebuffer());
    EXPECT_EQ(present(twice), (Calls{to_screen, clear, viewport_at(twice), quad}));

    for (const PictureArea& place : {twice, shrunk}) {
        EXPECT_EQ(point(place), (Calls{to_framebuffer(), frame_viewport})) << place.width;
        EXPECT_EQ(present(place), (Calls{to_screen, clear, viewport_at(place), quad})) << place.width;
    }
    EXPECT_EQ(fake.bound_framebuffer, 0u);

    EXPECT_EQ(point(own_size), Calls{frame_viewport});
    EXPECT_EQ(present(own_size), Calls{});
    point(own_size);
    EXPECT_TRUE(fake.calls.empty()) << fake.calls.front();
    present(own_size);
    EXPECT_TRUE(fake.calls.empty()) << fake.calls.front();

    EXPECT_EQ(point(twice), (Calls{to_framebuffer(), frame_viewport}));
    EXPECT_EQ(present(twice), (Calls{to_screen, clear, viewport_at(twice), quad}));
    EXPECT_EQ(fake.count("glGenFramebuffersEXT"), 0u);
}

// A name that only begins or ends like the extension's is another
// extension; a framebuffer object the driver cannot draw into is given up.
TEST_F(Presenting, WithoutAUsableFramebufferObjectTheFrameIsCopied)
{
    for (const char* extensions : {"GL_EXT_framebuffer_object_two", "GL_NV_GL_EXT_framebuffer_object", ""}) {
        fake.extensions = extensions;
        presenter.emplace();
        point(twice);
        EXPECT_EQ(framebuffer(), 0u) << extensions;
        EXPECT_EQ(fake.count("glGenFramebuffersEXT"), 0u) << extensions;
    }
    fake.extensions = with_framebuffer_objects;
    fake.framebuffer_status = framebuffer_unsupported;
    presenter.emplace();
    point(twice);
    EXPECT_EQ(fake.count("glGenFramebuffersEXT"), 1u);
    EXPECT_EQ(framebuffer(), 0u);
    EXPECT_TRUE(fake.live_framebuffers.empty());
    EXPECT_EQ(present(twice), (Calls{copy_frame, clear, viewport_at(twice), quad}));
}

TEST_F(Presenting, ThePresenterDeletesWhatItMade)
{
    fake.extensions = with_framebuffer_objects;
    std::set<GLuint> buffers_before = fake.live_buffers;
    point(twice);
    present(twice);
    EXPECT_EQ(fake.live_textures.size(), 1u);
    EXPECT_EQ(fake.live_framebuffers.size(), 1u);
    EXPECT_EQ(fake.live_buffers.size(), buffers_before.size() + 1);
    presenter.reset();
    EXPECT_TRUE(fake.live_textures.empty());
    EXPECT_TRUE(fake.live_framebuffers.empty());
    EXPECT_EQ(fake.live_buffers, buffers_before);
    EXPECT_EQ(fake.bad_deletes, 0);
}

} // namespace

// The frame at the framebuffer's size: drawn in place, or into the picture's texture and its quad.
#include "render/present.h"

#include "sim/geometry.h"

namespace {

// The smallest power of two that holds the side: GL 1.5 takes textures of
// no other sides.
constexpr std::int32_t power_of_two_holding(std::int32_t side)
{
    std::int32_t power = 1;
    while (power < side) power *= 2;
    return power;
}

// At a factor of 1 the frame is drawn where it shows.
bool is_in_place(const PictureArea& place)
{
    return place.width == screen_width && place.height == screen_height;
}

bool holds_frame(const PictureArea& place)
{
    return place.framebuffer.width >= screen_width && place.framebuffer.height >= screen_height;
}

// The texture the picture is drawn from, the frame in its lower-left
// corner, rows from the bottom as GL keeps them. Its texels stay undefined
// until a frame is drawn or copied there; no texel outside the frame is
// ever read with any weight. Minified (a place smaller than the frame) it
// is filtered, magnified by a whole factor it is not: every texel becomes
// a square of the factor's side.
Texture make_picture_texture()
{
    Texture texture;
    gl.glGenTextures(1, &texture.handle.name);
    texture.width = power_of_two_holding(screen_width);
    texture.height = power_of_two_holding(screen_height);
    gl.glBindTexture(GL_TEXTURE_2D, texture.handle.name);
    set_texture_sampling(GL_LINEAR, GL_NEAREST);
    // RGB: every texel is opaque, so the fixed blending copies it as it is.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGB8), texture.width, texture.height, 0, GL_RGB,
                    GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

// A framebuffer object that draws into the texture, or none where the
// context has no framebuffer objects or cannot draw into such a texture.
FramebufferHandle make_framebuffer(const Texture& texture)
{
    if (!gl_has_framebuffer_objects()) return {};
    FramebufferHandle framebuffer;
    gl.glGenFramebuffersEXT(1, &framebuffer.name);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer.name);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                 texture.handle.name, 0);
    bool complete = gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (!complete) framebuffer.reset();
    return framebuffer;
}

// The quad covers the frame in screen pixels, top row first: with the
// viewport at the picture's place, the fixed pixel transform puts it there.
void make_picture(FramePresenter& presenter)
{
    SpriteBuffer& picture = presenter.picture.emplace();
    picture.texture = make_picture_texture();
    picture.add_rect(0.0f, 0.0f, static_cast<float>(screen_width), static_cast<float>(screen_height),
                     texel_uv(picture.texture, 0.0f, static_cast<float>(screen_height),
                              static_cast<float>(screen_width), -static_cast<float>(screen_height)),
                     white);
    presenter.framebuffer = make_framebuffer(picture.texture);
}

// The back buffer cleared to the black around the picture, the picture in its place.
void draw_picture(FramePresenter& presenter, RenderState& render, const PictureArea& place)
{
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glViewport(place.x, place.y, place.width, place.height);
    presenter.picture->draw(render);
}

} // namespace

void delete_framebuffer_name(GLuint name)
{
    gl.glDeleteFramebuffersEXT(1, &name);
}

void point_frame(FramePresenter& presenter, const PictureArea& place)
{
    if (is_in_place(place)) {
        if (presenter.target == FrameTarget::in_place && presenter.in_place_x == place.x &&
            presenter.in_place_y == place.y)
            return;
        presenter.target = FrameTarget::in_place;
        presenter.in_place_x = place.x;
        presenter.in_place_y = place.y;
        gl.glViewport(place.x, place.y, screen_width, screen_height);
        return;
    }
    if (!presenter.picture) make_picture(presenter);
    presenter.target = presenter.framebuffer.name != 0 ? FrameTarget::texture : FrameTarget::back_buffer_corner;
    if (presenter.target == FrameTarget::texture)
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, presenter.framebuffer.name);
    gl.glViewport(0, 0, screen_width, screen_height);
}

void present_frame(FramePresenter& presenter, RenderState& render, const PictureArea& place)
{
    switch (presenter.target) {
    case FrameTarget::in_place: return;
    case FrameTarget::texture: gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0); break;
    case FrameTarget::back_buffer_corner:
        if (!holds_frame(place)) return;
        gl.glBindTexture(GL_TEXTURE_2D, presenter.picture->texture.handle.name);
        gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, screen_width, screen_height);
        break;
    }
    draw_picture(presenter, render, place);
}

// The frame on a screen of any size: drawn at 640 x 480, straight in its place or scaled there.
#pragma once

#include <optional>

#include "base/picture_place.h"
#include "gl/gl_functions.h"
#include "render/sprite_buffer.h"

void delete_framebuffer_name(GLuint name);
using FramebufferHandle = GlNameHandle<delete_framebuffer_name>;

// Where the frame being drawn goes.
enum class FrameTarget {
    // The picture's place itself, at the frame's own size: the viewport is
    // the place, and the frame's own clear of the whole back buffer makes
    // the black around it. Nothing is left to do once it is drawn.
    in_place,
    // The picture's texture, through the framebuffer object.
    texture,
    // The back buffer's lower-left corner, from where it is copied into the
    // texture (no framebuffer objects).
    back_buffer_corner,
};

// What shows the frame in the picture's place (base/picture_place.h). At a
// factor of 1 (a framebuffer of exactly 640 x 480, or a larger one around
// the picture) the frame is drawn straight into the place, and no pass
// over the screen is added; at any other size it is drawn as on a 640 x 480
// screen, into the picture's texture where the context has framebuffer
// objects (else into the back buffer's lower-left corner, then copied into
// the texture), and present_frame clears the back buffer and draws the
// texture once into the place. Nothing is made while every place has been
// at a factor of 1, and no call is made while the place stays the same there.
struct FramePresenter {
    // One quad over the whole frame, whose texture holds the frame: made
    // for the first place at another factor.
    std::optional<SpriteBuffer> picture;
    // Draws the frame into that texture; none without framebuffer objects
    // (EXT_framebuffer_object).
    FramebufferHandle framebuffer;
    FrameTarget target = FrameTarget::in_place;
    // The viewport's lower-left corner while the frame goes in place; the
    // fixed GL state puts it at (0, 0) (fixed_gl_state.h).
    int in_place_x = 0;
    int in_place_y = 0;
};

// Points the frame about to be drawn where it goes for `place`, with its
// 640 x 480 viewport; the same place is then given to present_frame.
void point_frame(FramePresenter& presenter, const PictureArea& place);

// Shows the frame just drawn in its place, before the buffers are swapped:
// scaled there from the texture, texel for texel at whole factors (nearest
// texel) and smoothly below 640 x 480 (linear). A back buffer smaller than
// 640 x 480 cannot hold the frame: there, without framebuffer objects, the
// frame stays as it was drawn, its lower-left part showing.
void present_frame(FramePresenter& presenter, RenderState& render, const PictureArea& place);

// The frame on a screen of any size: drawn at 640 x 480 as ever, then scaled into its place.
#pragma once

#include <optional>

#include "base/picture_place.h"
#include "gl/gl_functions.h"
#include "render/sprite_buffer.h"

void delete_framebuffer_name(GLuint name);
using FramebufferHandle = GlNameHandle<delete_framebuffer_name>;

// What shows the frame at the framebuffer's size. The frame is drawn as on
// a 640 x 480 screen, into the lower-left corner of the back buffer or,
// where the context has framebuffer objects, into the picture's texture;
// present_frame then clears the back buffer and draws the texture once into
// the picture's place. Nothing of it is made, and no call made, while the
// framebuffer is exactly 640 x 480: the frame is the picture then.
struct FramePresenter {
    // One quad over the whole frame, whose texture holds the frame: made
    // once the framebuffer is of another size.
    std::optional<SpriteBuffer> picture;
    // Draws the frame into that texture; none without framebuffer objects
    // (EXT_framebuffer_object), where the frame is copied from the back buffer.
    FramebufferHandle framebuffer;
    // Where the frame now being drawn goes: the framebuffer object, or the back buffer.
    bool drawing_off_screen = false;
};

// Shows the frame just drawn, before the buffers are swapped, in the place
// given: scaled there, texel for texel at whole factors (nearest texel) and
// smoothly below 640 x 480 (linear). Then points the next frame where it
// must be drawn, with the 640 x 480 viewport it is drawn with. A back buffer
// smaller than 640 x 480 cannot hold the frame: there, without framebuffer
// objects, the frame stays as it was drawn, its lower-left part showing.
void present_frame(FramePresenter& presenter, RenderState& render, const PictureArea& place);

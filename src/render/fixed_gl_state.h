// The GL state set once, before the first frame, and never changed after.
#pragma once

// The viewport of the frame's own size at the framebuffer's corner (the
// presentation step moves it to where the frame goes: present.h),
// premultiplied-alpha blending, the pixel transform,
// texturing on unit 0 and the clear colour, with a GL error check after the
// transform and after the rest.
void set_fixed_gl_state();

// The fixed GL state: the viewport, blending, the pixel transform, texturing and the clear colour.
#include "render/fixed_gl_state.h"

#include "gl/gl_functions.h"
#include "sim/geometry.h"

void set_fixed_gl_state()
{
    gl.glViewport(0, 0, screen_width, screen_height);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Screen pixels, origin top left and y down, onto the clip square.
    constexpr GLfloat sx = 1.0f / screen_centre_x;
    constexpr GLfloat sy = -1.0f / screen_centre_y;
    static const GLfloat pixel_transform[16] = {sx,   0.0f, 0.0f, -1.0f,
                                                0.0f, sy,   0.0f, 1.0f,
                                                0.0f, 0.0f, 1.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, 1.0f};
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadTransposeMatrixf(pixel_transform);
    CHECK_GL_NO_ERROR();

    gl.glActiveTexture(GL_TEXTURE0);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    CHECK_GL_NO_ERROR();
}

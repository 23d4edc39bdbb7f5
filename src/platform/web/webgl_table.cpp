// The GL entry-point table over WebGL 1: the fixed-function calls the game makes, done by a shader.
#include "platform/gl_loader.h"

// After the table's own header: the GL names it declares as constants are
// macros of the same values from here on.
#include <GLES2/gl2.h>

namespace {

// WebGL has no fixed function: one program draws every sprite as the
// desktop's fixed-function pipeline does with the game's state. The three
// arrays are its attributes, the modelview matrix its one uniform (the
// projection matrix is never set, so it stays the identity), and the colour
// is the texel times the vertex colour (GL_MODULATE). The blending is GL's own.
constexpr GLuint position_attribute = 0;
constexpr GLuint texture_coordinate_attribute = 1;
constexpr GLuint colour_attribute = 2;

constexpr char vertex_shader_text[] = R"(
attribute vec2 position;
attribute vec2 texture_coordinate;
attribute vec4 colour;
uniform mat4 modelview;
varying vec2 texel;
varying vec4 tint;
void main()
{
    gl_Position = modelview * vec4(position, 0.0, 1.0);
    texel = texture_coordinate;
    tint = colour;
}
)";

// Full precision where there is any: the texture coordinates of a sheet's
// far texels need more than mediump's ten bits.
constexpr char fragment_shader_text[] = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D image;
varying vec2 texel;
varying vec4 tint;
void main()
{
    gl_FragColor = texture2D(image, texel) * tint;
}
)";

// What glGetString(GL_VERSION) answers: the table gives the GL 1.5 calls the
// game makes. WebGL's own string ("OpenGL ES 2.0 (WebGL 1.0 ...)") names no
// version that the version test could read.
constexpr GLubyte table_version[] = "1.5 (the game's GL 1.5 calls, drawn with WebGL 1)";
// What glGetString(GL_EXTENSIONS) answers: WebGL 1 has framebuffer objects
// in its core, under the names without EXT, so no WebGL extension lists
// them; the table gives them under EXT_framebuffer_object's names.
constexpr GLubyte table_extensions[] = "GL_EXT_framebuffer_object";

GLint modelview_location = -1;

GLuint compiled_shader(GLenum type, const char* text)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    glDeleteShader(shader);
    return 0;
}

// Builds the program and makes it current for good; false when WebGL
// refuses it.
bool use_sprite_program()
{
    GLuint vertex_shader = compiled_shader(GL_VERTEX_SHADER, vertex_shader_text);
    GLuint fragment_shader = compiled_shader(GL_FRAGMENT_SHADER, fragment_shader_text);
    if (vertex_shader == 0 || fragment_shader == 0) return false;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex_shader);
    glAttachShader(program, fragment_shader);
    glBindAttribLocation(program, position_attribute, "position");
    glBindAttribLocation(program, texture_coordinate_attribute, "texture_coordinate");
    glBindAttribLocation(program, colour_attribute, "colour");
    glLinkProgram(program);
    glDeleteShader(vertex_shader);
    glDeleteShader(fragment_shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return false;
    glUseProgram(program);
    modelview_location = glGetUniformLocation(program, "modelview");
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    return modelview_location != -1;
}

GLuint attribute_of(GLenum array)
{
    switch (array) {
    case GL_VERTEX_ARRAY: return position_attribute;
    case GL_TEXTURE_COORD_ARRAY: return texture_coordinate_attribute;
    case GL_COLOR_ARRAY: return colour_attribute;
    }
    CHECK(!"a client array the table knows");
    return 0;
}

// The table's entries, under the GL names the table's list gives them:
// WebGL's own where it has the call, else the fixed-function call made on
// WebGL's.
namespace webgl {

using ::glBindBuffer;
using ::glBindTexture;
using ::glBlendFunc;
using ::glBufferData;
using ::glClear;
using ::glClearColor;
using ::glCopyTexSubImage2D;
using ::glDeleteBuffers;
using ::glDeleteTextures;
using ::glDrawElements;
using ::glGenBuffers;
using ::glGenTextures;
using ::glGetError;
using ::glGetIntegerv;
using ::glTexParameteri;
using ::glViewport;
using ::glActiveTexture;

const GLubyte* GL_APIENTRY glGetString(GLenum name)
{
    if (name == GL_VERSION) return table_version;
    if (name == GL_EXTENSIONS) return table_extensions;
    return ::glGetString(name);
}

// EXT_framebuffer_object's calls are WebGL 1's framebuffer calls, the same
// arguments and the same enumerants.
constexpr auto* glGenFramebuffersEXT = &::glGenFramebuffers;
constexpr auto* glDeleteFramebuffersEXT = &::glDeleteFramebuffers;
constexpr auto* glBindFramebufferEXT = &::glBindFramebuffer;
constexpr auto* glFramebufferTexture2DEXT = &::glFramebufferTexture2D;
constexpr auto* glCheckFramebufferStatusEXT = &::glCheckFramebufferStatus;

// The program always textures: GL_TEXTURE_2D, enabled once at start-up and
// never disabled, is no WebGL capability.
void GL_APIENTRY glEnable(GLenum cap)
{
    if (cap != GL_TEXTURE_2D) ::glEnable(cap);
}

// WebGL takes no sized internal format: the internal format is the format's.
// Both formats, with unsigned bytes, are ones a WebGL framebuffer can draw into.
void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                              GLint border, GLenum format, GLenum type, const void* pixels)
{
    if (internal_format == static_cast<GLint>(GL_RGBA8)) internal_format = GL_RGBA;
    if (internal_format == static_cast<GLint>(GL_RGB8)) internal_format = GL_RGB;
    ::glTexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
}

// The one matrix there is: the game sets the modelview matrix alone.
void GL_APIENTRY glMatrixMode(GLenum mode)
{
    CHECK(mode == GL_MODELVIEW);
}

// WebGL takes a matrix column by column only.
void GL_APIENTRY glLoadTransposeMatrixf(const GLfloat* rows)
{
    GLfloat columns[16];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) columns[column * 4 + row] = rows[row * 4 + column];
    glUniformMatrix4fv(modelview_location, 1, GL_FALSE, columns);
}

void GL_APIENTRY glEnableClientState(GLenum array)
{
    glEnableVertexAttribArray(attribute_of(array));
}

void GL_APIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    glVertexAttribPointer(position_attribute, size, type, GL_FALSE, stride, pointer);
}

void GL_APIENTRY glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    glVertexAttribPointer(texture_coordinate_attribute, size, type, GL_FALSE, stride, pointer);
}

// Fixed function reads colour bytes as 0 to 1.
void GL_APIENTRY glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    glVertexAttribPointer(colour_attribute, size, type, GL_TRUE, stride, pointer);
}

} // namespace webgl

} // namespace

// Nothing is looked up by name: every entry is this file's (a wasm function
// pointer is a small table index, which the desktop's lookup would take for
// a failure). With the program refused, nothing is loaded.
GlLoadResult load_gl_functions()
{
    if (!use_sprite_program()) return {};
#define GL_WEBGL_ENTRY(name, ret, params) gl.name = webgl::name;
    GL_FUNCTION_LIST(GL_WEBGL_ENTRY)
    GL_FRAMEBUFFER_FUNCTION_LIST(GL_WEBGL_ENTRY)
#undef GL_WEBGL_ENTRY
    return {.found_get_string = true, .missing = 0};
}

// The OpenGL 1.5 entry-point table: types, constants, the table, GL name handles, the version test.
#pragma once

// Errors: a GL error is a broken invariant of the game's own and stops it
// (CHECK_GL_NO_ERROR); the one question answered with a value is whether the
// context will do (gl_version_supported).

#include <cstddef>

#include "base/check.h"

// Nothing links GL directly: every call goes through the table `gl`, filled
// by name once the context is current (gl_loader), so tests can install a
// recording fake.

// GL_APIENTRY, the calling convention of the system's GL: the header of
// gl/windows/ or gl/posix/, whichever the build puts on the include path.
#include "gl_calling_convention.h"

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLbitfield = unsigned int;
using GLubyte = unsigned char;
using GLsizeiptr = std::ptrdiff_t;

constexpr GLenum GL_NO_ERROR = 0;
constexpr GLenum GL_ONE = 1;
constexpr GLenum GL_TRIANGLES = 0x0004;
constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr GLenum GL_BLEND = 0x0BE2;
constexpr GLenum GL_MAX_TEXTURE_SIZE = 0x0D33;
constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
constexpr GLenum GL_UNSIGNED_SHORT = 0x1403;
constexpr GLenum GL_FLOAT = 0x1406;
constexpr GLenum GL_MODELVIEW = 0x1700;
constexpr GLenum GL_RGB = 0x1907;
constexpr GLenum GL_RGBA = 0x1908;
constexpr GLenum GL_VERSION = 0x1F02;
constexpr GLenum GL_EXTENSIONS = 0x1F03;
constexpr GLenum GL_NEAREST = 0x2600;
constexpr GLenum GL_LINEAR = 0x2601;
constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x4000;
constexpr GLenum GL_RGB8 = 0x8051;
constexpr GLenum GL_RGBA8 = 0x8058;
constexpr GLenum GL_VERTEX_ARRAY = 0x8074;
constexpr GLenum GL_COLOR_ARRAY = 0x8076;
constexpr GLenum GL_TEXTURE_COORD_ARRAY = 0x8078;
constexpr GLenum GL_CLAMP_TO_EDGE = 0x812F;
constexpr GLenum GL_TEXTURE0 = 0x84C0;
constexpr GLenum GL_ARRAY_BUFFER = 0x8892;
constexpr GLenum GL_ELEMENT_ARRAY_BUFFER = 0x8893;
constexpr GLenum GL_STREAM_DRAW = 0x88E0;
constexpr GLenum GL_FRAMEBUFFER_COMPLETE_EXT = 0x8CD5;
constexpr GLenum GL_COLOR_ATTACHMENT0_EXT = 0x8CE0;
constexpr GLenum GL_FRAMEBUFFER_EXT = 0x8D40;

// X(name, return type, parameter list) in lookup order: glGetString first,
// on its own, then the other 25; glGetIntegerv, asked only for the largest
// texture side, then glCopyTexSubImage2D, which only the picture scaled to
// the window's size needs (render/present.h), are the last.
#define GL_FUNCTION_LIST(X)                                                                        \
    X(glGetString, const GLubyte*, (GLenum name))                                                  \
    GL_FUNCTION_LIST_AFTER_GET_STRING(X)

#define GL_FUNCTION_LIST_AFTER_GET_STRING(X)                                                       \
    X(glTexParameteri, void, (GLenum target, GLenum pname, GLint param))                           \
    X(glTexImage2D, void,                                                                          \
      (GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,           \
       GLint border, GLenum format, GLenum type, const void* pixels))                              \
    X(glClear, void, (GLbitfield mask))                                                            \
    X(glClearColor, void, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                            \
    X(glEnable, void, (GLenum cap))                                                                \
    X(glBlendFunc, void, (GLenum sfactor, GLenum dfactor))                                         \
    X(glGetError, GLenum, ())                                                                      \
    X(glViewport, void, (GLint x, GLint y, GLsizei width, GLsizei height))                         \
    X(glMatrixMode, void, (GLenum mode))                                                           \
    X(glDrawElements, void, (GLenum mode, GLsizei count, GLenum type, const void* indices))        \
    X(glBindTexture, void, (GLenum target, GLuint texture))                                        \
    X(glDeleteTextures, void, (GLsizei n, const GLuint* textures))                                 \
    X(glGenTextures, void, (GLsizei n, GLuint * textures))                                         \
    X(glColorPointer, void, (GLint size, GLenum type, GLsizei stride, const void* pointer))        \
    X(glEnableClientState, void, (GLenum array))                                                   \
    X(glTexCoordPointer, void, (GLint size, GLenum type, GLsizei stride, const void* pointer))     \
    X(glVertexPointer, void, (GLint size, GLenum type, GLsizei stride, const void* pointer))       \
    X(glActiveTexture, void, (GLenum texture))                                                     \
    X(glLoadTransposeMatrixf, void, (const GLfloat* m))                                            \
    X(glBindBuffer, void, (GLenum target, GLuint buffer))                                          \
    X(glDeleteBuffers, void, (GLsizei n, const GLuint* buffers))                                   \
    X(glGenBuffers, void, (GLsizei n, GLuint * buffers))                                           \
    X(glBufferData, void, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))        \
    X(glGetIntegerv, void, (GLenum pname, GLint * params))                                         \
    X(glCopyTexSubImage2D, void,                                                                   \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,  \
       GLsizei height))

// EXT_framebuffer_object's calls, looked up after the others: the scaled
// picture is drawn off the screen with them where the context has the
// extension (gl_has_framebuffer_objects), and nothing needs them otherwise.
#define GL_FRAMEBUFFER_FUNCTION_LIST(X)                                                            \
    X(glGenFramebuffersEXT, void, (GLsizei n, GLuint * framebuffers))                              \
    X(glDeleteFramebuffersEXT, void, (GLsizei n, const GLuint* framebuffers))                      \
    X(glBindFramebufferEXT, void, (GLenum target, GLuint framebuffer))                             \
    X(glFramebufferTexture2DEXT, void,                                                             \
      (GLenum target, GLenum attachment, GLenum texture_target, GLuint texture, GLint level))      \
    X(glCheckFramebufferStatusEXT, GLenum, (GLenum target))

struct GlFunctions {
#define GL_DECLARE_ENTRY(name, ret, params) ret(GL_APIENTRY* name) params = nullptr;
    GL_FUNCTION_LIST(GL_DECLARE_ENTRY)
    GL_FRAMEBUFFER_FUNCTION_LIST(GL_DECLARE_ENTRY)
#undef GL_DECLARE_ENTRY
};

// The process-wide entry-point table. Written only by load_gl_functions
// (and by test fakes), read everywhere else.
extern GlFunctions gl;

// A GL error at this point is a broken invariant of the game's own.
#define CHECK_GL_NO_ERROR() CHECK_TEXT(gl.glGetError() == GL_NO_ERROR, "glGetError() == GL_NO_ERROR")

// True when the current context is OpenGL 1.5 or later.
bool gl_version_supported();
// True when the context names EXT_framebuffer_object among its extensions
// and the table holds every one of its calls.
bool gl_has_framebuffer_objects();
// Whether the space-separated list of extension names holds this one.
bool names_extension(const char* extensions, const char* name);

// Owns one GL name (0: none) and deletes it with `release` when destroyed or
// assigned over. Move-only: a move leaves the source owning nothing.
template <void (*release)(GLuint)>
struct GlNameHandle {
    GLuint name = 0;

    GlNameHandle() = default;
    explicit GlNameHandle(GLuint n) : name(n) {}
    GlNameHandle(GlNameHandle&& other) noexcept : name(other.name) { other.name = 0; }
    GlNameHandle& operator=(GlNameHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            name = other.name;
            other.name = 0;
        }
        return *this;
    }
    GlNameHandle(const GlNameHandle&) = delete;
    GlNameHandle& operator=(const GlNameHandle&) = delete;
    ~GlNameHandle() { reset(); }

    void reset()
    {
        if (name != 0) release(name);
        name = 0;
    }
};

// The version last read from the context (0.0 until read, or unreadable).
struct GlVersion {
    int major = 0;
    int minor = 0;
};
extern GlVersion gl_version;

// Reads "major.minor..." the way the version test does; exposed for tests.
GlVersion parse_gl_version(const char* text);

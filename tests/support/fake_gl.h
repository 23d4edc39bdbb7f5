// The recording GL table the headless tests draw through.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gl/gl_functions.h"
#include "render/texture.h"

// A recording stand-in for the GL entry-point table. While installed, every
// call through `gl` lands here: it is recorded with its arguments, the bytes
// of every upload are kept, and GL names are tracked from creation to
// deletion, so a test can see what was drawn and what was left alive.
struct FakeGl {
    struct Call {
        std::string name;
        std::vector<std::int64_t> args;  // integers, enums, names, pointer values
        std::vector<float> floats;       // float arguments, matrices
        bool operator==(const Call&) const = default;
    };
    struct BufferUpload {
        GLenum target;
        GLuint buffer;  // the buffer bound to the target at the time
        GLenum usage;
        std::vector<unsigned char> bytes;
    };
    struct TextureUpload {
        GLuint texture;
        GLint internal_format;
        GLsizei width, height;
        GLenum format, type;
        std::vector<unsigned char> pixels;
    };

    std::vector<Call> calls;
    std::vector<BufferUpload> buffer_uploads;
    // The storage of the buffer uploads cleared from the record, which the
    // next ones reuse: a soak of frames allocates no upload anew.
    std::vector<std::vector<unsigned char>> spare_upload_bytes;
    std::vector<TextureUpload> texture_uploads;
    std::set<GLuint> live_textures;
    std::set<GLuint> live_buffers;
    std::set<GLuint> live_framebuffers;
    GLuint bound_framebuffer = 0;
    std::map<GLenum, GLuint> bound_buffers;  // by target
    GLuint bound_texture = 0;
    std::map<GLuint, std::vector<unsigned char>> buffer_contents;  // by buffer name
    int bad_deletes = 0;  // deletions of names that are not alive
    GLuint next_name = 1;

    std::string version = "1.5.0 FakeGL";
    bool version_is_null = false;
    std::vector<GLenum> pending_errors;  // returned by glGetError, first first
    GLint max_texture_size = 16384;      // what glGetIntegerv gives for GL_MAX_TEXTURE_SIZE
    std::string extensions;              // what glGetString gives for GL_EXTENSIONS
    GLenum framebuffer_status = GL_FRAMEBUFFER_COMPLETE_EXT;  // what glCheckFramebufferStatusEXT gives

    // Fills `gl` with this fake's entry points. While no fake exists they do
    // nothing, so GL objects may be made before a fake or outlive it.
    FakeGl();
    ~FakeGl();
    FakeGl(const FakeGl&) = delete;
    FakeGl& operator=(const FakeGl&) = delete;

    std::size_t count(std::string_view name) const;
    std::vector<const Call*> calls_named(std::string_view name) const;
    // Index in `calls` of the first call with this name at or after `from`, or -1.
    long find(std::string_view name, std::size_t from = 0) const;
    void clear_record();

    static FakeGl* current;
};

// "name(arg, arg, ...)", so a failed comparison of calls reads as GL.
std::ostream& operator<<(std::ostream& out, const FakeGl::Call& call);

// A texture whose name the installed fake made, with a size and no pixels.
Texture fake_texture(std::int32_t width, std::int32_t height);

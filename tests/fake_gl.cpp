/*
 * Stands in for an OpenGL driver in tests: the constructor points entries of the global function
 * table gl at local functions, which note their arguments in a FakeGl object and draw nothing. GL
 * entry points carry no object argument, so these functions reach the object through a static
 * pointer and may be called only while it lives. Calls go into one log in the order they arrive;
 * uploads also keep copies of their bytes, and generated names count as live until deleted. Tests
 * then search the log by function name.
 */
#include "fake_gl.h"

#include <cstring>
#include <utility>

// Holds one object at a time: a second FakeGl would take the pointer over, and destroying either
// would clear it for both.
FakeGl* FakeGl::current = nullptr;

namespace {

// Dereferences without a check, so a fake function whose address was kept must not be called once
// the FakeGl is gone.
FakeGl& fake()
{
    return *FakeGl::current;
}

template <class... Args>
void record(const char* name, Args... args)
{
    // Widening to 64 bits lets enums, sizes and signed values share one list: a GLint of -1 stays
    // -1. Fractions would be cut off here, so calls with float arguments fill the third member
    // themselves.
    fake().calls.push_back({name, {static_cast<std::int64_t>(args)...}, {}});
}

std::int64_t pointer_value(const void* p)
{
    // With a buffer bound, GL takes pointer arguments as byte offsets, so the number logged can be
    // compared with an offset directly.
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p));
}

void gen_names(GLsizei n, GLuint* names, std::set<GLuint>& live)
{
    for (GLsizei i = 0; i < n; ++i) {
        // Textures and buffers draw from the same counter, so a texture's name passed to
        // glDeleteBuffers by mistake is not found among the live buffers. With the counter at 5,
        // asking for three gives 5, 6 and 7.
        names[i] = fake().next_name++;
        live.insert(names[i]);
    }
}

void delete_names(GLsizei n, const GLuint* names, std::set<GLuint>& live)
{
    for (GLsizei i = 0; i < n; ++i) {
        // GL ignores name 0 when deleting, so it is no bad delete.
        if (names[i] == 0) continue;
        // Nothing erased means the name was not generated for this set or is already deleted.
        // Deleting {7, 7} with 7 live counts one bad delete.
        if (live.erase(names[i]) == 0) ++fake().bad_deletes;
    }
}

const GLubyte* GL_APIENTRY fake_get_string(GLenum name)
{
    record("glGetString", name);
    if (name != GL_VERSION || fake().version_is_null) return nullptr;
    return reinterpret_cast<const GLubyte*>(fake().version.c_str());
}

void GL_APIENTRY fake_tex_parameteri(GLenum target, GLenum pname, GLint param)
{
    record("glTexParameteri", target, pname, param);
}

void GL_APIENTRY fake_tex_image_2d(GLenum target, GLint level, GLint internal_format, GLsizei width,
                                   GLsizei height, GLint border, GLenum format, GLenum type,
                                   const void* pixels)
{
    record("glTexImage2D", target, level, internal_format, width, height, border, format, type);
    std::vector<unsigned char> bytes;
    // GL allows null pixels, which reserve storage without filling it; such an upload is logged
    // with no bytes.
    if (pixels != nullptr && width > 0 && height > 0) {
        auto p = static_cast<const unsigned char*>(pixels);
        // Copies four bytes per pixel whatever format and type say, so the source must be packed
        // that way: 16x16 takes 1024 bytes. The casts come first so that the product is not
        // computed in int.
        bytes.assign(p, p + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    }
    fake().texture_uploads.push_back(
        {fake().bound_texture, internal_format, width, height, format, type, std::move(bytes)});
}

void GL_APIENTRY fake_clear(GLbitfield mask)
{
    record("glClear", mask);
}

void GL_APIENTRY fake_clear_color(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    fake().calls.push_back({"glClearColor", {}, {r, g, b, a}});
}

void GL_APIENTRY fake_enable(GLenum cap)
{
    record("glEnable", cap);
}

void GL_APIENTRY fake_blend_func(GLenum s, GLenum d)
{
    record("glBlendFunc", s, d);
}

GLenum GL_APIENTRY fake_get_error()
{
    record("glGetError");
    auto& pending = fake().pending_errors;
    // Hands out the errors a test queued, oldest first and one per call, then GL_NO_ERROR, so a
    // loop that drains the errors ends.
    if (pending.empty()) return GL_NO_ERROR;
    GLenum error = pending.front();
    pending.erase(pending.begin());
    return error;
}

void GL_APIENTRY fake_viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    record("glViewport", x, y, w, h);
}

void GL_APIENTRY fake_matrix_mode(GLenum mode)
{
    record("glMatrixMode", mode);
}

void GL_APIENTRY fake_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    record("glDrawElements", mode, count, type, pointer_value(indices));
}

void GL_APIENTRY fake_bind_texture(GLenum target, GLuint texture)
{
    record("glBindTexture", target, texture);
    // One binding is kept whatever the target or active unit; later uploads are filed under it.
    fake().bound_texture = texture;
}

void GL_APIENTRY fake_delete_textures(GLsizei n, const GLuint* names)
{
    record("glDeleteTextures", n, n > 0 ? names[0] : 0);
    delete_names(n, names, fake().live_textures);
}

void GL_APIENTRY fake_gen_textures(GLsizei n, GLuint* names)
{
    // The names must be generated before the call is logged, as the log entry shows the first of
    // them.
    gen_names(n, names, fake().live_textures);
    record("glGenTextures", n, n > 0 ? names[0] : 0);
}

void GL_APIENTRY fake_color_pointer(GLint size, GLenum type, GLsizei stride, const void* p)
{
    record("glColorPointer", size, type, stride, pointer_value(p));
}

void GL_APIENTRY fake_enable_client_state(GLenum array)
{
    record("glEnableClientState", array);
}

void GL_APIENTRY fake_tex_coord_pointer(GLint size, GLenum type, GLsizei stride, const void* p)
{
    record("glTexCoordPointer", size, type, stride, pointer_value(p));
}

void GL_APIENTRY fake_vertex_pointer(GLint size, GLenum type, GLsizei stride, const void* p)
{
    record("glVertexPointer", size, type, stride, pointer_value(p));
}

void GL_APIENTRY fake_active_texture(GLenum texture)
{
    record("glActiveTexture", texture);
}

void GL_APIENTRY fake_load_transpose_matrixf(const GLfloat* m)
{
    // Copies the 16 floats, since the caller's matrix may be gone when the test looks.
    fake().calls.push_back({"glLoadTransposeMatrixf", {}, std::vector<float>(m, m + 16)});
}

void GL_APIENTRY fake_bind_buffer(GLenum target, GLuint buffer)
{
    record("glBindBuffer", target, buffer);
    fake().bound_buffers[target] = buffer;
}

void GL_APIENTRY fake_delete_buffers(GLsizei n, const GLuint* names)
{
    record("glDeleteBuffers", n, n > 0 ? names[0] : 0);
    delete_names(n, names, fake().live_buffers);
}

void GL_APIENTRY fake_gen_buffers(GLsizei n, GLuint* names)
{
    gen_names(n, names, fake().live_buffers);
    record("glGenBuffers", n, n > 0 ? names[0] : 0);
}

void GL_APIENTRY fake_buffer_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    record("glBufferData", target, size, usage);
    std::vector<unsigned char> bytes;
    if (data != nullptr && size > 0) {
        auto p = static_cast<const unsigned char*>(data);
        bytes.assign(p, p + size);
    }
    // A target that was never bound gives buffer 0, so an upload without a binding is filed under
    // 0.
    GLuint buffer = fake().bound_buffers[target];
    // Copied here because the next line moves the bytes away. This map keeps a buffer's latest
    // contents, the upload list its history.
    fake().buffer_contents[buffer] = bytes;
    fake().buffer_uploads.push_back({target, buffer, usage, std::move(bytes)});
}

} // namespace

FakeGl::FakeGl()
{
    current = this;
    gl.glGetString = fake_get_string;
    gl.glTexParameteri = fake_tex_parameteri;
    gl.glTexImage2D = fake_tex_image_2d;
    gl.glClear = fake_clear;
    gl.glClearColor = fake_clear_color;
    gl.glEnable = fake_enable;
    gl.glBlendFunc = fake_blend_func;
    gl.glGetError = fake_get_error;
    gl.glViewport = fake_viewport;
    gl.glMatrixMode = fake_matrix_mode;
    gl.glDrawElements = fake_draw_elements;
    gl.glBindTexture = fake_bind_texture;
    gl.glDeleteTextures = fake_delete_textures;
    gl.glGenTextures = fake_gen_textures;
    gl.glColorPointer = fake_color_pointer;
    gl.glEnableClientState = fake_enable_client_state;
    gl.glTexCoordPointer = fake_tex_coord_pointer;
    gl.glVertexPointer = fake_vertex_pointer;
    gl.glActiveTexture = fake_active_texture;
    gl.glLoadTransposeMatrixf = fake_load_transpose_matrixf;
    gl.glBindBuffer = fake_bind_buffer;
    gl.glDeleteBuffers = fake_delete_buffers;
    gl.glGenBuffers = fake_gen_buffers;
    gl.glBufferData = fake_buffer_data;
}

FakeGl::~FakeGl()
{
    // Empties the whole table and does not bring back what it held before the constructor ran.
    gl = GlFunctions{};
    current = nullptr;
}

std::size_t FakeGl::count(std::string_view name) const
{
    std::size_t n = 0;
    for (const Call& call : calls) n += call.name == name;
    return n;
}

std::vector<const FakeGl::Call*> FakeGl::calls_named(std::string_view name) const
{
    // The pointers lead into the log itself, so use them before more GL calls are logged or the
    // log is cleared.
    std::vector<const Call*> found;
    for (const Call& call : calls)
        if (call.name == name) found.push_back(&call);
    return found;
}

// Returns an index, so tests can compare the order of two calls; passing a result plus one as from
// finds the next match. -1 means none, also when from is past the end.
long FakeGl::find(std::string_view name, std::size_t from) const
{
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].name == name) return static_cast<long>(i);
    return -1;
}

void FakeGl::clear_record()
{
    // Only the logs go. Bindings, live names, buffer contents and queued errors stay, so a test
    // can set up first and then look at just the calls that follow.
    calls.clear();
    buffer_uploads.clear();
    texture_uploads.clear();
}

std::ostream& operator<<(std::ostream& out, const FakeGl::Call& call)
{
    out << call.name << '(';
    const char* separator = "";
    // The exchange yields the old separator and stores the comma, so only the first argument goes
    // without one, across both loops.
    for (std::int64_t arg : call.args) out << std::exchange(separator, ", ") << arg;
    for (float arg : call.floats) out << std::exchange(separator, ", ") << arg;
    return out << ')';
}

Texture fake_texture(std::int32_t width, std::int32_t height)
{
    Texture texture;
    // Needs a live FakeGl, or the table entry is empty. No pixels are uploaded; the name is live
    // until deleted through the table.
    gl.glGenTextures(1, &texture.handle.name);
    texture.width = width;
    texture.height = height;
    return texture;
}

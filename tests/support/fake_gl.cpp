// The recording GL table: every entry point made from the game's list, recording, names tracked.
#include "support/fake_gl.h"

#include <cstring>
#include <type_traits>
#include <utility>

// Every call through `gl` reaches a static function that stands for one GL entry point, which
// picks an `act` overload by its tag type and passes the arguments on. The overload writes to the
// one fake that `current` points to: the call goes into `calls`, uploads are copied, and names
// enter and leave the live sets. With `current` null the same functions return a zero value and
// touch nothing. A fake must therefore be constructed before the calls a test wants to see.
FakeGl* FakeGl::current = nullptr;

namespace {

// Doesn't check for null: FakeEntry::call has already done so before any `act` runs.
FakeGl& fake()
{
    return *FakeGl::current;
}

// Integers, enums and names as themselves, pointers by their value, floats apart.
template <class Arg>
void record_arg(FakeGl::Call& call, Arg arg)
{
    if constexpr (std::is_floating_point_v<Arg>)
        call.floats.push_back(arg);
    else if constexpr (std::is_pointer_v<Arg>)
        call.args.push_back(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(arg)));
    else
        call.args.push_back(static_cast<std::int64_t>(arg));
}

// The fold runs left to right, so integers keep their order and floats keep theirs, but not their
// order relative to each other: arguments (1, 0.5f, 2) give args {1, 2} and floats {0.5}.
template <class... Args>
void record(const char* name, Args... args)
{
    FakeGl::Call call{name, {}, {}};
    (record_arg(call, args), ...);
    fake().calls.push_back(std::move(call));
}

// A type per entry point, so that each can be given a behaviour of its own.
#define FAKE_GL_TAG(name, ret, params) \
    struct name##_call {               \
        static constexpr const char* text = #name; \
    };
GL_FUNCTION_LIST(FAKE_GL_TAG)
GL_FRAMEBUFFER_FUNCTION_LIST(FAKE_GL_TAG)
#undef FAKE_GL_TAG

// What an entry point does: record its call with its arguments. The calls
// below do more, or record less than every argument.
template <class Tag, class... Args>
void act(Tag, Args... args)
{
    record(Tag::text, args...);
}

// Textures, buffers and framebuffers draw on one counter that never goes back, so a name is not
// reused and belongs to one kind: two textures and then a buffer get 1, 2 and 3.
void gen_names(GLsizei n, GLuint* names, std::set<GLuint>& live)
{
    for (GLsizei i = 0; i < n; ++i) {
        names[i] = fake().next_name++;
        live.insert(names[i]);
    }
}

void delete_names(GLsizei n, const GLuint* names, std::set<GLuint>& live)
{
    for (GLsizei i = 0; i < n; ++i) {
        if (names[i] == 0) continue;
        // A name erased before, or one of another kind, is not in the set: deleting {3, 3} while 3
        // is alive counts one bad delete.
        if (live.erase(names[i]) == 0) ++fake().bad_deletes;
    }
}

const GLubyte* act(glGetString_call, GLenum name)
{
    record("glGetString", name);
    // The returned pointers lead into the fake's own strings, so they hold only until that string
    // is changed or the fake is gone.
    if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>(fake().extensions.c_str());
    if (name != GL_VERSION || fake().version_is_null) return nullptr;
    return reinterpret_cast<const GLubyte*>(fake().version.c_str());
}

GLenum act(glGetError_call)
{
    record("glGetError");
    // A reference, so that the erase below takes the error off the fake's own queue, one for each
    // call.
    auto& pending = fake().pending_errors;
    if (pending.empty()) return GL_NO_ERROR;
    GLenum error = pending.front();
    pending.erase(pending.begin());
    return error;
}

// Only the one value the game asks for; anything else reads as 0.
void act(glGetIntegerv_call, GLenum name, GLint* value)
{
    record("glGetIntegerv", name);
    *value = name == GL_MAX_TEXTURE_SIZE ? fake().max_texture_size : 0;
}

void act(glTexImage2D_call, GLenum target, GLint level, GLint internal_format, GLsizei width,
         GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels)
{
    record("glTexImage2D", target, level, internal_format, width, height, border, format, type);
    std::vector<unsigned char> bytes;
    if (pixels != nullptr && width > 0 && height > 0) {
        auto p = static_cast<const unsigned char*>(pixels);
        // Reads four bytes per pixel whatever `format` and `type` say, so 2 by 3 pixels need 24
        // bytes behind the pointer.
        bytes.assign(p, p + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    }
    fake().texture_uploads.push_back(
        {fake().bound_texture, internal_format, width, height, format, type, std::move(bytes)});
}

void act(glBindTexture_call, GLenum target, GLuint texture)
{
    record("glBindTexture", target, texture);
    fake().bound_texture = texture;
}

void act(glGenTextures_call, GLsizei n, GLuint* names)
{
    // Generated before recording, because names[0] has no value until then.
    gen_names(n, names, fake().live_textures);
    record("glGenTextures", n, n > 0 ? names[0] : 0);
}

void act(glDeleteTextures_call, GLsizei n, const GLuint* names)
{
    record("glDeleteTextures", n, n > 0 ? names[0] : 0);
    delete_names(n, names, fake().live_textures);
}

void act(glLoadTransposeMatrixf_call, const GLfloat* m)
{
    // Copies the 16 floats, since the pointer alone would not show what the matrix held at the
    // time of the call.
    fake().calls.push_back({"glLoadTransposeMatrixf", {}, std::vector<float>(m, m + 16)});
}

void act(glBindBuffer_call, GLenum target, GLuint buffer)
{
    record("glBindBuffer", target, buffer);
    fake().bound_buffers[target] = buffer;
}

void act(glGenBuffers_call, GLsizei n, GLuint* names)
{
    gen_names(n, names, fake().live_buffers);
    record("glGenBuffers", n, n > 0 ? names[0] : 0);
}

void act(glDeleteBuffers_call, GLsizei n, const GLuint* names)
{
    record("glDeleteBuffers", n, n > 0 ? names[0] : 0);
    delete_names(n, names, fake().live_buffers);
}

void act(glBufferData_call, GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    record("glBufferData", target, size, usage);
    std::vector<unsigned char> bytes;
    // Spare vectors come back empty but with their capacity, so `assign` allocates only if the
    // upload is larger than that.
    if (!fake().spare_upload_bytes.empty()) {
        bytes = std::move(fake().spare_upload_bytes.back());
        fake().spare_upload_bytes.pop_back();
    }
    if (data != nullptr && size > 0) {
        auto p = static_cast<const unsigned char*>(data);
        bytes.assign(p, p + size);
    }
    GLuint buffer = fake().bound_buffers[target];
    // This copy must come before the move in the next line, which leaves `bytes` without its
    // contents.
    fake().buffer_contents[buffer] = bytes;
    fake().buffer_uploads.push_back({target, buffer, usage, std::move(bytes)});
}

void act(glGenFramebuffersEXT_call, GLsizei n, GLuint* names)
{
    gen_names(n, names, fake().live_framebuffers);
    record("glGenFramebuffersEXT", n, n > 0 ? names[0] : 0);
}

void act(glDeleteFramebuffersEXT_call, GLsizei n, const GLuint* names)
{
    record("glDeleteFramebuffersEXT", n, n > 0 ? names[0] : 0);
    // Deleting the bound framebuffer returns the binding to 0, as GL does.
    for (GLsizei i = 0; i < n; ++i)
        if (names[i] == fake().bound_framebuffer) fake().bound_framebuffer = 0;
    delete_names(n, names, fake().live_framebuffers);
}

void act(glBindFramebufferEXT_call, GLenum target, GLuint framebuffer)
{
    record("glBindFramebufferEXT", target, framebuffer);
    fake().bound_framebuffer = framebuffer;
}

GLenum act(glCheckFramebufferStatusEXT_call, GLenum target)
{
    record("glCheckFramebufferStatusEXT", target);
    return fake().framebuffer_status;
}

// The entry point installed in the table. Once the fake is gone it does
// nothing, so GL objects that outlive it are harmless.
template <class Tag, class Entry>
struct FakeEntry;

template <class Tag, class Ret, class... Args>
struct FakeEntry<Tag, Ret(GL_APIENTRY*)(Args...)> {
    static Ret GL_APIENTRY call(Args... args)
    {
        // Ret() is null for a pointer, 0 for GLenum and valid for void; output parameters such as
        // generated names stay unwritten.
        if (FakeGl::current == nullptr) return Ret();
        // An overload above must take exactly the entry point's parameter types: if one needs a
        // conversion, the generic template matches better and only records.
        return act(Tag{}, args...);
    }
};

void install_entries()
{
#define FAKE_GL_INSTALL(name, ret, params) gl.name = FakeEntry<name##_call, decltype(gl.name)>::call;
    GL_FUNCTION_LIST(FAKE_GL_INSTALL)
    GL_FRAMEBUFFER_FUNCTION_LIST(FAKE_GL_INSTALL)
#undef FAKE_GL_INSTALL
}

// Installed from the start as well, so GL objects made before any fake
// exists, or released after it has gone, pass through harmlessly.
const bool installed_at_start = (install_entries(), true);

} // namespace

// Installs again because a test may have put other functions into `gl` since the start.
FakeGl::FakeGl()
{
    current = this;
    install_entries();
}

FakeGl::~FakeGl()
{
    current = nullptr;
}

std::size_t FakeGl::count(std::string_view name) const
{
    std::size_t n = 0;
    for (const Call& call : calls) n += call.name == name;
    return n;
}

// The pointers lead into `calls`, so a further recorded call or clear_record() may invalidate
// them.
std::vector<const FakeGl::Call*> FakeGl::calls_named(std::string_view name) const
{
    std::vector<const Call*> found;
    for (const Call& call : calls)
        if (call.name == name) found.push_back(&call);
    return found;
}

long FakeGl::find(std::string_view name, std::size_t from) const
{
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].name == name) return static_cast<long>(i);
    return -1;
}

// Forgets calls and uploads only; live names, bindings, buffer contents and the bad delete count
// carry on.
void FakeGl::clear_record()
{
    calls.clear();
    // Last first, so that the next frame's first upload takes the storage of this one's first.
    for (auto upload = buffer_uploads.rbegin(); upload != buffer_uploads.rend(); ++upload) {
        upload->bytes.clear();
        spare_upload_bytes.push_back(std::move(upload->bytes));
    }
    buffer_uploads.clear();
    texture_uploads.clear();
}

std::ostream& operator<<(std::ostream& out, const FakeGl::Call& call)
{
    out << call.name << '(';
    // `exchange` yields the old separator, empty the first time and ", " from then on, across both
    // loops.
    const char* separator = "";
    for (std::int64_t arg : call.args) out << std::exchange(separator, ", ") << arg;
    for (float arg : call.floats) out << std::exchange(separator, ", ") << arg;
    return out << ')';
}

Texture fake_texture(std::int32_t width, std::int32_t height)
{
    Texture texture;
    // Goes through the table, so the name counts among the fake's live textures.
    gl.glGenTextures(1, &texture.handle.name);
    texture.width = width;
    texture.height = height;
    return texture;
}

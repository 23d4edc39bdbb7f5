// The Windows build's GL lookups in a real WGL context: every entry point, and who answered it.
// The entry-point lookups of the Windows build against a real WGL context,
// opened the way the game opens its own. Besides checking every entry point,
// it reports which of the two lookups answered each name: drivers differ in
// what wglGetProcAddress gives for the GL 1.1 functions, so that is shown,
// not assumed.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gl/gl_functions.h"
#include "platform/gl_loader.h"
#include "platform/window.h"

namespace {

constexpr GLenum GL_VENDOR = 0x1F00;
constexpr GLenum GL_RENDERER = 0x1F01;

// Every entry point of the table; the framebuffer objects' are optional.
struct TableEntry {
    const char* name;
    GlProc entry;
    bool required;
};

std::vector<TableEntry> table_entries()
{
    return {
#define GL_TABLE_ENTRY(name, ret, params) {#name, reinterpret_cast<GlProc>(gl.name), true},
        GL_FUNCTION_LIST(GL_TABLE_ENTRY)
#undef GL_TABLE_ENTRY
#define GL_OPTIONAL_TABLE_ENTRY(name, ret, params) {#name, reinterpret_cast<GlProc>(gl.name), false},
        GL_FRAMEBUFFER_FUNCTION_LIST(GL_OPTIONAL_TABLE_ENTRY)
#undef GL_OPTIONAL_TABLE_ENTRY
    };
}

// The two platform lookups asked directly, apart from the code under test.
struct Answers {
    GlProc context;
    GlProc library;
};

Answers ask_both(const char* name)
{
    HMODULE opengl32 = GetModuleHandleA("OpenGL32.dll");
    return {reinterpret_cast<GlProc>(wglGetProcAddress(name)),
            opengl32 ? reinterpret_cast<GlProc>(GetProcAddress(opengl32, name)) : nullptr};
}

// Some drivers answer 1, 2, 3 or -1 instead of null for a name they lack.
bool is_entry_point(GlProc proc)
{
    auto value = reinterpret_cast<std::intptr_t>(proc);
    return value < 0 ? value != -1 : value > 3;
}

const char* text_of(GLenum name)
{
    const GLubyte* text = gl.glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "(none)";
}

// One small window with the game's context hints for the whole suite, its
// context current: opening one takes seconds under Wine.
class WglContext : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!window_init()) return;
        opened = window_open({.width = 64,
                              .height = 64,
                              .title = "gl_lookup_test",
                              .stencil_bits = 8,
                              .gl_major = 1,
                              .gl_minor = 5,
                              .refresh_rate = 60});
    }

    static void TearDownTestSuite()
    {
        window_close();
        window_terminate();
    }

    void SetUp() override { ASSERT_TRUE(opened) << "no window with a GL 1.5 context"; }

    static inline bool opened = false;
};

TEST_F(WglContext, EveryEntryPointComesFromTheFirstLookupThatAnswers)
{
    ASSERT_TRUE(load_gl_functions().complete());
    std::printf("GL_VERSION  %s\nGL_RENDERER %s\nGL_VENDOR   %s\n", text_of(GL_VERSION),
                text_of(GL_RENDERER), text_of(GL_VENDOR));
    std::printf("%-28s %s\n", "entry point", "answered by");
    for (const TableEntry& entry : table_entries()) {
        Answers answers = ask_both(entry.name);
        bool from_context = is_entry_point(answers.context);
        GlProc expected = from_context ? answers.context : answers.library;
        std::printf("%-28s %s\n", entry.name,
                    from_context ? "wglGetProcAddress"
                    : expected   ? "GetProcAddress(OpenGL32.dll)"
                                 : "neither");
        if (entry.required) {
            EXPECT_NE(entry.entry, nullptr) << entry.name;
        }
        EXPECT_EQ(entry.entry, expected) << entry.name;
    }
    EXPECT_TRUE(gl_version_supported()) << text_of(GL_VERSION);
}

TEST_F(WglContext, NameNeitherLookupKnowsIsNotFound)
{
    const char* name = "glShieldfallHasNoSuchFunction";
    Answers answers = ask_both(name);
    ASSERT_FALSE(is_entry_point(answers.context));
    ASSERT_EQ(answers.library, nullptr);
    EXPECT_EQ(get_gl_proc(name), nullptr);
}

} // namespace

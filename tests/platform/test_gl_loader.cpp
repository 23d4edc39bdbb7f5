// Tests of the GL table's lookups by name: the context's first, the library's for its non-answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gl/gl_functions.h"
#include "platform/gl_loader.h"
#include "support/gl_globals.h"

namespace {

using Names = std::vector<std::string>;

// A platform lookup for tests: answers by name (unknown names get null) and
// remembers every name it was asked for.
struct LookupDouble {
    // Kept as integers so that failure values such as 2 or -1 can be written as easily as
    // addresses.
    std::map<std::string, std::intptr_t> answers;
    Names asked;

    GlProc answer(const char* name)
    {
        // Noted before the search, so names without an answer are remembered too.
        asked.emplace_back(name);
        auto found = answers.find(name);
        return found == answers.end() ? nullptr : reinterpret_cast<GlProc>(found->second);
    }
};

// The lookup functions below receive only a name, so what they answer from has to be global. The
// fixture's constructor empties both doubles for each test.
LookupDouble context_double;
LookupDouble library_double;

GlProc ask_context(const char* name)
{
    return context_double.answer(name);
}

GlProc ask_library(const char* name)
{
    return library_double.answer(name);
}

// The 26 entry points the game needs, in the order they must be looked up.
const Names required_order = {
    "glGetString",       "glTexParameteri",     "glTexImage2D",      "glClear",
    "glClearColor",      "glEnable",            "glBlendFunc",       "glGetError",
    "glViewport",        "glMatrixMode",        "glDrawElements",    "glBindTexture",
    "glDeleteTextures",  "glGenTextures",       "glColorPointer",    "glEnableClientState",
    "glTexCoordPointer", "glVertexPointer",     "glActiveTexture",   "glLoadTransposeMatrixf",
    "glBindBuffer",      "glDeleteBuffers",     "glGenBuffers",      "glBufferData",
    "glGetIntegerv",     "glCopyTexSubImage2D",
};
// Then the framebuffer objects' five, which a context may lack.
const Names framebuffer_names = {
    "glGenFramebuffersEXT",      "glDeleteFramebuffersEXT",     "glBindFramebufferEXT",
    "glFramebufferTexture2DEXT", "glCheckFramebufferStatusEXT",
};
// Joins both lists into the 31 names of a full load. It must stay below them, as globals in one
// file are initialised in the order they are defined.
const Names lookup_order = [] {
    Names all = required_order;
    all.insert(all.end(), framebuffer_names.begin(), framebuffer_names.end());
    return all;
}();

// A distinct stand-in address per entry point; the table never calls them.
std::intptr_t address_of(const std::string& name)
{
    // The search has no end check: the name must be in lookup_order.
    std::intptr_t index = 0;
    while (lookup_order[static_cast<std::size_t>(index)] != name) ++index;
    // glClear has index 3 and gets 0x10000 + 48 = 0x10030. The spacing keeps addresses distinct,
    // and the base keeps them far from the small values that count as non-answers.
    return 0x10000 + 16 * index;
}

// A name listed in missing gets no entry at all, so the double answers null for it. An empty list
// gives answers for all 31.
std::map<std::string, std::intptr_t> answers_for_all_but(const Names& missing)
{
    std::map<std::string, std::intptr_t> answers;
    for (const std::string& name : lookup_order)
        if (std::find(missing.begin(), missing.end(), name) == missing.end())
            answers[name] = address_of(name);
    return answers;
}

// What the table holds now, by entry-point name.
std::map<std::string, std::intptr_t> table_contents()
{
    std::map<std::string, std::intptr_t> contents;
// Turns each entry of the header's lists into a map entry: the name as text is the key, the stored
// pointer as a number the value. An empty entry reads 0.
#define GL_READ_ENTRY(name, ret, params) contents[#name] = reinterpret_cast<std::intptr_t>(gl.name);
    GL_FUNCTION_LIST(GL_READ_ENTRY)
    GL_FRAMEBUFFER_FUNCTION_LIST(GL_READ_ENTRY)
#undef GL_READ_ENTRY
    return contents;
}

class GlFunctionsLookup : public testing::Test {
protected:
    // Members are built before the constructor's body runs, so this exists before the globals
    // below are overwritten.
    GlGlobalsRestore restore;

    GlFunctionsLookup()
    {
        // Starts from an empty table, so an entry that a load leaves alone reads 0 in the checks.
        gl = GlFunctions{};
        gl_lookups = {ask_context, ask_library};
        context_double = {};
        library_double = {};
    }
};

TEST_F(GlFunctionsLookup, ContextNonAnswersAskTheLibraryAndTakeItsAnswer)
{
    // wglGetProcAddress may return any of these values, not just null, when it has no function to
    // give.
    for (std::intptr_t non_answer : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(non_answer);
        // Replacing the whole double also clears the names asked in the round before.
        context_double = {{{"glClear", non_answer}}, {}};
        library_double = {{{"glClear", 0x5000}}, {}};
        EXPECT_EQ(get_gl_proc("glClear"), reinterpret_cast<GlProc>(0x5000));
        EXPECT_EQ(context_double.asked, Names{"glClear"});
        EXPECT_EQ(library_double.asked, Names{"glClear"});
    }
}

TEST_F(GlFunctionsLookup, ValidContextAnswerIsUsedWithoutAskingTheLibrary)
{
    // 4 and -2 border the non-answers.
    for (std::intptr_t valid : {4, -2, 0x7f001230}) {
        SCOPED_TRACE(valid);
        context_double = {{{"glClear", valid}}, {}};
        // The library could answer too, with a different address, so using it by mistake would
        // show in the result.
        library_double = {{{"glClear", 0x5000}}, {}};
        EXPECT_EQ(get_gl_proc("glClear"), reinterpret_cast<GlProc>(valid));
        EXPECT_TRUE(library_double.asked.empty());
    }
}

TEST_F(GlFunctionsLookup, LibraryFailureGivesNull)
{
    for (std::intptr_t non_answer : {0, 2, -1}) {
        SCOPED_TRACE(non_answer);
        context_double = {{{"glClear", non_answer}}, {}};
        // With no answer here either, the result must be null and not the context's 2 or -1, which
        // would look like a usable pointer to a caller that checks for null only.
        library_double = {};
        EXPECT_EQ(get_gl_proc("glClear"), nullptr);
    }
}

TEST_F(GlFunctionsLookup, MissingGetStringIsIncompleteAndLooksUpNothingElse)
{
    context_double.answers = answers_for_all_but({"glGetString"});
    library_double.answers = answers_for_all_but({"glGetString"});

    GlLoadResult result = load_gl_functions();
    EXPECT_FALSE(result.found_get_string);
    // The load stops at its first name, before any counting, so missing stays 0 and only
    // found_get_string tells of the failure.
    EXPECT_EQ(result.missing, 0);
    EXPECT_FALSE(result.complete());

    EXPECT_EQ(context_double.asked, Names{"glGetString"});
    EXPECT_EQ(library_double.asked, Names{"glGetString"});
    // Both doubles could have supplied the other 30 names, so zeros throughout show that the load
    // really stopped.
    for (const auto& [name, address] : table_contents()) EXPECT_EQ(address, 0) << name;
}

TEST_F(GlFunctionsLookup, TwoMissingAreCountedAndTheOtherTwentyNineAreSet)
{
    // Listed in lookup order, glClear before glBufferData, because the names asked of the library
    // are compared with this list as a sequence.
    const Names missing = {"glClear", "glBufferData"};
    context_double.answers = answers_for_all_but(missing);

    GlLoadResult result = load_gl_functions();
    EXPECT_TRUE(result.found_get_string);
    EXPECT_EQ(result.missing, 2);
    EXPECT_FALSE(result.complete());

    // A miss does not end the load: all 31 names are still asked for, and the library, which knows
    // none here, only for the two.
    EXPECT_EQ(context_double.asked, lookup_order);
    EXPECT_EQ(library_double.asked, missing);
    auto table = table_contents();
    // Catches an entry added to the header's lists but not to the names above. It must come before
    // the loop, where indexing the map would add any absent name with the value 0.
    EXPECT_EQ(table.size(), lookup_order.size());
    for (const std::string& name : lookup_order) {
        bool is_missing = std::find(missing.begin(), missing.end(), name) != missing.end();
        EXPECT_EQ(table[name], is_missing ? 0 : address_of(name)) << name;
    }
}

TEST_F(GlFunctionsLookup, CompleteTableLooksUpInTheDocumentedOrder)
{
    context_double.answers = answers_for_all_but({});

    GlLoadResult result = load_gl_functions();
    EXPECT_TRUE(result.found_get_string);
    EXPECT_EQ(result.missing, 0);
    EXPECT_TRUE(result.complete());

    EXPECT_EQ(context_double.asked, lookup_order);
    // The library double has no answers in this test, so a complete table can only have come from
    // the context.
    EXPECT_TRUE(library_double.asked.empty());
    for (const auto& [name, address] : table_contents()) EXPECT_EQ(address, address_of(name)) << name;
}

TEST_F(GlFunctionsLookup, EntriesTheContextCannotGiveComeFromTheLibrary)
{
    std::map<std::string, std::intptr_t> non_answers;
    // -1 for every name sends all 31 lookups on to the library, not just a few.
    for (const std::string& name : lookup_order) non_answers[name] = -1;
    context_double.answers = non_answers;
    library_double.answers = answers_for_all_but({});

    EXPECT_TRUE(load_gl_functions().complete());

    EXPECT_EQ(library_double.asked, lookup_order);
    for (const auto& [name, address] : table_contents()) EXPECT_EQ(address, address_of(name)) << name;
}

// A context without framebuffer objects is complete all the same: the
// five stay empty, after the library was asked for each.
TEST_F(GlFunctionsLookup, MissingFramebufferCallsLeaveTheTableComplete)
{
    context_double.answers = answers_for_all_but(framebuffer_names);

    GlLoadResult result = load_gl_functions();
    // The five optional names are not counted as missing, unlike the two required ones in the test
    // above that leaves entries out.
    EXPECT_EQ(result.missing, 0);
    EXPECT_TRUE(result.complete());

    EXPECT_EQ(context_double.asked, lookup_order);
    EXPECT_EQ(library_double.asked, framebuffer_names);
    auto table = table_contents();
    for (const std::string& name : framebuffer_names) EXPECT_EQ(table[name], 0) << name;
    // The failed optional lookups must not disturb the 26 entries set before them.
    for (const std::string& name : required_order) EXPECT_EQ(table[name], address_of(name)) << name;
}

} // namespace

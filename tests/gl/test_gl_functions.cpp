// Tests of the GL table's lookups, its load and the version test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gl/gl_functions.h"
#include "platform/gl_loader.h"
#include "support/fake_gl.h"

namespace {

using Names = std::vector<std::string>;

// A platform lookup for tests: answers by name (unknown names get null) and
// remembers every name it was asked for.
struct LookupDouble {
    std::map<std::string, std::intptr_t> answers;
    Names asked;

    GlProc answer(const char* name)
    {
        asked.emplace_back(name);
        auto found = answers.find(name);
        return found == answers.end() ? nullptr : reinterpret_cast<GlProc>(found->second);
    }
};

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

// The 25 entry points in the order they must be looked up.
const Names lookup_order = {
    "glGetString",       "glTexParameteri",     "glTexImage2D",      "glClear",
    "glClearColor",      "glEnable",            "glBlendFunc",       "glGetError",
    "glViewport",        "glMatrixMode",        "glDrawElements",    "glBindTexture",
    "glDeleteTextures",  "glGenTextures",       "glColorPointer",    "glEnableClientState",
    "glTexCoordPointer", "glVertexPointer",     "glActiveTexture",   "glLoadTransposeMatrixf",
    "glBindBuffer",      "glDeleteBuffers",     "glGenBuffers",      "glBufferData",
    "glGetIntegerv",
};

// A distinct stand-in address per entry point; the table never calls them.
std::intptr_t address_of(const std::string& name)
{
    std::intptr_t index = 0;
    while (lookup_order[static_cast<std::size_t>(index)] != name) ++index;
    return 0x10000 + 16 * index;
}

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
#define GL_READ_ENTRY(name, ret, params) contents[#name] = reinterpret_cast<std::intptr_t>(gl.name);
    GL_FUNCTION_LIST(GL_READ_ENTRY)
#undef GL_READ_ENTRY
    return contents;
}

// The process-wide table, lookups and kept version are put back as they
// were when a test ends, whatever it installed.
struct GlGlobalsRestore {
    GlFunctions table = gl;
    GlLookups lookups = gl_lookups;
    GlVersion version = gl_version;

    ~GlGlobalsRestore()
    {
        gl = table;
        gl_lookups = lookups;
        gl_version = version;
    }
};

class GlFunctionsLookup : public testing::Test {
protected:
    GlGlobalsRestore restore;

    GlFunctionsLookup()
    {
        gl = GlFunctions{};
        gl_lookups = {ask_context, ask_library};
        context_double = {};
        library_double = {};
    }
};

TEST_F(GlFunctionsLookup, ContextNonAnswersAskTheLibraryAndTakeItsAnswer)
{
    for (std::intptr_t non_answer : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(non_answer);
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
    EXPECT_EQ(result.missing, 0);
    EXPECT_FALSE(result.complete());

    EXPECT_EQ(context_double.asked, Names{"glGetString"});
    EXPECT_EQ(library_double.asked, Names{"glGetString"});
    for (const auto& [name, address] : table_contents()) EXPECT_EQ(address, 0) << name;
}

TEST_F(GlFunctionsLookup, TwoMissingAreCountedAndTheOtherTwentyTwoAreSet)
{
    const Names missing = {"glClear", "glBufferData"};
    context_double.answers = answers_for_all_but(missing);

    GlLoadResult result = load_gl_functions();
    EXPECT_TRUE(result.found_get_string);
    EXPECT_EQ(result.missing, 2);
    EXPECT_FALSE(result.complete());

    EXPECT_EQ(context_double.asked, lookup_order);
    EXPECT_EQ(library_double.asked, missing);
    auto table = table_contents();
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
    EXPECT_TRUE(library_double.asked.empty());
    for (const auto& [name, address] : table_contents()) EXPECT_EQ(address, address_of(name)) << name;
}

TEST_F(GlFunctionsLookup, EntriesTheContextCannotGiveComeFromTheLibrary)
{
    std::map<std::string, std::intptr_t> non_answers;
    for (const std::string& name : lookup_order) non_answers[name] = -1;
    context_double.answers = non_answers;
    library_double.answers = answers_for_all_but({});

    EXPECT_TRUE(load_gl_functions().complete());

    EXPECT_EQ(library_double.asked, lookup_order);
    for (const auto& [name, address] : table_contents()) EXPECT_EQ(address, address_of(name)) << name;
}

class GlFunctionsVersion : public testing::Test {
protected:
    GlGlobalsRestore restore;
    FakeGl fake;

    GlFunctionsVersion() { gl_version = {}; }
};

struct VersionCase {
    const char* text;
    int major;
    int minor;
    bool supported;
};

// Each component is read like atoi (blanks, a sign, digits) from at most
// its first nine characters; the minor one ends at the first blank.
const VersionCase version_cases[] = {
    {"1.5.0", 1, 5, true},
    {"1.5 Vendor", 1, 5, true},
    {"1.4.0", 1, 4, false},
    {"0.9", 0, 9, false},
    {"2.1 Mesa 22.3.6", 2, 1, true},
    {"4.6.0 NVIDIA 535.54.03", 4, 6, true},
    {"1.10", 1, 10, true},
    {"15", 0, 0, false},
    {"", 0, 0, false},
    {"no version", 0, 0, false},
    {".5", 0, 5, false},
    {"1.", 1, 0, false},
    {"  1.5", 1, 5, true},
    {"\t\n2.0", 2, 0, true},
    {"1. 5", 1, 0, false},
    {"-1.5", -1, 5, false},
    {"+1.5", 1, 5, true},
    {"1.-5", 1, -5, false},
    {"1.+7", 1, 7, true},
    {"2.-1", 2, -1, true},
    {"+-1.5", 0, 5, false},
    {"000000001.5", 1, 5, true},          // nine characters: read whole
    {"0000000001.5", 0, 5, false},        // ten: the first nine are zeros
    {"1234567890.0", 123456789, 0, true},
    {"         1.5", 0, 5, false},        // nine blanks, then the digit is cut off
    {"-99999999999999999999.5", -99999999, 5, false},
    {"1.000000005", 1, 5, true},
    {"1.0000000005", 1, 0, false},
    {"1.1234567890 Vendor", 1, 123456789, true},
    {"1.99999999999999999999999999999999", 1, 999999999, true},
};

TEST_F(GlFunctionsVersion, TableOfVersionStrings)
{
    for (const VersionCase& c : version_cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        GlVersion parsed = parse_gl_version(c.text);
        EXPECT_EQ(parsed.major, c.major);
        EXPECT_EQ(parsed.minor, c.minor);

        gl_version = {};
        fake.version = c.text;
        EXPECT_EQ(gl_version_supported(), c.supported);
        EXPECT_EQ(gl_version.major, c.major);
        EXPECT_EQ(gl_version.minor, c.minor);
    }
}

TEST_F(GlFunctionsVersion, LongVersionStringIsReadWithinItsComponents)
{
    std::string text = "1." + std::string(5000, '7') + " " + std::string(5000, '8');
    GlVersion parsed = parse_gl_version(text.c_str());
    EXPECT_EQ(parsed.major, 1);
    EXPECT_EQ(parsed.minor, 777777777);
}

TEST_F(GlFunctionsVersion, NullVersionStringIsUnsupported)
{
    GlVersion parsed = parse_gl_version(nullptr);
    EXPECT_EQ(parsed.major, 0);
    EXPECT_EQ(parsed.minor, 0);

    fake.version_is_null = true;
    EXPECT_FALSE(gl_version_supported());
    EXPECT_EQ(gl_version.major, 0);
    EXPECT_EQ(gl_version.minor, 0);
}

TEST_F(GlFunctionsVersion, AsksForTheVersionString)
{
    gl_version_supported();
    ASSERT_EQ(fake.count("glGetString"), 1u);
    EXPECT_EQ(fake.calls_named("glGetString")[0]->args, std::vector<std::int64_t>{GL_VERSION});
}

TEST_F(GlFunctionsVersion, IsReadAgainWhileTheKeptMajorIsZero)
{
    fake.version = "0.9";
    EXPECT_FALSE(gl_version_supported());
    fake.version = "no dot";
    EXPECT_FALSE(gl_version_supported());
    EXPECT_EQ(gl_version.minor, 0);  // the reading starts from 0.0 again
    fake.version_is_null = true;
    EXPECT_FALSE(gl_version_supported());
    fake.version_is_null = false;
    fake.version = "1.5";
    EXPECT_TRUE(gl_version_supported());
    EXPECT_EQ(fake.count("glGetString"), 4u);
}

TEST_F(GlFunctionsVersion, IsNotReadAgainOnceAMajorWasRead)
{
    for (const char* first : {"1.4", "2.1 Mesa", "-1.5"}) {
        SCOPED_TRACE(first);
        gl_version = {};
        fake.clear_record();
        fake.version = first;
        bool supported = gl_version_supported();
        fake.version = supported ? "1.0" : "4.6";
        EXPECT_EQ(gl_version_supported(), supported);
        EXPECT_EQ(gl_version_supported(), supported);
        EXPECT_EQ(fake.count("glGetString"), 1u);
    }
}

} // namespace

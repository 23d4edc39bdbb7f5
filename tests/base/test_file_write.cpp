// Tests of the files the program makes: exclusive creation, whole writes, no-replace renames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_write.h"
#include "support/file_entries.h"
#include "support/temp_folder.h"

namespace {

using files::contents;
using files::entry;
using files::listing;
using files::Planted;
using files::things_at_a_name;
using files::write;

class MadeFiles : public testing::Test {
protected:
    TempFolder folder{"shieldfall-files-"};

    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    std::string path(const char* name) const { return (folder.path / name).string(); }
};

} // namespace

TEST_F(MadeFiles, ANewFileIsMadeOnlyWhereNothingIs)
{
    for (const Planted& planted : things_at_a_name()) {
        SCOPED_TRACE(planted.kind);
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directory(folder.path);
        planted.make(path("taken"));
        const std::vector<std::string> before = listing(folder.path);
        EXPECT_TRUE(name_is_taken(path("taken")));
        OwnedFile file;
        std::error_code ec = create_new_file(path("taken"), file);
        EXPECT_EQ(ec, std::errc::file_exists) << ec.message();
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(listing(folder.path), before);
    }
    EXPECT_FALSE(name_is_taken(path("new")));
    OwnedFile file;
    ASSERT_FALSE(create_new_file(path("new"), file));
    EXPECT_TRUE(name_is_taken(path("new")));
    const std::vector<std::uint8_t> bytes = {'a', 0, 'b'};
    EXPECT_FALSE(append_to_file(file, bytes));
    EXPECT_FALSE(append_to_file(file, bytes));
    EXPECT_FALSE(sync_file(file));
    EXPECT_FALSE(close_file(file));
    EXPECT_EQ(contents(path("new")), std::string("a\0ba\0b", 6));
    EXPECT_EQ(create_new_file(path("missing/new"), file), std::errc::no_such_file_or_directory);
}

TEST_F(MadeFiles, ARenameReplacesNothingThatIsThere)
{
    for (const Planted& planted : things_at_a_name()) {
        SCOPED_TRACE(planted.kind);
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directory(folder.path);
        write(path("ours"), "our data");
        planted.make(path("taken"));
        const std::vector<std::string> before = listing(folder.path);
        std::error_code ec = rename_without_replacing(path("ours"), path("taken"));
        EXPECT_TRUE(ec) << "renamed over " << planted.kind;
        EXPECT_EQ(listing(folder.path), before);
    }
    ASSERT_FALSE(rename_without_replacing(path("ours"), path("free")));
    EXPECT_EQ(entry(path("free")), "file: our data");
    EXPECT_EQ(entry(path("ours")), "nothing");
}

// A file that never held what it was made for goes again, but only while
// its name still leads to it.
TEST_F(MadeFiles, ARemovedFileTakesNoOtherFileWithIt)
{
    OwnedFile file;
    ASSERT_FALSE(create_new_file(path("made"), file));
    remove_created_file(file, path("made"));
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(entry(path("made")), "nothing");
#ifndef _WIN32
    // Another file under the name meanwhile, such as a second game's.
    ASSERT_FALSE(create_new_file(path("made"), file));
    std::filesystem::rename(path("made"), path("moved"));
    write(path("made"), "another file");
    remove_created_file(file, path("made"));
    EXPECT_EQ(entry(path("made")), "file: another file");
#endif
}

TEST(WindowsDeviceNames, AreKnownWithAnyExtensionCaseOrFolder)
{
    for (const char* device : {"NUL", "nul", "nul.sfr", "Nul.sfr.partial", "NUL .txt", "nul:", "con", "PRN", "aux",
                               "COM1", "com9.sfr", "LPT0", "lpt3.x.y", "COM\xc2\xb9", "conin$", "CONOUT$.txt",
                               "C:nul", "games/NUL.sfr", "games\\Com4.sfr", "C:\\games\\lpt1"})
        EXPECT_TRUE(is_windows_device_name(device)) << device;
    for (const char* file : {"game.sfr", "null", "nul1", "nullable.sfr", "com", "com10", "lpt", "COMA", "con.d/x.sfr",
                             "nul/game.sfr", "console.sfr", "aux_data", "a.nul", "C:\\nul\\game.sfr", "COM\xc2\xb4", ""})
        EXPECT_FALSE(is_windows_device_name(file)) << file;
}

// Tests of the files the program makes: unnamed or exclusive creation, names that replace nothing, removal of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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

class MadeFiles : public testing::TestWithParam<bool> {
protected:
    TempFolder folder{"shieldfall-files-"};

    // A fatal failure here keeps the test body from running. With an empty path the names would be
    // relative to the working directory, and the tests would write there.
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    std::string path(const std::string& name) const { return (folder.path / name).string(); }
    bool unnamed() const { return GetParam(); }

    void empty_folder()
    {
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directory(folder.path);
    }

    // A new file with these bytes under `name`.
    void make_named(NewFile& file, const std::string& name, const std::string& bytes)
    {
        ASSERT_FALSE(make_new_file(path(name), file, unnamed()));
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        ASSERT_FALSE(append_to_file(file.file, data));
        ASSERT_FALSE(name_new_file(file, path(name)));
    }
};

const std::vector<std::uint8_t> some_bytes = {'a', 0, 'b'};

} // namespace

// Unnamed where the system can, a new file is seen by no one until it is
// named; made or named, it never takes a name that something has.
TEST_P(MadeFiles, ANewFileTakesOnlyAFreeName)
{
    for (const Planted& planted : things_at_a_name()) {
        SCOPED_TRACE(planted.kind);
        empty_folder();
        planted.make(path("taken"));
        const std::vector<std::string> before = listing(folder.path);
        EXPECT_TRUE(name_is_taken(path("taken")));
        NewFile file;
        std::error_code ec = make_new_file(path("taken"), file, unnamed());
        if (!ec) ec = name_new_file(file, path("taken"));
        EXPECT_EQ(ec, std::errc::file_exists) << ec.message();
        EXPECT_EQ(listing(folder.path), before);
    }
    empty_folder();
    NewFile file;
    ASSERT_FALSE(make_new_file(path("new"), file, unnamed()));
    EXPECT_FALSE(append_to_file(file.file, some_bytes));
    if (file.name.empty()) {
        EXPECT_TRUE(listing(folder.path).empty());
    }
    EXPECT_FALSE(append_to_file(file.file, some_bytes));
    EXPECT_FALSE(sync_file(file.file));
    ASSERT_FALSE(name_new_file(file, path("new")));
    EXPECT_EQ(file.name, "new");
    EXPECT_TRUE(has_its_name(file));
    EXPECT_EQ(contents(path("new")), std::string("a\0ba\0b", 6));
    // A second name is given as the first was, without replacing.
    write(path("other"), "someone's data");
    EXPECT_EQ(name_new_file(file, path("other")), std::errc::file_exists);
    ASSERT_FALSE(name_new_file(file, path("renamed")));
    EXPECT_EQ(listing(folder.path), (std::vector<std::string>{"other = file: someone's data",
                                                               "renamed = file: " + std::string("a\0ba\0b", 6)}));
    EXPECT_FALSE(close_file(file.file));
    NewFile missing;
    EXPECT_EQ(make_new_file(path("missing/new"), missing, unnamed()), std::errc::no_such_file_or_directory);
}

// What the game reads back is what it wrote, through its open file,
// whatever the name leads to now.
TEST_P(MadeFiles, ReadingBackGoesThroughTheOpenFile)
{
    NewFile file;
    make_named(file, "made", "the game's bytes");
    std::vector<std::uint8_t> bytes;
    ASSERT_FALSE(read_back(file.file, 100, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the game's bytes");
    EXPECT_EQ(read_back(file.file, 15, bytes), std::errc::file_too_large);
    // Appending goes on at the end after a read.
    ASSERT_FALSE(append_to_file(file.file, some_bytes));
    EXPECT_EQ(contents(path("made")), "the game's bytes" + std::string("a\0b", 3));
#ifndef _WIN32
    write(path("copy"), "a copy");
    std::filesystem::rename(path("copy"), path("made"));
    EXPECT_FALSE(has_its_name(file));
    ASSERT_FALSE(read_back(file.file, 100, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the game's bytes" + std::string("a\0b", 3));
#endif
}

// A name goes only while it leads to the file; another file under it stays.
TEST_P(MadeFiles, ARemovedNameTakesNoOtherFileWithIt)
{
    NewFile file;
    make_named(file, "made", "ours");
    std::error_code cause;
    EXPECT_EQ(remove_file_name(file, cause), NameRemoval::removed);
    EXPECT_EQ(remove_file_name(file, cause), NameRemoval::none);
    // Windows deletes it as it is closed.
    file = NewFile{};
    EXPECT_EQ(entry(path("made")), "nothing");
#ifndef _WIN32
    // Another file under the name meanwhile, such as a sync tool's copy.
    NewFile second;
    make_named(second, "made", "ours");
    std::filesystem::rename(path("made"), path("moved"));
    write(path("made"), "another file");
    EXPECT_EQ(remove_file_name(second, cause), NameRemoval::another_file);
    EXPECT_EQ(entry(path("made")), "file: another file");
    EXPECT_EQ(entry(path("moved")), "file: ours");
#else
    // No one else can rename it or remove it while it is open.
    NewFile second;
    make_named(second, "made", "ours");
    std::error_code ec;
    std::filesystem::rename(path("made"), path("moved"), ec);
    EXPECT_TRUE(ec);
    EXPECT_FALSE(std::filesystem::remove(path("made"), ec));
    EXPECT_EQ(remove_file_name(second, cause), NameRemoval::removed);
    second = NewFile{};
    EXPECT_EQ(entry(path("made")), "nothing");
#endif
}

// A file that a game holds is told from a leftover that no one holds.
TEST_P(MadeFiles, AHeldFileIsToldFromALeftover)
{
    NewFile file;
    make_named(file, "held", "a game's");
    write(path("leftover"), "no one's");
    EXPECT_TRUE(file_is_held(path("held")));
    EXPECT_FALSE(file_is_held(path("leftover")));
    EXPECT_FALSE(file_is_held(path("nothing")));
    file = NewFile{};
    EXPECT_FALSE(file_is_held(path("held")));
    EXPECT_EQ(entry(path("held")), "file: a game's");
}

INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, MadeFiles, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

#ifndef _WIN32
// Whatever the umask, the owner may read and write the files; the group and
// others get what the umask leaves them.
TEST(MadeFileModes, LetTheOwnerReadAndWriteWhateverTheUmask)
{
    TempFolder folder{"shieldfall-modes-"};
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    for (const Case& c : {Case{022, 0644}, Case{077, 0600}, Case{0777, 0600}, Case{0, 0644}, Case{0222, 0644}}) {
        for (bool unnamed : {true, false}) {
            const std::string name = std::to_string(c.umask) + (unnamed ? "-unnamed" : "-named");
            SCOPED_TRACE(name);
            const std::string file_path = (folder.path / name).string();
            const mode_t before = umask(c.umask);
            NewFile file;
            std::error_code ec = make_new_file(file_path, file, unnamed);
            if (!ec) ec = name_new_file(file, file_path);
            umask(before);
            ASSERT_FALSE(ec) << ec.message();
            struct stat status;
            ASSERT_EQ(stat(file_path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
        }
    }
}

TEST(MadeFileNames, FitTheFileSystem)
{
    TempFolder folder{"shieldfall-names-"};
    const long most = pathconf(folder.path.c_str(), _PC_NAME_MAX);
    ASSERT_GT(most, 0);
    EXPECT_FALSE(name_fits((folder.path / std::string(static_cast<std::size_t>(most), 'a')).string()));
    EXPECT_EQ(name_fits((folder.path / std::string(static_cast<std::size_t>(most) + 1, 'a')).string()),
              std::errc::filename_too_long);
    // Where the folder is missing, making the file says what is wrong.
    EXPECT_FALSE(name_fits((folder.path / "missing" / std::string(static_cast<std::size_t>(most) + 1, 'a')).string()));
}
#else
// Windows' calls take a name of 255 characters and a whole path of 259.
TEST(MadeFileNames, FitTheFileSystem)
{
    TempFolder folder{"shieldfall-names-"};
    const std::size_t folder_length = std::filesystem::absolute(folder.path / "").wstring().size();
    ASSERT_LT(folder_length, 200u);
    auto name = [&](std::size_t length) { return (folder.path / std::string(length, 'a')).string(); };
    EXPECT_FALSE(name_fits(name(259 - folder_length)));
    EXPECT_EQ(name_fits(name(260 - folder_length)), std::errc::filename_too_long);
    EXPECT_EQ(name_fits("C:\\" + std::string(256, 'a')), std::errc::filename_too_long);
    EXPECT_FALSE(name_fits("C:\\" + std::string(255, 'a')));
}
#endif

// What counts is the last part of the path, up to its first dot or colon and without trailing
// spaces: "NUL .txt" is a device, while "a.nul" and "nul/game.sfr" are not. After COM or LPT
// exactly one digit must follow, and the superscript one, bytes c2 b9, counts as a digit.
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

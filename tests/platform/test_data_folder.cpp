// Tests of finding the data folder: the places in order, the first holding the images, the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/native_path.h"
#include "platform/data_folder.h"
#include "render/texture.h"
#include "support/fake_gl.h"
#include "support/temp_folder.h"

namespace {

// A scratch tree laid out like an install: root/work (the working
// directory), root/bin (the executable's folder), root/share/shieldfall/data
// (the install relative to it) and root/prefix/data (the prefix built for).
// The root's name has a space and letters outside ASCII, as a player's
// folder may.
struct DataFolderTest : testing::Test {
    std::filesystem::path game_data = std::filesystem::absolute(SHIELDFALL_SOURCE_DIR "/data");
    TempFolder folder{"shieldfall Spielstände ü "};
    std::filesystem::path root = folder.path;
    std::optional<WorkingFolder> working;
    std::string bin;
    std::string installed;

    void SetUp() override
    {
        ASSERT_FALSE(root.empty());
        std::filesystem::create_directories(root / "work");
        std::filesystem::create_directories(root / "bin");
        working.emplace(root / "work");
        bin = utf8_path(root / "bin");
        installed = utf8_path(root / "prefix" / "data");
    }

    std::vector<std::string> candidates() const
    {
        return data_folder_candidates(bin, "../share/shieldfall/data", installed);
    }

    void make(const std::string& relative) const { std::filesystem::create_directories(root / native_path(relative)); }

    // A folder holding the named files, empty ones: only their names count.
    void make_holding(const std::string& relative, const std::vector<std::string>& files) const
    {
        make(relative);
        for (const std::string& file : files) std::ofstream(root / native_path(relative) / native_path(file));
    }

    void make_data(const std::string& relative) const { make_holding(relative, images); }

    std::optional<std::string> chosen() const
    {
        const std::vector<std::string_view> names(images.begin(), images.end());
        return first_data_folder(candidates(), names);
    }

    void remove_all_folders() const
    {
        for (const char* folder : {"work/data", "bin/data", "share", "prefix"})
            std::filesystem::remove_all(root / folder);
    }

    const std::vector<std::string> images = {"debug.png", "ships.png", "font-8x8.png"};
};

TEST_F(DataFolderTest, LooksInTheWorkingDirectoryBesideTheExecutableThenInTheInstalledFolders)
{
    const std::string r = utf8_path(root);
    EXPECT_EQ(candidates(), (std::vector<std::string>{"data/", r + "/bin/data/", r + "/share/shieldfall/data/",
                                                      r + "/prefix/data/"}));
}

TEST_F(DataFolderTest, TheFirstFolderHoldingTheImagesIsUsed)
{
    const std::string r = utf8_path(root);
    struct Case {
        std::vector<std::string> holding;
        std::string expected;
    };
    const Case cases[] = {
        {{"work/data", "bin/data", "share/shieldfall/data", "prefix/data"}, "data/"},
        {{"bin/data", "share/shieldfall/data", "prefix/data"}, r + "/bin/data/"},
        {{"share/shieldfall/data", "prefix/data"}, r + "/share/shieldfall/data/"},
        {{"prefix/data"}, r + "/prefix/data/"},
        {{"work/data", "prefix/data"}, "data/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        remove_all_folders();
        for (const std::string& folder : c.holding) make_data(folder);
        EXPECT_EQ(chosen(), c.expected);
    }
}

// A player's own data/ in the folder the game starts from (the home folder,
// for a game started from the desktop's menu) is passed over.
TEST_F(DataFolderTest, AFolderWithoutTheImagesNeverCounts)
{
    const std::string r = utf8_path(root);
    struct Case {
        const char* what;
        std::vector<std::string> working_data;
        std::vector<std::string> installed; // the folders holding all the images
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"other files", {"notes.txt", "debug.txt", "ships.png.bak"}, {"prefix/data"}, r + "/prefix/data/"},
        {"empty", {}, {"share/shieldfall/data"}, r + "/share/shieldfall/data/"},
        {"other files and nothing installed", {"notes.txt"}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove_all_folders();
        make_holding("work/data", c.working_data);
        for (const std::string& folder : c.installed) make_data(folder);
        EXPECT_EQ(chosen(), c.expected);
    }
}

// A folder with some of the images is a damaged copy of the game's: it
// gives way to a whole one, and otherwise is used, so the load names the
// image that is missing rather than every place looked in.
TEST_F(DataFolderTest, AFolderWithSomeOfTheImagesCountsOnlyWhenNoneHoldsThemAll)
{
    const std::string r = utf8_path(root);
    make_holding("work/data", {"ships.png"});
    make_data("prefix/data");
    EXPECT_EQ(chosen(), r + "/prefix/data/");

    remove_all_folders();
    make_holding("work/data", {"ships.png"});
    make_holding("bin/data", {"debug.png", "ships.png"});
    EXPECT_EQ(chosen(), "data/");

    // An image of the wrong kind (a folder by that name) still counts: its
    // load fails and names it.
    remove_all_folders();
    make_holding("work/data", {"debug.png", "font-8x8.png"});
    make("work/data/ships.png");
    make_data("prefix/data");
    EXPECT_EQ(chosen(), "data/");
}

TEST_F(DataFolderTest, AFileOfThatNameIsNoFolder)
{
    std::ofstream(root / "work" / "data") << "not a folder";
    make_data("prefix/data");
    EXPECT_EQ(chosen(), utf8_path(root / "prefix" / "data") + "/");
}

TEST_F(DataFolderTest, WithoutAnyFolderOneLineNamesEveryPlace)
{
    const std::string r = utf8_path(root);
    EXPECT_EQ(chosen(), std::nullopt);
    EXPECT_EQ(no_data_folder_message(candidates()),
              "Couldn't find the data folder; looked in data/, " + r + "/bin/data/, " + r +
                  "/share/shieldfall/data/ and " + r + "/prefix/data/.\n");
    EXPECT_EQ(no_data_folder_message({"data/"}), "Couldn't find the data folder; looked in data/.\n");
}

TEST_F(DataFolderTest, PlacesThatCoincideOrAreUnknownAreLeftOut)
{
    const std::string r = utf8_path(root);
    // Installed into bin/ of the prefix it was built for: both installed places are one.
    EXPECT_EQ(data_folder_candidates(bin, "../prefix/data", installed),
              (std::vector<std::string>{"data/", r + "/bin/data/", r + "/prefix/data/"}));
    // No executable path and no install layout (the Windows build).
    EXPECT_EQ(data_folder_candidates("", "../share/shieldfall/data", ""), std::vector<std::string>{"data/"});
    EXPECT_EQ(data_folder_candidates(bin, "", ""), (std::vector<std::string>{"data/", r + "/bin/data/"}));
}

TEST_F(DataFolderTest, TheExecutableFolderHoldsThisTestProgram)
{
    std::string folder = executable_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::is_directory(native_path(folder)));
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(native_path(folder)))
        found = found || entry.path().stem() == "shieldfall_tests";
    EXPECT_TRUE(found) << folder;
}

// The chosen folder may be named with any letters: the loader opens it by
// its UTF-8 name (wide on Windows).
TEST_F(DataFolderTest, TexturesLoadFromAFolderNamedOutsideAscii)
{
    make("bin/data");
    std::filesystem::copy_file(game_data / "bullets.png", root / "bin" / "data" / "bullets.png");
    std::optional<std::string> folder = first_data_folder(candidates(), std::vector<std::string_view>{"bullets.png"});
    ASSERT_TRUE(folder);
    FakeGl fake;
    std::optional<Texture> texture = load_texture(*folder, "bullets.png");
    ASSERT_TRUE(texture.has_value());
    EXPECT_NE(texture->handle.name, 0u);
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 16);
}

} // namespace

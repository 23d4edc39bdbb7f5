// The Debian package as a player gets it: made from this build, unpacked, started from elsewhere.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "game_harness.h"

namespace {

const std::filesystem::path installed_game =
    std::filesystem::path("usr") / SHIELDFALL_PACKAGE_BINDIR / "shieldfall";
const std::filesystem::path installed_data = std::filesystem::path("usr") / SHIELDFALL_PACKAGE_DATADIR;

// One package for the suite: cpack with this build's configuration, then
// dpkg -x into a scratch root, which the tests may damage one by one.
class InstalledPackage : public testing::Test {
protected:
    static std::optional<TempFolder> scratch_folder;

    static void SetUpTestSuite()
    {
        if (!scratch_folder.emplace().path.empty()) std::filesystem::create_directory(scratch() / "elsewhere");
    }

    static std::filesystem::path scratch() { return scratch_folder ? scratch_folder->path : std::filesystem::path(); }

    static void TearDownTestSuite() { scratch_folder.reset(); }

    std::filesystem::path root() const { return scratch() / "root"; }

    void SetUp() override
    {
        if (!game_under_test().is_this_build()) GTEST_SKIP() << "the .deb holds this build's own game";
        ASSERT_FALSE(scratch().empty());
        if (std::filesystem::exists(root())) return;
        const std::filesystem::path packages = scratch() / "packages";
        run_tool({"cpack", "--config", SHIELDFALL_CPACK_CONFIG, "-G", "DEB", "-B", packages.string()});
        std::filesystem::path deb;
        for (const auto& entry : std::filesystem::directory_iterator(packages))
            if (entry.path().extension() == ".deb") deb = entry.path();
        ASSERT_FALSE(deb.empty()) << "cpack made no .deb in " << packages;
        run_tool({"dpkg", "-x", deb.string(), root().string()});
    }
};

std::optional<TempFolder> InstalledPackage::scratch_folder;

TEST_F(InstalledPackage, HoldsTheGameItsImagesDocumentsDesktopEntryAndIcon)
{
    const std::array<std::filesystem::path, 11> files = {
        installed_game,
        installed_data / "debug.png",
        installed_data / "background.png",
        installed_data / "ships.png",
        installed_data / "bullets.png",
        installed_data / "font-8x8.png",
        "usr/share/doc/shieldfall/copyright",
        "usr/share/doc/shieldfall/changelog.gz",
        "usr/share/man/man6/shieldfall.6.gz",
        "usr/share/applications/shieldfall.desktop",
        "usr/share/icons/hicolor/256x256/apps/shieldfall.png",
    };
    for (const std::filesystem::path& file : files)
        EXPECT_TRUE(std::filesystem::is_regular_file(root() / file)) << file;
    for (const char* image : {"debug.png", "ships.png", "font-8x8.png"})
        EXPECT_EQ(read_file(root() / installed_data / image), read_file(source_dir / "data" / image)) << image;
}

// Started from a folder without data/: it finds the images the package
// installed, beside its own executable's folder, not the source tree's.
TEST_F(InstalledPackage, StartsFromAnotherFolderAndEndsOnEscape)
{
    ChildProcess game = start_game(scratch() / "elsewhere", {}, native_game(root() / installed_game));
    Screenshot first = wait_for_first_frame(game, "first");
    ASSERT_GT(first.width, 0);
    expect_clean_exit(end_with_escape(game));
}

// The failure line names the file where it was really looked for.
TEST_F(InstalledPackage, AMissingImageIsNamedByItsInstalledPath)
{
    const std::filesystem::path ships = root() / installed_data / "ships.png";
    const std::string saved = read_file(ships);
    std::filesystem::remove(ships);
    ProcessOutcome outcome =
        start_game(scratch() / "elsewhere", {}, native_game(root() / installed_game)).wait(exit_timeout);
    std::ofstream(ships, std::ios::binary) << saved;
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Couldn't load " + std::filesystem::canonical(root()).string() + "/" +
                               installed_data.string() + "/ships.png.\n");
}

} // namespace

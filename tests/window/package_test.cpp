// The .deb and the tarball as a player gets them: made from this build, unpacked, run elsewhere.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game_harness.h"

namespace {

const std::filesystem::path installed_game =
    std::filesystem::path("usr") / SHIELDFALL_PACKAGE_BINDIR / "shieldfall";
const std::filesystem::path installed_data = std::filesystem::path("usr") / SHIELDFALL_PACKAGE_DATADIR;
const std::filesystem::path installed_metainfo = "usr/share/metainfo/example.shieldfall.shieldfall.metainfo.xml";
const std::filesystem::path installed_manual = "usr/share/man/man6/shieldfall.6.gz";

// The one file of that extension that cpack made in the folder.
std::filesystem::path made_package(const std::filesystem::path& folder, std::string_view ending)
{
    std::filesystem::path found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().ends_with(ending)) found = entry.path();
    EXPECT_FALSE(found.empty()) << "cpack made no " << ending << " in " << folder;
    return found;
}

// cpack with this build's configuration: the package of that generator, in a folder of its own.
std::filesystem::path make_package(const std::string& generator, const std::filesystem::path& folder)
{
    run_tool({"cpack", "--config", SHIELDFALL_CPACK_CONFIG, "-G", generator, "-B", folder.string()});
    return made_package(folder, generator == "DEB" ? ".deb" : ".tar.gz");
}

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
    std::filesystem::path deb() const { return made_package(scratch() / "packages", ".deb"); }

    void SetUp() override
    {
        if (!game_under_test().is_this_build()) GTEST_SKIP() << "the .deb holds this build's own game";
        ASSERT_FALSE(scratch().empty());
        if (std::filesystem::exists(root())) return;
        std::filesystem::path package = make_package("DEB", scratch() / "packages");
        ASSERT_FALSE(package.empty());
        run_tool({"dpkg", "-x", package.string(), root().string()});
    }
};

std::optional<TempFolder> InstalledPackage::scratch_folder;

TEST_F(InstalledPackage, HoldsTheGameItsImagesDocumentsDesktopEntryMetadataAndIcons)
{
    std::vector<std::filesystem::path> files = {
        installed_game,
        installed_data / "debug.png",
        installed_data / "background.png",
        installed_data / "ships.png",
        installed_data / "bullets.png",
        installed_data / "font-8x8.png",
        "usr/share/doc/shieldfall/README.gz",
        "usr/share/doc/shieldfall/copyright",
        "usr/share/doc/shieldfall/changelog.gz",
        installed_manual,
        "usr/share/applications/shieldfall.desktop",
        installed_metainfo,
    };
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        files.push_back(std::filesystem::path("usr/share/icons/hicolor") / folder / "apps/shieldfall.png");
        EXPECT_EQ(read_file(root() / files.back()),
                  read_file(source_dir / "packaging/icons" / ("shieldfall-" + std::to_string(size) + ".png")))
            << folder;
    }
    for (const std::filesystem::path& file : files)
        EXPECT_TRUE(std::filesystem::is_regular_file(root() / file)) << file;
    for (const char* image : {"debug.png", "ships.png", "font-8x8.png"})
        EXPECT_EQ(read_file(root() / installed_data / image), read_file(source_dir / "data" / image)) << image;
    // The developers' README, with its pictures, is not the player's.
    EXPECT_FALSE(std::filesystem::exists(root() / "usr/share/doc/shieldfall/README.md"));
}

// Started from folders without its images: it finds those the package
// installed, beside its own executable's folder, not the source tree's nor
// a data/ of someone else's.
// The sound's library is a dependency found in the executable; what it
// plays through, a recommendation.
TEST_F(InstalledPackage, DependsOnOpenAlAndRecommendsWhatItPlaysThrough)
{
    const std::string depends = run_tool({"dpkg-deb", "-f", deb().string(), "Depends"}).out;
    const std::string recommends = run_tool({"dpkg-deb", "-f", deb().string(), "Recommends"}).out;
    EXPECT_NE(depends.find("libopenal1"), std::string::npos) << depends;
    EXPECT_NE(recommends.find("libpulse0"), std::string::npos) << recommends;
    EXPECT_NE(recommends.find("libasound2"), std::string::npos) << recommends;
}

TEST_F(InstalledPackage, StartsFromFoldersWithoutItsDataAndEndsOnEscape)
{
    expect_it_runs_from_folders_without_its_data(scratch() / "elsewhere", native_game(root() / installed_game));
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

TEST_F(InstalledPackage, ItsMetadataValidates)
{
    ProcessOutcome appstream = run_tool({"appstreamcli", "validate", "--no-net", (root() / installed_metainfo).string()});
    EXPECT_NE(appstream.out.find("Validation was successful"), std::string::npos) << appstream.out;
    // desktop-file-validate exits 0 after warnings and hints: any output fails.
    ProcessOutcome desktop =
        run_tool({"desktop-file-validate", (root() / "usr/share/applications/shieldfall.desktop").string()});
    EXPECT_EQ(desktop.out + desktop.err, "");
    const std::string metainfo = read_file(root() / installed_metainfo);
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">shieldfall.desktop</launchable>"), std::string::npos);
    EXPECT_NE(metainfo.find("<release version=\"" SHIELDFALL_VERSION "\""), std::string::npos)
        << "the changelog's release of this version";
}

// man's own check, and every option the game's --help lists in the page.
TEST_F(InstalledPackage, ItsManualPageIsCleanAndNamesEveryOption)
{
    ProcessOutcome manual = run({.argv = {"man", "--warnings", "-E", "UTF-8", "-l", (root() / installed_manual).string()},
                                 .working_dir = {},
                                 .env = {{"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", {}}, {"LC_ALL", "C.UTF-8"}},
                                 .out_path = artifact_path(".man.stdout"),
                                 .err_path = artifact_path(".man.stderr")},
                                tool_timeout);
    ASSERT_TRUE(manual.exited_with(0)) << manual.describe();
    EXPECT_EQ(manual.err, "") << "man --warnings";
    ProcessOutcome help = start_game(scratch(), {}, {{}, root() / installed_game, {"--help"}}).wait(exit_timeout);
    ASSERT_TRUE(help.exited_with(0)) << help.describe();
    std::istringstream lines(help.out);
    int options = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  --")) continue;
        const std::string option = line.substr(2, line.find(' ', 2) - 2);
        ++options;
        EXPECT_NE(manual.out.find("\n       " + option), std::string::npos) << option << " has no entry";
    }
    EXPECT_GE(options, 6);
    for (const char* section : {"OPTIONS", "CONTROLS", "EXIT STATUS", "FILES", "SEE ALSO"})
        EXPECT_NE(manual.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    for (const char* status : {"\n       0 ", "\n       1 ", "\n       2 ", "\n       128 + N"})
        EXPECT_NE(manual.out.find(status), std::string::npos) << "exit status" << status;
}

// Made again from the same install, at another time and into another
// folder: the same bytes. About two seconds: cpack strips the game and asks
// dpkg-shlibdeps again.
TEST_F(InstalledPackage, IsMadeAgainByteForByte)
{
    const std::filesystem::path again = make_package("DEB", scratch() / "again");
    ASSERT_FALSE(again.empty());
    const std::string first = read_file(deb());
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == read_file(again)) << deb() << " and " << again << " differ";
}

// The tarball for any Linux, unpacked into a folder of its own: what it
// holds at its top, and the game started from elsewhere.
class UnpackedTarball : public testing::Test {
protected:
    static std::optional<TempFolder> scratch_folder;

    static void SetUpTestSuite() { scratch_folder.emplace(); }
    static void TearDownTestSuite() { scratch_folder.reset(); }

    static std::filesystem::path scratch() { return scratch_folder ? scratch_folder->path : std::filesystem::path(); }
    std::filesystem::path unpacked() const { return scratch() / "unpacked"; }

    // The one folder the tarball holds.
    std::filesystem::path top() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(unpacked()))
            if (entry.is_directory()) return entry.path();
        return {};
    }

    void SetUp() override
    {
        if (!game_under_test().is_this_build()) GTEST_SKIP() << "the tarball holds this build's own game";
        ASSERT_FALSE(scratch().empty());
        if (std::filesystem::exists(unpacked())) return;
        const std::filesystem::path tarball = make_package("TGZ", scratch() / "packages");
        ASSERT_FALSE(tarball.empty());
        std::filesystem::create_directory(unpacked());
        run_tool({"tar", "-xzf", tarball.string(), "-C", unpacked().string()});
    }
};

std::optional<TempFolder> UnpackedTarball::scratch_folder;

TEST_F(UnpackedTarball, HoldsItsReadmeLicenceAndNoticesAtTheTopAndNeedsNoLibstb)
{
    const std::filesystem::path top = this->top();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(read_file(top / "LICENSE"), read_file(source_dir / "LICENSE"));
    EXPECT_EQ(read_file(top / "README"), read_file(source_dir / "packaging/README"));
    const std::string notices = read_file(top / "THIRD-PARTY-NOTICES.txt");
    for (const char* library : {"\nxxHash\n", "\nstb_image\n"})
        EXPECT_NE(notices.find(library), std::string::npos) << "no notice for" << library;
    // stb upstream is header-only: its decoder is built in, not Debian's libstb0.
    const std::string dynamic = run_tool({"readelf", "-d", (top / SHIELDFALL_PACKAGE_BINDIR / "shieldfall").string()}).out;
    EXPECT_NE(dynamic.find("libglfw.so.3"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libstb"), std::string::npos) << dynamic;
}

TEST_F(UnpackedTarball, StartsFromFoldersWithoutItsDataAndEndsOnEscape)
{
    ASSERT_FALSE(top().empty());
    expect_it_runs_from_folders_without_its_data(scratch() / "elsewhere",
                                                 native_game(top() / SHIELDFALL_PACKAGE_BINDIR / "shieldfall"));
}

} // namespace

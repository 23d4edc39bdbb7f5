// The Windows zip and the start-up message box under Wine, as a player who unpacks it gets them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_harness.h"

namespace {

const std::array<const char*, 8> zip_files = {
    "shieldfall.exe",      "README.txt",         "LICENSE.txt",      "data/debug.png",
    "data/background.png", "data/ships.png",     "data/bullets.png", "data/font-8x8.png"};

// DLLs that every Windows has: the only ones the game may need.
const std::array<const char*, 7> system_dlls = {"GDI32.dll",  "KERNEL32.dll", "msvcrt.dll", "OPENGL32.dll",
                                                "SHELL32.dll", "USER32.dll",   "WINMM.dll"};

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// The Windows build's own zip, made by CPack in the build folder of the
// game under test and unpacked into a folder whose name has a space and a
// letter outside ASCII, once for the suite.
class WindowsZip : public testing::Test {
protected:
    static std::optional<TempFolder> scratch_folder;

    static void SetUpTestSuite()
    {
        if (game_under_test().is_windows_program()) scratch_folder.emplace();
    }

    static void TearDownTestSuite() { scratch_folder.reset(); }

    static std::filesystem::path scratch() { return scratch_folder ? scratch_folder->path : std::filesystem::path(); }
    std::filesystem::path unpacked() const { return scratch() / "Spiel für alle"; }

    // The one folder the zip holds.
    std::filesystem::path top_folder() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(unpacked()))
            if (entry.is_directory()) return entry.path();
        return {};
    }

    void SetUp() override
    {
        if (!game_under_test().is_windows_program()) GTEST_SKIP() << "about the Windows build";
        ASSERT_FALSE(scratch().empty());
        if (std::filesystem::exists(unpacked())) return;
        const std::filesystem::path config = game_under_test().executable.parent_path() / "CPackConfig.cmake";
        ASSERT_TRUE(std::filesystem::exists(config)) << "the game under test is not in its build folder";
        const std::filesystem::path packages = scratch() / "packages";
        run_tool({"cpack", "--config", config.string(), "-G", "ZIP", "-B", packages.string()});
        std::filesystem::path zip;
        for (const auto& entry : std::filesystem::directory_iterator(packages))
            if (entry.path().filename().string().ends_with("-windows-x86_64.zip")) zip = entry.path();
        ASSERT_FALSE(zip.empty()) << "cpack made no zip in " << packages;
        run_tool({"unzip", "-q", zip.string(), "-d", unpacked().string()});
    }
};

std::optional<TempFolder> WindowsZip::scratch_folder;

TEST_F(WindowsZip, HoldsAStrippedGuiGameNeedingOnlySystemDlls)
{
    const std::filesystem::path top = top_folder();
    ASSERT_FALSE(top.empty());
    for (const char* file : zip_files) EXPECT_TRUE(std::filesystem::is_regular_file(top / file)) << file;
    const std::string exe = (top / "shieldfall.exe").string();

    const std::string headers = run_tool({"x86_64-w64-mingw32-objdump", "-p", exe}).out;
    EXPECT_NE(headers.find("(Windows GUI)"), std::string::npos) << "no GUI subsystem:\n" << headers;
    std::vector<std::string> dlls;
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);)
        if (std::size_t at = line.find("DLL Name: "); at != std::string::npos) dlls.push_back(words(line.substr(at + 10)).at(0));
    EXPECT_FALSE(dlls.empty());
    for (const std::string& dll : dlls)
        EXPECT_NE(std::find(system_dlls.begin(), system_dlls.end(), dll), system_dlls.end()) << dll;

    const std::string sections = run_tool({"x86_64-w64-mingw32-objdump", "-h", exe}).out;
    EXPECT_EQ(sections.find(".debug"), std::string::npos) << "not stripped";
}

TEST_F(WindowsZip, StartsFromAnotherFolderAndEndsOnEscape)
{
    const std::filesystem::path top = top_folder();
    ASSERT_FALSE(top.empty());
    const std::filesystem::path elsewhere = scratch() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    ChildProcess game = start_game(elsewhere, {}, {game_under_test().launcher, top / "shieldfall.exe"});
    Screenshot first = wait_for_first_frame(game, "first");
    ASSERT_GT(first.width, 0);
    expect_clean_exit(end_with_escape(game));
}

// shieldfall.exe alone in a folder without data/: its start fails after the
// window has opened and closed again, with one line naming where it looked.
class WindowsStartUpMessage : public testing::Test {
protected:
    TempFolder scratch;
    std::filesystem::path folder;
    GameCommand game;

    void SetUp() override
    {
        if (!game_under_test().is_windows_program()) GTEST_SKIP() << "about the Windows build";
        ASSERT_FALSE(scratch.path.empty());
        folder = scratch.path / "Ohne Daten ü";
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(game_under_test().executable, folder / "shieldfall.exe");
        game = {game_under_test().launcher, folder / "shieldfall.exe"};
    }

    // As the game names it: Wine shows the Unix root as drive Z:.
    std::string expected_text() const
    {
        return "Couldn't find the data folder; looked in data/ and Z:" + folder.generic_string() + "/data/.\n";
    }
};

TEST_F(WindowsStartUpMessage, GoesToStandardErrorWhenThatIsRedirected)
{
    ProcessOutcome outcome = start_game(folder, {}, game).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, game.as_printed(expected_text()));
}

// The visible windows named exactly "shieldfall" that are narrower than the
// screen: a message box, not the game's full-screen window.
std::vector<std::string> message_boxes()
{
    ProcessOutcome found = run({.argv = {"xdotool", "search", "--onlyvisible", "--name", "^shieldfall$"},
                                .working_dir = {},
                                .env = {},
                                .out_path = artifact_path(".search.stdout"),
                                .err_path = artifact_path(".search.stderr")},
                               tool_timeout);
    std::vector<std::string> boxes;
    for (const std::string& window : words(found.out)) {
        const std::string geometry = run_tool({"xdotool", "getwindowgeometry", "--shell", window}).out;
        std::size_t at = geometry.find("WIDTH=");
        if (at != std::string::npos && std::stoi(geometry.substr(at + 6)) < 640) boxes.push_back(window);
    }
    return boxes;
}

// Started from Explorer, a game of the GUI subsystem has no standard error.
// Under Wine a closed Unix one is the nearest: Wine gives its descriptor to
// the next file it opens, which takes no writes.
TEST_F(WindowsStartUpMessage, IsShownInAMessageBoxWhenStandardErrorIsClosed)
{
    hold_display();
    ChildProcess child = spawn({.argv = game.argv(),
                                .working_dir = folder,
                                .env = {},
                                .out_path = artifact_path(".game.stdout"),
                                .err_path = {}});
    std::vector<std::string> boxes;
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (boxes.empty() && child.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        boxes = message_boxes();
    }
    ASSERT_EQ(boxes.size(), 1u) << "no message box; the game " << child.wait(exit_timeout).describe();
    take_screenshot("message-box");
    EXPECT_EQ(run_tool({"xdotool", "getwindowname", boxes.front()}).out, "shieldfall\n");
    // The box has the keyboard: Return presses its one button.
    run_tool({"xdotool", "key", "Return"});
    ProcessOutcome outcome = child.wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(message_boxes().empty());
}

} // namespace

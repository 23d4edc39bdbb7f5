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

const std::array<const char*, 3> text_files = {"README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"};
const std::array<const char*, 7> program_files = {"shieldfall.exe",  "OpenAL32.dll",      "data/debug.png",
                                                  "data/background.png", "data/ships.png", "data/bullets.png",
                                                  "data/font-8x8.png"};

// What shieldfall.exe and OpenAL32.dll carry besides the game's own code:
// each needs its notice.
const std::array<const char*, 8> built_in_libraries = {"xxHash",      "stb_image",        "GLFW", "zlib",
                                                       "OpenAL Soft", "winpthreads",      "mingw-w64 runtime",
                                                       "GCC runtime libraries (libstdc++, libgcc)"};

// DLLs that every Windows has: the only ones the game may need besides the
// zip's own OpenAL32.dll.
const std::array<const char*, 8> system_dlls = {"GDI32.dll",   "KERNEL32.dll", "msvcrt.dll", "OPENGL32.dll",
                                                "SHELL32.dll", "USER32.dll",   "WINMM.dll",  "ole32.dll"};
constexpr const char* sound_dll = "OpenAL32.dll";

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// The DLLs a Windows program or DLL imports, as its headers name them.
std::vector<std::string> imported_dlls(const std::string& headers)
{
    std::vector<std::string> dlls;
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);)
        if (std::size_t at = line.find("DLL Name: "); at != std::string::npos) dlls.push_back(words(line.substr(at + 10)).at(0));
    return dlls;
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

TEST_F(WindowsZip, HoldsAStrippedGuiGameNeedingOnlyItsSoundDllAndSystemDlls)
{
    const std::filesystem::path top = top_folder();
    ASSERT_FALSE(top.empty());
    for (const char* file : program_files) EXPECT_TRUE(std::filesystem::is_regular_file(top / file)) << file;
    const std::string exe = (top / "shieldfall.exe").string();

    const std::string headers = run_tool({"x86_64-w64-mingw32-objdump", "-p", exe}).out;
    EXPECT_NE(headers.find("(Windows GUI)"), std::string::npos) << "no GUI subsystem:\n" << headers;
    std::vector<std::string> dlls = imported_dlls(headers);
    EXPECT_NE(std::find(dlls.begin(), dlls.end(), sound_dll), dlls.end()) << "the game does not load " << sound_dll;
    // The sound's DLL, beside it, needs no more than the system's either.
    std::vector<std::string> sound_dlls =
        imported_dlls(run_tool({"x86_64-w64-mingw32-objdump", "-p", (top / sound_dll).string()}).out);
    EXPECT_FALSE(sound_dlls.empty());
    dlls.insert(dlls.end(), sound_dlls.begin(), sound_dlls.end());
    for (const std::string& dll : dlls) {
        if (dll != sound_dll) {
            EXPECT_NE(std::find(system_dlls.begin(), system_dlls.end(), dll), system_dlls.end()) << dll;
        }
    }

    for (const char* file : {"shieldfall.exe", sound_dll}) {
        const std::string sections = run_tool({"x86_64-w64-mingw32-objdump", "-h", (top / file).string()}).out;
        EXPECT_EQ(sections.find(".debug"), std::string::npos) << file << " not stripped";
    }
}

TEST_F(WindowsZip, StartsFromFoldersWithoutItsDataAndEndsOnEscape)
{
    const std::filesystem::path top = top_folder();
    ASSERT_FALSE(top.empty());
    expect_it_runs_from_folders_without_its_data(scratch() / "elsewhere",
                                                 {game_under_test().launcher, top / "shieldfall.exe"});
}

// Notepad and the rest want CR LF; the notices name every library built in.
TEST_F(WindowsZip, TextFilesHaveWindowsLineEndsAndTheNoticesNameEveryLibraryBuiltIn)
{
    const std::filesystem::path top = top_folder();
    ASSERT_FALSE(top.empty());
    for (const char* file : text_files) {
        const std::string text = read_file(top / file);
        EXPECT_FALSE(text.empty()) << file;
        std::size_t bare = 0;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            bare += at == 0 || text[at - 1] != '\r';
        EXPECT_EQ(bare, 0u) << file << " has line feeds without a carriage return";
    }
    const std::string notices = read_file(top / "THIRD-PARTY-NOTICES.txt");
    for (const char* library : built_in_libraries)
        EXPECT_NE(notices.find(std::string("\r\n") + library + "\r\n"), std::string::npos) << "no notice for " << library;
}

// OpenAL Soft's notice names the openal-soft source package that the zip's
// own DLL was built from: the upstream part of its Debian version is the
// version that the DLL reports (its AL_VERSION string, "1.1 ALSOFT 1.19.1").
TEST_F(WindowsZip, TheSoundLibrarysNoticeNamesTheSourceOfTheDllBesideTheGame)
{
    const std::filesystem::path top = top_folder();
    ASSERT_FALSE(top.empty());
    // The text up to the first character not in `allowed`, from just after `marker`.
    auto after = [](const std::string& text, const std::string& marker, const char* allowed) {
        std::size_t at = text.find(marker);
        if (at == std::string::npos) return std::string();
        at += marker.size();
        return text.substr(at, text.find_first_not_of(allowed, at) - at);
    };
    const std::string built = after(read_file(top / sound_dll), "1.1 ALSOFT ", "0123456789.");
    ASSERT_FALSE(built.empty()) << "no version in " << sound_dll;
    const std::string notices = read_file(top / "THIRD-PARTY-NOTICES.txt");
    std::string named = after(notices, "apt-get source openal-soft=", "0123456789.:-+~abcdefghijklmnopqrstuvwxyz");
    ASSERT_FALSE(named.empty()) << "the notices say no openal-soft source package to get";
    // The Debian version EPOCH:UPSTREAM-REVISION without its epoch and revision.
    named = named.substr(named.find(':') + 1);
    EXPECT_EQ(named.substr(0, named.rfind('-')), built) << "the notice names another version than the DLL's";
}

// What Explorer shows and Windows reads before the program runs, as
// windres decompiles it: the icon set, the version, the manifest.
TEST_F(WindowsZip, TheExecutableCarriesItsIconVersionInformationAndManifest)
{
    const std::filesystem::path top = top_folder();
    ASSERT_FALSE(top.empty());
    const std::string exe = (top / "shieldfall.exe").string();
    EXPECT_NE(run_tool({"x86_64-w64-mingw32-objdump", "-h", exe}).out.find(" .rsrc "), std::string::npos);
    const std::string resources = run_tool({"x86_64-w64-mingw32-windres", "-i", exe, "-O", "rc"}).out;
    std::size_t group = resources.find("\"GLFW_ICON\" 14 /* RT_GROUP_ICON */");
    ASSERT_NE(group, std::string::npos) << resources.substr(0, 2000);
    // Each picture's width and height, in octal escapes; 0 stands for 256.
    for (const char* size : {"\\020\\020", "\\040\\040", "\\060\\060", "\\100\\100", "\\200\\200", "\\000\\000"})
        EXPECT_NE(resources.find(std::string("\"") + size + "\\000\\000\", 1, 32,", group), std::string::npos)
            << "no 32-bit picture " << size << " in the icon group";
    // "1.0.0" as the four numbers of FILEVERSION: "1, 0, 0, 0".
    std::string numbers;
    for (char c : std::string(SHIELDFALL_VERSION)) numbers += c == '.' ? std::string(", ") : std::string(1, c);
    for (const std::string& entry : {" FILEVERSION " + numbers + ", 0\n",
                                     std::string("VALUE \"ProductVersion\", \"" SHIELDFALL_VERSION "\""),
                                     std::string("VALUE \"FileVersion\", \"" SHIELDFALL_VERSION "\""),
                                     std::string("VALUE \"OriginalFilename\", \"shieldfall.exe\""),
                                     std::string("1 24 /* RT_MANIFEST */"),
                                     std::string(">PerMonitorV2, PerMonitor</dpiAwareness>"),
                                     std::string(">true/pm</dpiAware>"),
                                     std::string(">UTF-8</activeCodePage>"),
                                     std::string("<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>")})
        EXPECT_NE(resources.find(entry), std::string::npos) << "no " << entry;
}

// The manifest makes UTF-8 the process's code page, in which the C runtime
// hands the command line to main: a recording's name keeps its letters.
TEST_F(WindowsZip, TakesFileNamesOutsideTheOldCodePagesOnItsCommandLine)
{
    const std::filesystem::path top = top_folder();
    ASSERT_FALSE(top.empty());
    const std::filesystem::path folder = scratch() / "Aufnahmen ü ж 飛";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(source_dir / "tests/data/linux-pilot.sfr", folder / "Flug ä.sfr",
                               std::filesystem::copy_options::overwrite_existing);
    ProcessOutcome outcome =
        start_game(folder, {}, {game_under_test().launcher, top / "shieldfall.exe", {"--verify", "Flug ä.sfr"}})
            .wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_NE(outcome.out.find("Flug ä.sfr: 6000 ticks"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("equals the recorded digest"), std::string::npos) << outcome.out;
}

// shieldfall.exe in a folder without data/ (with its OpenAL32.dll, without
// which Windows would not start it): its start fails after the window has
// opened and closed again, with one line naming where it looked.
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
        std::filesystem::copy_file(game_under_test().executable.parent_path() / sound_dll, folder / sound_dll);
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

// The message boxes up while the child runs, waited for up to the start-up time.
std::vector<std::string> wait_for_message_boxes(ChildProcess& child)
{
    std::vector<std::string> boxes;
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (boxes.empty() && child.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        boxes = message_boxes();
    }
    return boxes;
}

// The one box has the keyboard: Return presses its one button, and the game ends.
ProcessOutcome close_the_message_box(const std::vector<std::string>& boxes, ChildProcess& child)
{
    take_screenshot("message-box");
    EXPECT_EQ(run_tool({"xdotool", "getwindowname", boxes.front()}).out, "shieldfall\n");
    run_tool({"xdotool", "key", "Return"});
    ProcessOutcome outcome = child.wait(exit_timeout);
    EXPECT_TRUE(message_boxes().empty());
    return outcome;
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
    std::vector<std::string> boxes = wait_for_message_boxes(child);
    ASSERT_EQ(boxes.size(), 1u) << "no message box; the game " << child.wait(exit_timeout).describe();
    ProcessOutcome outcome = close_the_message_box(boxes, child);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, "");
}

// Likewise --version (and --help) with no standard output and no console
// to write to: the text is shown in a box, and the game ends with 0.
TEST_F(WindowsStartUpMessage, TheVersionIsShownInAMessageBoxWhenStandardOutputIsClosed)
{
    hold_display();
    GameCommand version = game;
    version.arguments = {"--version"};
    ChildProcess child = spawn({.argv = version.argv(),
                                .working_dir = folder,
                                .env = {},
                                .out_path = {},
                                .err_path = artifact_path(".game.stderr")});
    std::vector<std::string> boxes = wait_for_message_boxes(child);
    ASSERT_EQ(boxes.size(), 1u) << "no message box; the game " << child.wait(exit_timeout).describe();
    ProcessOutcome outcome = close_the_message_box(boxes, child);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.err, "");
}

} // namespace

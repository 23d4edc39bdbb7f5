// Start-ups that cannot succeed: a message per failed step, status 1, never a crash.
// Start-ups that cannot succeed: one message per failed step on standard
// error, status 1, never a crash.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "game_harness.h"
#include "support/png_writer.h"

namespace {

const std::array<const char*, 5> image_files = {"debug.png", "background.png", "ships.png", "bullets.png",
                                                "font-8x8.png"};

// The expected messages are written with "\n": as_printed gives them the
// line endings of the game under test.
void expect_failed_start(const ProcessOutcome& outcome, const std::string& expected_err)
{
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, game_under_test().as_printed(expected_err));
}

TEST(StartupFailure, WithoutDisplay)
{
    expect_failed_start(run_game_to_end(source_dir, {{"DISPLAY", std::nullopt}}),
                        "Couldn't init GLFW.\nFailed to initialize window.\n");
}

TEST(StartupFailure, GlVersionBelow15)
{
    expect_failed_start(run_game_to_end(source_dir, {{"MESA_GL_VERSION_OVERRIDE", "1.4"}}),
                        "Couldn't open window.\nFailed to initialize window.\n");
}

// Neither the working directory nor the build has a data folder, and the
// build's install folders do not exist: one line names every place looked in,
// the working directory's data/ and the one beside the executable first. The
// Windows build looks in those two only, and under Wine sees the Unix root
// as drive Z:.
TEST(StartupFailure, WithoutDataFolder)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const GameCommand& game = game_under_test();
    const std::string beside =
        (game.is_windows_program() ? "Z:" : "") +
        std::filesystem::canonical(game.executable).parent_path().generic_string() + "/data/";
    ProcessOutcome outcome = run_game_to_end(folder.path);
    if (game.is_windows_program()) {
        expect_failed_start(outcome, "Couldn't find the data folder; looked in data/ and " + beside + ".\n");
        return;
    }
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, "");
    const std::string start = "Couldn't find the data folder; looked in data/, " + beside + ", ";
    EXPECT_EQ(outcome.err.substr(0, start.size()), start) << outcome.err;
    EXPECT_NE(outcome.err.find("/share/shieldfall/data/ and /"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("/share/shieldfall/data/.\n")) << outcome.err;
}

// fifo: a FIFO that no one writes to. inflates_to_gigabytes: a 1 x 1 PNG of
// 2.4 MB whose image data inflates to 2.4 GB.
enum class Damage { missing, not_an_image, truncated, fifo, inflates_to_gigabytes };

struct ImageFault {
    const char* file;
    Damage damage;
};

// A copy of data/ with the one file damaged.
void write_damaged_data(const std::filesystem::path& data_dir, ImageFault fault)
{
    std::filesystem::create_directory(data_dir);
    for (const char* file : image_files) {
        std::filesystem::path source = source_dir / "data" / file;
        if (file != std::string(fault.file)) {
            std::filesystem::copy_file(source, data_dir / file);
            continue;
        }
        if (fault.damage == Damage::fifo) {
            EXPECT_EQ(mkfifo((data_dir / file).c_str(), 0600), 0);
            continue;
        }
        std::ofstream damaged(data_dir / file, std::ios::binary);
        if (fault.damage == Damage::inflates_to_gigabytes) damaged << inflation_bomb(1, 1, 2370);
        if (fault.damage == Damage::not_an_image) damaged << "this is not an image\n";
        if (fault.damage == Damage::truncated) {
            std::string bytes = read_file(source);
            damaged << bytes.substr(0, bytes.size() / 2);
        }
    }
}

const char* damage_name(Damage damage)
{
    switch (damage) {
    case Damage::missing: return "missing";
    case Damage::not_an_image: return "not_an_image";
    case Damage::truncated: return "truncated";
    case Damage::fifo: return "fifo";
    case Damage::inflates_to_gigabytes: return "inflates_to_gigabytes";
    }
    return "?";
}

void PrintTo(const ImageFault& fault, std::ostream* out)
{
    *out << fault.file << " " << damage_name(fault.damage);
}

class BadImage : public testing::TestWithParam<ImageFault> {};

TEST_P(BadImage, NamesTheFileAndFails)
{
    ImageFault fault = GetParam();
    ASSERT_TRUE(std::filesystem::exists(source_dir / "data" / fault.file)) << "data/ is incomplete";
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    write_damaged_data(folder.path / "data", fault);
    std::string expected_err = "Couldn't load data/" + std::string(fault.file) + ".\n";
    expect_failed_start(run_game_to_end(folder.path), expected_err);
}

std::vector<ImageFault> every_fault()
{
    std::vector<ImageFault> faults;
    for (Damage damage :
         {Damage::missing, Damage::not_an_image, Damage::truncated, Damage::fifo, Damage::inflates_to_gigabytes})
        for (const char* file : image_files) faults.push_back({file, damage});
    return faults;
}

std::string fault_name(const testing::TestParamInfo<ImageFault>& info)
{
    std::string name = std::string(info.param.file) + "_" + damage_name(info.param.damage);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachFile, BadImage, testing::ValuesIn(every_fault()), fault_name);

// A copy of data/ with one file left out, for the test to put in its place.
void write_data_without(const std::filesystem::path& data_dir, const std::string& left_out)
{
    std::filesystem::create_directory(data_dir);
    for (const char* file : image_files)
        if (file != left_out) std::filesystem::copy_file(source_dir / "data" / file, data_dir / file);
}

// ships.png as a FIFO that holds a stream: a 16 x 16 image, then one of
// 16385 x 1, wider than the GL takes. Read twice, the header of the first
// passed the check and the pixels of the second were uploaded.
TEST(StartupFailure, ImageArrivingThroughAPipe)
{
    if (!game_under_test().is_this_build())
        GTEST_SKIP() << "Windows has no FIFOs: under Wine this would test Wine's file layer";
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::filesystem::path pipe = folder.path / "data" / "ships.png";
    write_data_without(folder.path / "data", "ships.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    std::string stream = grey_png(16, 16) + grey_png(16385, 1);
    EXPECT_EQ(write(writer, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));

    expect_failed_start(run_game_to_end(folder.path), "Couldn't load data/ships.png.\n");
    close(writer);
    close(reader);
}

// Images that decode but are too small for the rectangles the game draws
// from them: they used to start and draw white squares and solid bars.
// Another build (under Wine, over two seconds a start) takes the first case
// only, to show that it says the same; the check is the same code.
TEST(StartupFailure, ImageTooSmallForItsSprites)
{
    struct Case {
        const char* file;
        std::uint32_t width, height;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"ships.png", 16, 16, "data/ships.png is 16 x 16; it must be at least 58 x 126.\n"},
        {"ships.png", 1, 1, "data/ships.png is 1 x 1; it must be at least 58 x 126.\n"},
        {"font-8x8.png", 1, 1, "data/font-8x8.png is 1 x 1; it must be at least 128 x 48.\n"},
        {"bullets.png", 14, 12, "data/bullets.png is 14 x 12; it must be at least 14 x 13.\n"},
    };
    std::size_t count = game_under_test().is_this_build() ? cases.size() : 1;
    for (const Case& c : std::span(cases).first(count)) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.width << " x " << c.height);
        TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        write_data_without(folder.path / "data", c.file);
        std::ofstream(folder.path / "data" / c.file, std::ios::binary) << grey_png(c.width, c.height);
        expect_failed_start(run_game_to_end(folder.path), c.message);
    }
}

// The game to its end, reaped with wait4 so that its own peak resident set
// size is known, in KiB (0 if it had to be killed).
long run_game_for_peak_rss(const std::filesystem::path& working_dir, ProcessOutcome& outcome)
{
    ChildProcess game = start_game(working_dir);
    rusage usage{};
    auto deadline = std::chrono::steady_clock::now() + exit_timeout;
    while (!game.reaped && std::chrono::steady_clock::now() < deadline) {
        game.reaped = wait4(game.pid, &game.wait_status, WNOHANG, &usage) == game.pid;
        if (!game.reaped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome = game.wait(Seconds(0));
    return game.reaped && !outcome.timed_out ? usage.ru_maxrss : 0;
}

// The decoder would have allocated and filled 2.4 GB for the bomb; it is
// refused having been inflated only as far as a 1 x 1 image needs. Its peak
// is set against that of a start-up that fails at the same file for want of
// an image: what the bomb adds is the 2.4 MB file itself. Under the
// sanitizers the game needs some 35 MB more from the start, and under Wine
// the process holds Wine too, so only the difference is held to a bound
// there.
TEST(StartupFailure, ImageInflatingToGigabytesPeaksUnder100MB)
{
    auto peak_with_ships = [](const std::string& contents) {
        TempFolder folder;
        EXPECT_FALSE(folder.path.empty());
        write_data_without(folder.path / "data", "ships.png");
        std::ofstream(folder.path / "data" / "ships.png", std::ios::binary) << contents;
        ProcessOutcome outcome;
        long peak_kib = run_game_for_peak_rss(folder.path, outcome);
        expect_failed_start(outcome, "Couldn't load data/ships.png.\n");
        EXPECT_GT(peak_kib, 0);
        return peak_kib * 1024;
    };
    long baseline = peak_with_ships("this is not an image\n");
    long bomb = peak_with_ships(inflation_bomb(1, 1, 2370));
    std::printf("peak resident set size of the game: %.1f MB with the bomb, %.1f MB without\n", bomb / 1e6,
                baseline / 1e6);
    RecordProperty("peak_rss_bytes", std::to_string(bomb));
    EXPECT_LT(bomb, baseline + 16'000'000L);
#ifndef __SANITIZE_ADDRESS__
    if (game_under_test().is_this_build()) {
        EXPECT_LT(bomb, 100'000'000L);
    }
#endif
}

} // namespace

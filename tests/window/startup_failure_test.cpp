// Start-ups that cannot succeed: one message per failed step on standard
// error, status 1, never a crash.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fstream>
#include <string>

#include "game_harness.h"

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

enum class Damage { missing, not_an_image, truncated };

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
        std::ofstream damaged(data_dir / file, std::ios::binary);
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
    for (Damage damage : {Damage::missing, Damage::not_an_image, Damage::truncated})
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

} // namespace

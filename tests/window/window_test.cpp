// The real game in a real window: what the screen shows and how it ends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "game_harness.h"

namespace {

// The player's ship is drawn centred on (320, 240), 32 x 24 pixels.
constexpr Box ship_box{304, 228, 336, 252};
constexpr int ship_area = 32 * 24;
// Four right-aligned HUD lines of 8 x 8 glyphs, each at least 11 characters.
constexpr Box hud_box{552, 0, 640, 32};
constexpr int hud_glyphs = 4 * 11;
// A ship's label: "HULL: 10/10" over "SHLD: 20/20".
constexpr int label_glyphs = 2 * 11;
// Lit pixels in an 8 x 8 glyph, few as in ':' and '.', many as in '0'.
constexpr int min_glyph_pixels = 4;

// Glyphs are drawn texel for texel. The labels add their colour
// (49, 209, 17) to the black background; the HUD is opaque white.
bool is_label_green(Rgb pixel)
{
    return pixel.r == 49 && pixel.g == 209 && pixel.b == 17;
}

bool is_white(Rgb pixel)
{
    return pixel.r == 255 && pixel.g == 255 && pixel.b == 255;
}

// Stars are small and everywhere: count the 64 x 64 cells away from the
// ship and the HUD that have a lit pixel which is not label text.
struct StarCells {
    int lit = 0;
    int looked_at = 0;
};

bool overlaps(Box a, Box b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool is_star_light(Rgb pixel)
{
    return is_lit(pixel) && !is_label_green(pixel);
}

StarCells count_star_cells(const Screenshot& shot)
{
    constexpr Box around_ship{288, 208, 352, 272};
    StarCells cells;
    for (int top = 0; top < shot.height; top += 64) {
        for (int left = 0; left < shot.width; left += 64) {
            Box cell{left, top, left + 64, top + 64};
            if (overlaps(cell, around_ship) || overlaps(cell, hud_box)) continue;
            ++cells.looked_at;
            cells.lit += shot.count(cell, is_star_light) > 0;
        }
    }
    return cells;
}

int differing(const Screenshot& a, const Screenshot& b, Box box)
{
    int result = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            Rgb p = a.at(x, y);
            Rgb q = b.at(x, y);
            result += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    }
    return result;
}

// A game started from the source folder, its first frame on the screen.
class RunningGame : public testing::Test {
protected:
    void SetUp() override
    {
        game = start_game(source_dir);
        first_frame = wait_for_first_frame(game, "first-frame");
        ASSERT_EQ(first_frame.width, 640) << "the tests need a 640 x 480 screen";
        ASSERT_EQ(first_frame.height, 480) << "the tests need a 640 x 480 screen";
    }

    ChildProcess game;
    Screenshot first_frame;
};

TEST_F(RunningGame, KeepsRunningUntilEscapeThenExitsCleanly)
{
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(game.running()) << game.wait(Seconds{0}).describe();
    expect_clean_exit(end_with_escape(game));
}

TEST_F(RunningGame, FirstFrameShowsShipHudLabelsAndStars)
{
    EXPECT_GE(first_frame.count(ship_box, is_lit), ship_area / 5) << "player's ship at the centre";
    EXPECT_GE(first_frame.count(hud_box, is_white), hud_glyphs * min_glyph_pixels) << "HUD top right";
    EXPECT_GE(first_frame.count({0, 0, 640, 480}, is_label_green), label_glyphs * min_glyph_pixels)
        << "a ship's label";
    StarCells stars = count_star_cells(first_frame);
    EXPECT_GE(stars.lit * 4, stars.looked_at * 3) << "stars in " << stars.lit << " of " << stars.looked_at;
    expect_clean_exit(end_with_escape(game));
}

// One bullet every five ticks while fire is held: more than two are on their
// way within a tenth of a second.
TEST_F(RunningGame, HoldingFireSendsBulletsRightOfTheShip)
{
    auto bullets = [this](const Screenshot& shot) { return newly_lit(first_frame, shot, bullet_lane); };
    Screenshot firing = screenshot_once_holding_shows(
        "x", [&](const Screenshot& shot) { return bullets(shot) > 2 * bullet_pixels; }, "firing");
    EXPECT_GT(bullets(firing), 2 * bullet_pixels) << "more than two bullets";
    expect_clean_exit(end_with_escape(game));
}

// At 180 degrees a second the sprite turns by 50 degrees in under a third of a second.
TEST_F(RunningGame, HoldingRightTurnsTheShip)
{
    auto turned = [this](const Screenshot& shot) { return differing(first_frame, shot, ship_box) >= ship_area / 8; };
    Screenshot turning = screenshot_once_holding_shows("Right", turned, "turning");
    EXPECT_TRUE(turned(turning)) << differing(first_frame, turning, ship_box) << " pixels of the ship changed";
    expect_clean_exit(end_with_escape(game));
}

TEST_F(RunningGame, ClosingTheWindowEndsTheGameCleanly)
{
    ASSERT_GE(request_close("shieldfall"), 1);
    expect_clean_exit(game.wait(exit_timeout));
}

// The X server dropping the game's connection makes Xlib end the process
// from its error handler; the exit must not touch the GL context that the
// window library has already taken down.
TEST_F(RunningGame, LosingTheDisplayConnectionEndsWithoutACrash)
{
    ProcessOutcome kill = run_tool({"xdotool", "search", "--name", "shieldfall", "windowkill"});
    ASSERT_TRUE(kill.exited_with(0)) << kill.describe();
    ProcessOutcome outcome = game.wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.describe();
}

// The main loop allocates nothing per frame: a run that draws thousands of
// frames more makes exactly as many allocations as a short one.
std::size_t allocations_of_a_run(Seconds length)
{
    std::filesystem::path report = artifact_path(".allocations");
    std::filesystem::remove(report);
    // Under AddressSanitizer the counting operator new and the sanitizer's
    // own both serve the GL driver's C++ code, which then frees with the
    // other kind: not a fault of the game's.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    std::string sanitizer = std::string(asan_options ? asan_options : "") + ":alloc_dealloc_mismatch=0";
    ChildProcess game = start_game(source_dir,
                                   {{"SHIELDFALL_ALLOCATION_REPORT", report.string()},
                                    {"ASAN_OPTIONS", sanitizer}},
                                   native_game(SHIELDFALL_COUNTING_EXE));
    wait_for_first_frame(game, "counting-first-frame");
    std::this_thread::sleep_for(length);
    expect_clean_exit(end_with_escape(game));
    std::string count = read_file(report);
    EXPECT_FALSE(count.empty()) << "no allocation report";
    return count.empty() ? 0 : std::stoul(count);
}

TEST(MainLoop, AllocatesNothingPerFrame)
{
    if (!game_under_test().is_this_build())
        GTEST_SKIP() << "counts what this build's own counting game allocates, which says nothing about "
                     << game_under_test().describe();
    std::size_t short_run = allocations_of_a_run(Seconds{0.5});
    std::size_t long_run = allocations_of_a_run(Seconds{2.5});
    EXPECT_GT(short_run, 0u) << "the counter counts";
    EXPECT_EQ(long_run, short_run);
}

} // namespace

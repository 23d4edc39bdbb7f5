// The picture of the game under test against the build's own game's, pixel for pixel.
// The game under test shows the build's own game's picture pixel for pixel:
// on the same display, at the centre of a larger one, and scaled by 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "game_harness.h"
#include "scaled_picture.h"
#include "x_screen.h"
#include "support/png_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The picture compared is taken this long after the first frame; the build's
// own game is taken before and after it, so that whatever moves between its
// two pictures (the enemy ships turning, their lights, the HUD) is known to.
constexpr Seconds native_early{1.0};
constexpr Seconds compared_at{2.0};
constexpr Seconds native_late{3.0};
constexpr int screen_width = 640;
constexpr int screen_height = 480;
// The HUD's four right-aligned lines of up to 20 glyphs of 8 x 8 pixels,
// whose numbers and width vary.
constexpr Box hud_box{480, 0, 640, 32};
// The 64 x 64 pixels around the player's ship.
constexpr Box centre_box{288, 208, 352, 272};
// A moving pixel also rules out its neighbours this far away: a turning
// ship is somewhere else between the two pictures.
constexpr int moving_margin = 8;
// Less than this and the comparison would say little: the still part of the
// picture is about 97% of the screen with some 3,800 lit pixels (stars and
// labels), and the player's ship lights about 260.
constexpr int min_still_percent = 80;
constexpr int min_still_lit = 1000;
constexpr int min_ship_pixels = 150;

// The build's own game on the tests' display, twice.
struct NativePictures {
    Screenshot early;
    Screenshot late;
};

// The game's screen that long after its first frame (first_frame_at), or an
// empty picture (and a failure) if it has ended by then.
Screenshot screenshot_after(ChildProcess& game, Clock::time_point first_frame_at, Seconds after,
                            std::string_view name)
{
    std::this_thread::sleep_until(first_frame_at + std::chrono::duration_cast<Clock::duration>(after));
    if (!game.running()) {
        ADD_FAILURE() << "the game ended by itself within " << after.count()
                      << " s: " << game.wait(Seconds{0}).describe();
        return {};
    }
    return take_screenshot(name);
}

// Taken once, by the first test that needs them.
const NativePictures& native_pictures()
{
    static const NativePictures pictures = [] {
        NativePictures result;
        ChildProcess game = start_game(source_dir, {}, native_game());
        if (wait_for_first_frame(game, "native-first-frame").rgb.empty()) return result;
        Clock::time_point first_frame_at = Clock::now();
        result.early = screenshot_after(game, first_frame_at, native_early, "native-early");
        result.late = screenshot_after(game, first_frame_at, native_late, "native-late");
        expect_clean_exit(end_with_escape(game));
        return result;
    }();
    return pictures;
}

// The game under test started, its screen compared_at after the first frame,
// then ended with Escape.
Screenshot settled_picture_of_game_under_test(const GameCommand& game_command = game_under_test())
{
    ChildProcess game = start_game(source_dir, {}, game_command);
    if (wait_for_first_frame(game, "first-frame").rgb.empty()) return {};
    Screenshot shot = screenshot_after(game, Clock::now(), compared_at, "compared");
    expect_clean_exit(end_with_escape(game));
    return shot;
}

// One flag a pixel, row by row.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> set;

    bool at(int x, int y) const { return set[static_cast<std::size_t>(y) * width + x] != 0; }
};

Mask differing_pixels(const Screenshot& a, const Screenshot& b)
{
    Mask mask{a.width, a.height, std::vector<unsigned char>(a.rgb.size() / 3)};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) mask.set[static_cast<std::size_t>(y) * a.width + x] = a.at(x, y) != b.at(x, y);
    return mask;
}

// Every pixel within the margin (a square) of a set one becomes set: rows
// first, then columns.
Mask widened(const Mask& mask, int margin)
{
    auto pass = [margin](const Mask& in, int dx, int dy) {
        Mask out{in.width, in.height, std::vector<unsigned char>(in.set.size())};
        for (int y = 0; y < in.height; ++y) {
            for (int x = 0; x < in.width; ++x) {
                bool any = false;
                for (int d = -margin; d <= margin && !any; ++d) {
                    int sx = x + d * dx;
                    int sy = y + d * dy;
                    any = sx >= 0 && sx < in.width && sy >= 0 && sy < in.height && in.at(sx, sy);
                }
                out.set[static_cast<std::size_t>(y) * in.width + x] = any;
            }
        }
        return out;
    };
    return pass(pass(mask, 1, 0), 0, 1);
}

// White where the pictures differ, for a look at a failure.
void save_mask(const Mask& mask, std::string_view name)
{
    std::vector<std::uint16_t> grey(mask.set.size());
    std::transform(mask.set.begin(), mask.set.end(), grey.begin(), [](unsigned char set) { return set ? 255 : 0; });
    std::string suffix = ".";
    suffix.append(name).append(".png");
    std::string file = encode_png(
        {static_cast<std::uint32_t>(mask.width), static_cast<std::uint32_t>(mask.height), 8, 0, grey});
    std::ofstream(artifact_path(suffix), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

struct Comparison {
    int still = 0; // pixels that stand still in the native pictures, the HUD left out
    int still_lit = 0;
    int still_differing = 0;
    int centre_lit = 0;
    int centre_differing = 0;

    std::string describe() const
    {
        std::ostringstream text;
        text << still << " pixels stand still, " << still_lit << " of them lit, " << still_differing
             << " differ; centre 64 x 64: " << centre_lit << " lit, " << centre_differing << " differ";
        return text.str();
    }
};

// Where the build's own picture stands still (the star field, as the camera
// rests on the player; the player's ship; the ship labels), the same Mesa
// renders both builds' pictures, so they must match pixel for pixel: a
// picture shifted, scaled or drawn from other stars differs in most of its
// star pixels.
Comparison compare_with_native(const NativePictures& native, const Screenshot& shot)
{
    Mask moving = widened(differing_pixels(native.early, native.late), moving_margin);
    Mask differing = differing_pixels(native.early, shot);
    save_mask(differing, "differing");
    Comparison result;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            bool lit = is_lit(native.early.at(x, y));
            bool differs = differing.at(x, y);
            if (centre_box.contains(x, y)) {
                result.centre_lit += lit;
                result.centre_differing += differs;
            }
            if (moving.at(x, y) || hud_box.contains(x, y)) continue;
            ++result.still;
            result.still_lit += lit;
            result.still_differing += differs;
        }
    }
    return result;
}

bool has_screen_size(const Screenshot& shot)
{
    return shot.width == screen_width && shot.height == screen_height;
}

void expect_native_picture(const Screenshot& shot)
{
    const NativePictures& native = native_pictures();
    ASSERT_TRUE(has_screen_size(native.early) && has_screen_size(native.late))
        << "no native pictures of 640 x 480 to compare with";
    ASSERT_TRUE(has_screen_size(shot)) << "no picture of 640 x 480 to compare";
    Comparison comparison = compare_with_native(native, shot);
    std::printf("against the native pictures: %s\n", comparison.describe().c_str());
    ASSERT_GE(comparison.still, screen_width * screen_height * min_still_percent / 100)
        << "too little to compare: " << comparison.describe();
    ASSERT_GE(comparison.still_lit, min_still_lit) << "too little to compare: " << comparison.describe();
    ASSERT_GE(comparison.centre_lit, min_ship_pixels) << "too little to compare: " << comparison.describe();
    EXPECT_EQ(comparison.still_differing, 0) << comparison.describe();
    EXPECT_EQ(comparison.centre_differing, 0) << comparison.describe();
}

// For the build's own game this is the same program run twice: the still
// part of its picture does not depend on the run.
TEST(SamePicture, AsTheNativeGameOnTheSameDisplay)
{
    native_pictures();
    expect_native_picture(settled_picture_of_game_under_test());
}

// A full-screen window on a display that cannot switch to 640 x 480 covers
// it at its own size, the picture at its centre: at its own size where no
// larger whole factor fits, nothing drawn beside it.
TEST(SamePicture, AtTheCentreOfALargerDisplayWithoutItsMode)
{
    native_pictures(); // on the tests' own 640 x 480 display
    PrivateDisplay large(1024, 768);
    ASSERT_TRUE(large.started());
    Screenshot shot = settled_picture_of_game_under_test();
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(shot.height, 768);
    Box centre{192, 144, 192 + screen_width, 144 + screen_height};
    EXPECT_EQ(lit_around(shot, {0, 0, shot.width, shot.height}, centre), 0)
        << "lit pixels around the picture";
    expect_native_picture(shot.crop(centre));
}

// --borderless leaves a 1920 x 1080 screen at its mode, though it could
// switch, and scales the picture by 2 at its centre: every block of 2 x 2
// pixels is one pixel of the native picture.
TEST(SamePicture, ScaledByTwoBorderlessOnALargerDisplay)
{
    native_pictures();
    PrivateDisplay large(1920, 1080);
    ASSERT_TRUE(large.started());
    add_switchable_mode();
    Screenshot shot = settled_picture_of_game_under_test(game_with({"--borderless"}));
    EXPECT_EQ(screen_mode(), "1920x1080");
    const ScaledPlace place{320, 60, 2};
    expect_scaled_picture(shot, 1920, 1080, place);
    expect_native_picture(unscaled(shot, place));
}

} // namespace

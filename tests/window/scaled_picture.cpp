// The picture scaled on the screen: unscaling it, its blocks, waiting for it in its place.
#include "scaled_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "hud_reader.h"

// Checks a screenshot for a 640 x 480 picture enlarged by a whole factor. One pixel is sampled
// from each block to rebuild the small picture, each block is tested for a single colour, and lit
// pixels outside the place are counted. The waiting loop runs these on fresh screenshots, sampling
// first because that step also tells whether the place fits on the shot; the one-shot check goes
// straight to the two counts.
Screenshot unscaled(const Screenshot& shot, const ScaledPlace& place)
{
    Screenshot picture;
    Box box = place.box();
    // A place reaching past the shot gives a picture with no pixels, which the waiting loop takes
    // as not there yet.
    if (box.left < 0 || box.top < 0 || box.right > shot.width || box.bottom > shot.height) return picture;
    picture.width = 640;
    picture.height = 480;
    // With factor 2 and left 100, x runs 100, 102 up to 1378: 640 samples a row.
    for (int y = box.top; y < box.bottom; y += place.factor) {
        for (int x = box.left; x < box.right; x += place.factor) {
            Rgb pixel = shot.at(x, y);
            picture.rgb.insert(picture.rgb.end(), {static_cast<unsigned char>(pixel.r),
                                                   static_cast<unsigned char>(pixel.g),
                                                   static_cast<unsigned char>(pixel.b)});
        }
    }
    return picture;
}

int uneven_blocks(const Screenshot& shot, const ScaledPlace& place)
{
    Box box = place.box();
    int uneven = 0;
    for (int top = box.top; top < box.bottom; top += place.factor) {
        for (int left = box.left; left < box.right; left += place.factor) {
            Rgb first = shot.at(left, top);
            Box block{left, top, left + place.factor, top + place.factor};
            // The comparison adds 1 for a block with any differing pixel: at factor 3, fewer than
            // 9 matches. At factor 1 a block always matches itself.
            uneven += shot.count(block, [first](Rgb pixel) { return pixel == first; }) !=
                      place.factor * place.factor;
        }
    }
    return uneven;
}

int lit_around(const Screenshot& shot, Box area, Box box)
{
    return shot.count(area, is_lit) - shot.count(box, is_lit);
}

void expect_scaled_picture(const Screenshot& shot, int screen_width, int screen_height, const ScaledPlace& place)
{
    ASSERT_EQ(shot.width, screen_width);
    ASSERT_EQ(shot.height, screen_height);
    EXPECT_EQ(uneven_blocks(shot, place), 0);
    EXPECT_EQ(lit_around(shot, {0, 0, shot.width, shot.height}, place.box()), 0) << "lit pixels around the picture";
}

Screenshot wait_for_scaled_picture(ChildProcess& game, Box area, const ScaledPlace& place, std::string_view name)
{
    // A window just moved or resized shows what was there before until its
    // next frame is drawn: only the whole picture as wanted counts.
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    std::string last = "no screenshot";
    // The time is checked only between rounds, so a screenshot begun before the deadline still
    // counts.
    while (std::chrono::steady_clock::now() < deadline) {
        if (!game.running()) {
            ADD_FAILURE() << name << ": the game ended before its picture was in its place: "
                          << game.wait(Seconds{0}).describe();
            return {};
        }
        Screenshot shot = take_screenshot(name);
        Screenshot picture = unscaled(shot, place);
        bool hud = !picture.rgb.empty() && !read_hud_line(picture, "FPS:").empty();
        // The counts wait for the HUD, which also proves the place lies within the shot; -1 marks
        // them as not taken.
        int uneven = hud ? uneven_blocks(shot, place) : -1;
        int around = hud ? lit_around(shot, area, place.box()) : -1;
        if (hud && uneven == 0 && around == 0) return shot;
        last = !hud ? "no HUD there" : std::to_string(uneven) + " blocks of " + std::to_string(place.factor) +
                                           " x " + std::to_string(place.factor) + " pixels not of one colour, " +
                                           std::to_string(around) + " lit pixels around the picture";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << name << ": no picture at " << place.left << "," << place.top << " scaled by " << place.factor
                  << " after " << start_timeout.count() << " s: " << last;
    return {};
}

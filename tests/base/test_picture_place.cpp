// Tests of the picture's place in a framebuffer: whole factors, centring, shrinking, odd sizes.
#include <gtest/gtest.h>

#include "base/picture_place.h"

// Found by gtest beside the record, which is in no namespace.
static void PrintTo(const PictureArea& area, std::ostream* out)
{
    *out << area.width << "x" << area.height << " at " << area.x << "," << area.y << " in "
         << area.framebuffer.width << "x" << area.framebuffer.height;
}

namespace {

constexpr PixelSize picture{640, 480};

struct Case {
    PixelSize framebuffer;
    PixelSize room;
    int x, y, width, height; // GL's window coordinates: y from the bottom
};

TEST(PicturePlace, LargestWholeFactorCentredOrShrunkToFit)
{
    const Case cases[] = {
        // The picture's own size: the picture is the framebuffer.
        {{640, 480}, {640, 480}, 0, 0, 640, 480},
        // Whole factors, limited by the height or by the width, centred.
        {{1920, 1080}, {1920, 1080}, 320, 60, 1280, 960},
        {{1280, 960}, {1280, 960}, 0, 0, 1280, 960},
        {{2560, 1440}, {2560, 1440}, 320, 0, 1920, 1440},
        {{3840, 2160}, {3840, 2160}, 640, 120, 2560, 1920},
        {{1280, 2000}, {1280, 2000}, 0, 520, 1280, 960},
        // One pixel short of a factor: the one below it.
        {{1279, 960}, {1279, 960}, 319, 240, 640, 480},
        {{1280, 959}, {1280, 959}, 320, 239, 640, 480},
        // Odd margins: the extra pixel goes to the right and the top.
        {{1921, 1081}, {1921, 1081}, 320, 60, 1280, 960},
        {{641, 481}, {641, 481}, 0, 0, 640, 480},
        // Smaller than the picture: shrunk to fit, proportions kept, centred.
        {{320, 240}, {320, 240}, 0, 0, 320, 240},
        {{500, 300}, {500, 300}, 50, 0, 400, 300},
        {{400, 400}, {400, 400}, 0, 50, 400, 300},
        {{641, 479}, {641, 479}, 1, 0, 638, 479},
        {{639, 480}, {639, 480}, 0, 0, 639, 479},
        {{1, 1}, {1, 1}, 0, 0, 1, 0},
        // A full-screen window that a window manager left larger than the
        // switched mode: the mode's part at the top-left corner is shown.
        {{1920, 1080}, {640, 480}, 0, 600, 640, 480},
        {{1920, 1080}, {1280, 1024}, 0, 88, 1280, 960},
        // A room said larger than the framebuffer counts as the framebuffer.
        {{800, 600}, {1920, 1080}, 80, 60, 640, 480},
        // Nothing to show in.
        {{0, 0}, {0, 0}, 0, 0, 0, 0},
        {{1920, 0}, {1920, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PictureArea expected{c.x, c.y, c.width, c.height, c.framebuffer};
        EXPECT_EQ(place_picture(picture, c.framebuffer, c.room), expected)
            << c.framebuffer.width << "x" << c.framebuffer.height << ", room " << c.room.width << "x"
            << c.room.height;
    }
}

TEST(PicturePlace, WholeFactorOfTheRoom)
{
    EXPECT_EQ(whole_factor(picture, {1920, 1080}), 2);
    EXPECT_EQ(whole_factor(picture, {3840, 2160}), 4);
    EXPECT_EQ(whole_factor(picture, {640, 480}), 1);
    EXPECT_EQ(whole_factor(picture, {639, 1080}), 0);
    EXPECT_EQ(whole_factor(picture, {-640, 480}), 0);
    EXPECT_EQ(whole_factor({0, 480}, {1920, 1080}), 0);
}

} // namespace

// Tests of the window icon built into the program: the set decoded, a damaged picture left out.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <vector>

#include "app/window_icon.h"

namespace {

TEST(WindowIcon, TheProgramCarriesTheIconSetSmallestFirst)
{
    const WindowIcon icon = decode_window_icon();
    std::vector<int> sizes;
    for (const WindowIconImage& image : icon.images) {
        EXPECT_EQ(image.width, image.height);
        ASSERT_NE(image.rgba, nullptr);
        // The badge is round: its corners are clear, its centre opaque.
        EXPECT_EQ(image.rgba[3], 0) << image.width;
        const int centre = (image.height / 2 * image.width + image.width / 2) * 4;
        EXPECT_EQ(image.rgba[centre + 3], 255) << image.width;
        sizes.push_back(image.width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

// The icon is only looks: a picture that does not decode is left out, and
// the rest are the window's.
TEST(WindowIcon, APictureThatDoesNotDecodeIsLeftOut)
{
    const std::array<unsigned char, 12> damaged = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    const std::span<const std::span<const unsigned char>> built_in = window_icon_files();
    const std::vector<std::span<const unsigned char>> files = {damaged, built_in.front(), {}, built_in.back()};
    const WindowIcon icon = decode_window_icon(files);
    ASSERT_EQ(icon.images.size(), 2u);
    EXPECT_EQ(icon.images[0].width, 16);
    EXPECT_EQ(icon.images[1].width, 256);
    EXPECT_EQ(icon.pixels.size(), 2u);
}

} // namespace

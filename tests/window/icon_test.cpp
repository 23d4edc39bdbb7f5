// The game window's icon as task bars read it: its _NET_WM_ICON, picture for picture.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game_harness.h"

namespace {

// One picture of an X window's icon: ARGB cardinals with straight alpha, rows from the top.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

const int icon_sizes[] = {16, 32, 48, 64, 128, 256};

// The icon set's picture of that size as packaging/icons/ holds it.
IconPicture icon_file_picture(int size)
{
    const std::string path = (source_dir / "packaging" / "icons" / ("shieldfall-" + std::to_string(size) + ".png")).string();
    IconPicture picture;
    int channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> rgba(
        stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4), stbi_image_free);
    EXPECT_TRUE(rgba) << "cannot read " << path;
    if (!rgba) return {};
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const unsigned char* t = rgba.get() + 4 * i;
        picture.argb.push_back(std::uint32_t{t[3]} << 24 | std::uint32_t{t[0]} << 16 | std::uint32_t{t[1]} << 8 | t[2]);
    }
    return picture;
}

// The window's _NET_WM_ICON, as xprop prints it: width, height and the
// pixels of each picture in turn. Empty when the window has none.
std::vector<IconPicture> net_wm_icon(const std::string& window)
{
    const std::string text = run_tool({"xprop", "-len", "16000000", "-id", window, "-f", "_NET_WM_ICON", "32c",
                                       " = $0+\\n", "_NET_WM_ICON"})
                                 .out;
    std::vector<std::uint32_t> values;
    const std::size_t equals = text.find(" = ");
    if (equals == std::string::npos) return {};
    for (const char* at = text.c_str() + equals + 3; *at != '\0' && *at != '\n';) {
        char* end = nullptr;
        values.push_back(static_cast<std::uint32_t>(std::strtoul(at, &end, 10)));
        if (end == at) break;
        at = end + (*end == ',' ? 1 : 0);
    }
    std::vector<IconPicture> pictures;
    for (std::size_t at = 0; at + 2 <= values.size();) {
        IconPicture picture{static_cast<int>(values[at]), static_cast<int>(values[at + 1]), {}};
        const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
        at += 2;
        if (values.size() - at < count) break;
        picture.argb.assign(values.begin() + static_cast<std::ptrdiff_t>(at),
                            values.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The game's windows: its own (and, under Wine, those Wine keeps beside it).
std::vector<std::string> game_windows()
{
    std::istringstream found(run_tool({"xdotool", "search", "--name", "^shieldfall$"}).out);
    std::vector<std::string> windows;
    for (std::string window; found >> window;) windows.push_back(window);
    return windows;
}

TEST(WindowIcon, IsTheIconSetPictureForPicture)
{
    ChildProcess game = start_game(source_dir);
    wait_for_first_frame(game, "first-frame");
    std::vector<IconPicture> icon;
    for (const std::string& window : game_windows())
        if (icon.empty()) icon = net_wm_icon(window);
    ASSERT_FALSE(icon.empty()) << "no window named shieldfall has a _NET_WM_ICON";
    std::vector<int> sizes;
    for (const IconPicture& picture : icon) {
        SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
        EXPECT_EQ(picture.width, picture.height);
        const IconPicture expected = icon_file_picture(picture.width);
        EXPECT_EQ(picture.argb, expected.argb) << "not the icon set's picture of that size";
        sizes.push_back(picture.width);
    }
    // GLFW hands X every size; Wine passes on what Windows programs keep of
    // it, one large and one small picture.
    if (game_under_test().is_windows_program())
        EXPECT_EQ(sizes, (std::vector<int>{32, 16}));
    else
        EXPECT_EQ(sizes, std::vector<int>(std::begin(icon_sizes), std::end(icon_sizes)));
    expect_clean_exit(end_with_escape(game));
}

} // namespace

// The README's pictures show the game as it runs now: the frame rate, the borderless picture.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_harness.h"
#include "hud_reader.h"
#include "scaled_picture.h"

namespace {

// The game paces itself to 60 frames a second where the swap does not wait
// (Xvfb, where scripts/make-demo takes the pictures); the HUD averages the
// last 60 frames, so the screen grab's own pauses move it by a few.
constexpr double least_fps = 54.0;
constexpr double most_fps = 66.0;

// The top rows of an RGBA picture, where the HUD's four lines of 8 x 8 glyphs are.
Screenshot hud_rows(const unsigned char* rgba, int width, int height)
{
    Screenshot picture;
    picture.width = width;
    picture.height = std::min(height, 4 * 8);
    for (int i = 0; i < width * picture.height; ++i)
        picture.rgb.insert(picture.rgb.end(), rgba + 4 * i, rgba + 4 * i + 3);
    return picture;
}

// The HUD of every frame of the GIF, as shown: stb_image composes each
// frame on the ones before.
std::vector<Screenshot> gif_frames(const std::filesystem::path& path)
{
    const std::string file = read_file(path);
    int* delays = nullptr;
    int width = 0;
    int height = 0;
    int frames = 0;
    int channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load_gif_from_memory(reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size()),
                                  &delays, &width, &height, &frames, &channels, 4),
        stbi_image_free);
    stbi_image_free(delays);
    EXPECT_TRUE(pixels) << "cannot read " << path;
    std::vector<Screenshot> result;
    for (int frame = 0; pixels && frame < frames; ++frame)
        result.push_back(hud_rows(pixels.get() + static_cast<std::size_t>(frame) * width * height * 4, width, height));
    return result;
}

class ReadmePictures : public testing::Test {
protected:
    void SetUp() override
    {
        if (!game_under_test().is_this_build()) GTEST_SKIP() << "about the committed pictures, not a build";
    }
};

TEST_F(ReadmePictures, EveryFrameOfTheDemoShowsAFrameRateNearSixty)
{
#if defined(__SANITIZE_ADDRESS__)
    // The decoder grows one buffer frame by frame; the sanitizer's allocator
    // copies it each time, seconds in all, to check a committed file.
    GTEST_SKIP() << "the committed GIF is checked by the build without sanitizers";
#endif
    const std::vector<Screenshot> frames = gif_frames(source_dir / "docs" / "demo.gif");
    ASSERT_GE(frames.size(), 60u) << "the demo is some seconds at 15 pictures a second";
    std::vector<double> rates;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::optional<double> fps = read_hud_value(frames[i], "FPS:");
        ASSERT_TRUE(fps) << "frame " << i << ": HUD \"" << read_hud_line(frames[i], "FPS:") << "\"";
        EXPECT_GE(*fps, least_fps) << "frame " << i;
        EXPECT_LE(*fps, most_fps) << "frame " << i;
        rates.push_back(*fps);
    }
    RecordProperty("least_fps", testing::PrintToString(*std::min_element(rates.begin(), rates.end())));
    RecordProperty("most_fps", testing::PrintToString(*std::max_element(rates.begin(), rates.end())));
}

TEST_F(ReadmePictures, TheScreenshotShowsTheFrameTimesOfAPacedGame)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::string path = (source_dir / "docs" / "screenshot.png").string();
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(stbi_load(path.c_str(), &width, &height, &channels, 4),
                                                           stbi_image_free);
    ASSERT_TRUE(pixels) << "cannot read " << path;
    const Screenshot shot = hud_rows(pixels.get(), width, height);
    std::optional<double> fps = read_hud_value(shot, "FPS:");
    ASSERT_TRUE(fps) << "HUD: \"" << read_hud_line(shot, "FPS:") << "\"";
    EXPECT_GE(*fps, least_fps);
    EXPECT_LE(*fps, most_fps);
    // Milliseconds: no frame drawn in no time, none of a stall.
    for (const char* label : {"MIN:", "AVG:", "MAX:"}) {
        std::optional<double> time = read_hud_value(shot, label);
        ASSERT_TRUE(time) << label << " \"" << read_hud_line(shot, label) << "\"";
        EXPECT_GT(*time, 1.0) << label;
        EXPECT_LT(*time, 100.0) << label;
    }
}

// The borderless full screen's picture: the 1920 x 1080 screen with the
// picture scaled by 2 at its centre, every pixel a square of 2 x 2, black
// around it, and the HUD of a paced game in it.
TEST_F(ReadmePictures, TheBorderlessScreenshotShowsThePictureTwiceAsLargeAtTheCentre)
{
    const Screenshot shot = read_picture(source_dir / "docs" / "borderless.png");
    const ScaledPlace place{320, 60, 2};
    expect_scaled_picture(shot, 1920, 1080, place);
    std::optional<double> fps = read_hud_value(unscaled(shot, place), "FPS:");
    ASSERT_TRUE(fps) << "HUD: \"" << read_hud_line(unscaled(shot, place), "FPS:") << "\"";
    EXPECT_GE(*fps, least_fps);
    EXPECT_LE(*fps, most_fps);
}

} // namespace

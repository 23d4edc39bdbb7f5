// A screen of the test's own that can switch to the game's mode, for the tests of video modes.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "game_harness.h"
#include "x_screen.h"

// A 1920 x 1080 Xvfb screen of the test's own, with the 640 x 480 mode to
// switch to and no window manager. `Base` is testing::Test or a
// testing::TestWithParam. Skipped for a game that is not this build's
// own: a Windows build under Wine goes through Wine's display driver.
template <class Base = testing::Test>
class SwitchingScreenTest : public Base {
protected:
    void SetUp() override
    {
        if (!game_under_test().is_this_build()) GTEST_SKIP() << "X video modes under the native game only";
        display.emplace(1920, 1080);
        ASSERT_TRUE(display->started());
        add_switchable_mode();
        ASSERT_EQ(screen_mode(), "1920x1080");
    }

    // The game started so, its first frame on the screen, which it has switched.
    ChildProcess start_switched(const Command& command)
    {
        ChildProcess game = start_game(command);
        wait_for_first_frame(game, "first-frame");
        EXPECT_EQ(screen_mode(), "640x480") << "the game did not switch the screen";
        return game;
    }

    std::optional<PrivateDisplay> display;
};

// A display of the test process's own, so that ctest can run the real-window tests side by side.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "game_harness.h"

namespace {

// With SHIELDFALL_OWN_DISPLAY set (ctest sets it for every real-window
// test), the process starts an Xvfb of 640 x 480 before its first test and
// DISPLAY names it until the last has ended; the X server dies with the
// process, however it ends. Set to "side-by-side", for tests that run beside
// others, it also has the games draw with one llvmpipe thread (unless
// LP_NUM_THREADS says otherwise) instead of one a core, so that they do not
// starve one another; the tests that run alone keep Mesa's default, as
// players do. Without it the tests take the display in DISPLAY, as the
// Windows suite gives them one with its Wine session.
class OwnDisplay : public testing::Environment {
public:
    void SetUp() override
    {
        const char* own = std::getenv("SHIELDFALL_OWN_DISPLAY");
        if (own == nullptr) return;
        // Not the developer's desktop: nothing of these tests goes there.
        unsetenv("DISPLAY");
        if (std::string_view(own) == "side-by-side") setenv("LP_NUM_THREADS", "1", 0);
        display.emplace(640, 480);
        ASSERT_TRUE(display->started()) << "no display of the test's own";
        ASSERT_TRUE(hold_display());
    }

    void TearDown() override { display.reset(); }

private:
    std::optional<PrivateDisplay> display;
};

[[maybe_unused]] testing::Environment* const own_display = testing::AddGlobalTestEnvironment(new OwnDisplay);

} // namespace

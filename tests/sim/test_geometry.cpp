// Tests of fixed-point positions, wrap arithmetic, truncation and the screen transform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "sim/geometry.h"
#include "support/sim_helpers.h"

namespace {

constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();

} // namespace

// Expected values are the exact results reduced modulo 2^32 into the signed range. For example,
// i32_max + i32_max is 2^32 - 2, which comes out as -2, while -1 - i32_min is exactly i32_max and
// needs no wrap.
TEST(WrapArithmetic, WrapsAroundAt32Bits)
{
    struct Case {
        std::int32_t a, b, sum, difference;
    };
    const Case cases[] = {
        {5, 7, 12, -2},
        {i32_max, 1, i32_min, i32_max - 1},
        {i32_min, -1, i32_max, i32_min + 1},
        {i32_min, 1, i32_min + 1, i32_max},
        {i32_max, i32_max, -2, 0},
        {i32_min, i32_min, 0, 0},
        {-1, i32_min, i32_max, i32_max},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(wrap_sub(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

TEST(TruncToI32, TruncatesTowardZeroAndClampsTheRest)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        std::int32_t expected;
    };
    // Floats just below 2^31 are 128 apart, so 2147483520 is the last one under the upper limit,
    // and i32_max itself has no exact float. Beyond -2^31 the spacing is 256, which makes
    // -2147483904 the first float past the lower limit. NaN has no nearest integer and must give
    // 0. A plain cast of NaN or of an out-of-range value would be undefined behaviour.
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {2.9f, 2},
        {-2.9f, -2},
        {0.999f, 0},
        {-0.999f, 0},
        {12.8f, 12},
        {-12.8f, -12},
        // The largest floats that still fit.
        {2147483520.0f, 2147483520},
        {-2147483648.0f, i32_min},
        // Out of range: clamped.
        {2147483648.0f, i32_max},
        {1e20f, i32_max},
        {-2147483904.0f, i32_min},
        {-1e20f, i32_min},
        {inf, i32_max},
        {-inf, i32_min},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(trunc_to_i32(c.value), c.expected) << c.value;
}

TEST(MoveStep, AddsTheTruncatedVelocityTimes256)
{
    struct Case {
        Vec2 vel;
        std::int32_t dx, dy;
    };
    // The product is truncated before it is added, so a component smaller than 1/256 in magnitude
    // gives no movement, however many steps are taken.
    const Case cases[] = {
        {{0.05f, 0.0f}, 12, 0},     // 12.8 truncated
        {{-0.05f, 0.05f}, -12, 12},
        {{-0.001f, 0.001f}, 0, 0},  // -0.256 truncates to 0
        {{0.25f, -0.25f}, 64, -64},
        {{1.5f, 4.0f}, 384, 1024},
    };
    // Small coordinates keep the plain additions in the expectations below clear of signed
    // overflow.
    const FixedPos start{1000, -2000};
    for (const Case& c : cases) {
        FixedPos moved = move_step(start, c.vel);
        EXPECT_EQ(moved.x, start.x + c.dx) << c.vel.x;
        EXPECT_EQ(moved.y, start.y + c.dy) << c.vel.y;
    }
}

TEST(MoveStep, WrapsAtTheEdgeAndClampsHugeVelocities)
{
    // The step is 12 units: i32_max - 5 + 12 passes the top by 7 and lands on i32_min + 6; y
    // mirrors this downwards.
    EXPECT_EQ(move_step({i32_max - 5, i32_min + 5}, {0.05f, -0.05f}),
              (FixedPos{i32_min + 6, i32_max - 6}));
    // A product beyond 32 bits adds the clamped step, wrapping.
    EXPECT_EQ(move_step({1, -1}, {1e30f, -1e30f}), (FixedPos{i32_min, i32_max}));
    // A NaN component truncates to a step of 0, so the position stays put.
    EXPECT_EQ(move_step({7, 7}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}), (FixedPos{7, 7}));
}

TEST(ScreenPos, CentresTheCameraAndWrapsTheDifference)
{
    struct Case {
        FixedPos p, camera;
        std::int32_t x, y;
    };
    // With 256 units to a pixel, the centre (320, 240) is added before truncation: -255 units give
    // 240 - 0.996 = 239.004, hence 239. Truncating the offset first would give 240.
    const Case cases[] = {
        {{81920, 61440}, {81920, 61440}, 320, 240},
        {{81920 + 256 * 10, 61440 - 256 * 20}, {81920, 61440}, 330, 220},
        // 255 units are less than a pixel: truncated.
        {{255, -255}, {0, 0}, 320, 239},
        // -320.5 px lands at -0.5, which truncates toward zero.
        {{-82048, 0}, {0, 0}, 0, 240},
        // Across the 32-bit edge: the difference is 1280 units, 5 pixels.
        {{i32_min + 640, i32_max - 639}, {i32_max - 639, i32_min + 640}, 325, 235},
    };
    for (const Case& c : cases) {
        ScreenPos s = screen_pos(c.p, c.camera);
        EXPECT_EQ(s.x, c.x) << c.p.x;
        EXPECT_EQ(s.y, c.y) << c.p.y;
    }
}

TEST(Turn, UnitSpinKeepsTheHeadingBitForBit)
{
    const Vec2 headings[] = {{1.0f, 0.0f},          {0.0f, 1.0f},          {-1.0f, 0.0f},
                             {0.6f, -0.8f},         {-0.70710677f, 0.70710677f},
                             {0.99862951f, 0.0523359589f}, {-0.3f, -0.95393920f}};
    for (Vec2 h : headings) {
        Vec2 turned = h;
        // A hundred repeats let even a last-bit rounding error per turn build up and show.
        for (int i = 0; i < 100; ++i) turned = turn(turned, {1.0f, 0.0f});
        EXPECT_TRUE(same_bits(turned, h)) << h.x << ", " << h.y;
    }
}

TEST(Turn, IsTheComplexProductWithoutRenormalising)
{
    // A quarter turn of (1, 0) gives the spin itself; two quarter turns point back.
    const Vec2 quarter{0.0f, 1.0f};
    EXPECT_EQ(turn({1.0f, 0.0f}, quarter), quarter);
    EXPECT_EQ(turn(turn({1.0f, 0.0f}, quarter), quarter), (Vec2{-1.0f, 0.0f}));
    // A spin longer than 1 grows the heading: nothing renormalises.
    Vec2 grown = turn({0.6f, 0.8f}, {2.0f, 0.0f});
    // Exact comparison works here because doubling a float only changes its exponent.
    EXPECT_EQ(grown, (Vec2{1.2f, 1.6f}));
}

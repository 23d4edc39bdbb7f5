// Tests of the cosine and sine: worked values, symmetries, and a sample against MPFR where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sim/entities.h"
#include "sim/random.h"
#include "sim/trig.h"

#if SHIELDFALL_HAVE_MPFR
#include "mpfr_trig.h"
#endif

namespace {

std::uint32_t bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

} // namespace

// The same function, worked out by the compiler and by the machine.
TEST(Trig, CompileTimeAndRunTimeGiveTheSameBits)
{
    constexpr float args[] = {0.05235988f, 1.0f, -2.5f, 6.2831855f, 0x1p-140f, 1.0e30f, 0.31415927f};
    constexpr float at_compile_time[][2] = {
        {cosine(args[0]), sine(args[0])}, {cosine(args[1]), sine(args[1])},
        {cosine(args[2]), sine(args[2])}, {cosine(args[3]), sine(args[3])},
        {cosine(args[4]), sine(args[4])}, {cosine(args[5]), sine(args[5])},
        {cosine(args[6]), sine(args[6])}};
    for (std::size_t i = 0; i < std::size(args); ++i) {
        volatile float x = args[i];
        EXPECT_EQ(bits(cosine(x)), bits(at_compile_time[i][0])) << args[i];
        EXPECT_EQ(bits(sine(x)), bits(at_compile_time[i][1])) << args[i];
    }
}

// hi + lo rounds to the float nearest the sum, also when hi alone lies
// exactly halfway between two floats and lo decides.
TEST(Trig, DoubleDoubleRoundsOnceToTheNearestFloat)
{
    struct Case {
        double hi, lo;
        float nearest;
    };
    const Case cases[] = {
        {1.0 + 0x1p-24, 0x1p-80, 1.0f + 0x1p-23f},
        {1.0 + 0x1p-24, -0x1p-80, 1.0f},
        {1.0 + 0x1.8p-23, 0x1p-80, 1.0f + 0x1p-22f},
        {1.0 + 0x1.8p-23, -0x1p-80, 1.0f + 0x1p-23f},
        // Below a power of two the spacing halves.
        {1.0 - 0x1p-25, 0x1p-90, 1.0f},
        {1.0 - 0x1p-25, -0x1p-90, 1.0f - 0x1p-24f},
        {-(1.0 + 0x1p-24), -0x1p-80, -(1.0f + 0x1p-23f)},
        {-(1.0 + 0x1p-24), 0x1p-80, -1.0f},
        {0.75, 0.0, 0.75f},
        // Halfway between two subnormal floats.
        {0x1.8p-149, 0x1p-200, 0x1p-148f},
        {0x1.8p-149, -0x1p-200, 0x1p-149f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(DoubleDouble{c.hi, c.lo}.to_float()), bits(c.nearest))
            << std::hexfloat << c.hi << " + " << c.lo;
}

TEST(Trig, InfinitiesAndNaNGiveNaN)
{
    for (float x : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(cosine(x))) << x;
        EXPECT_TRUE(std::isnan(sine(x))) << x;
    }
}

#if SHIELDFALL_HAVE_MPFR

namespace {

// Arguments where mistakes would show: zeros, the smallest and largest
// floats, around multiples of pi/4 where the quadrant changes, powers of two
// up to the largest, and the arguments of the game's sweep whose exact
// cosine or sine comes closest to a midpoint between two floats.
std::vector<float> edge_arguments()
{
    std::vector<float> args = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               0x1.921fb4p-1f,
                               0x1.921fb6p-1f,
                               player_turn_angle,
                               0x1.20ffccp-7f,
                               0x1.e7061ep-2f,
                               16367173.0f * 0x1p72f};
    for (int k = -8; k <= 8; ++k) {
        float x = static_cast<float>(k) * 0.78539816f;
        args.push_back(x);
        args.push_back(std::nextafter(x, 100.0f));
        args.push_back(std::nextafter(x, -100.0f));
    }
    for (int e = -149; e < 128; ++e) args.push_back(std::ldexp(1.0f, e));
    return args;
}


// Counts the arguments whose cosine or sine differs from MPFR's in any bit,
// the sign of zero included, and names the first few.
struct AgainstMpfr {
    MpfrTrig mpfr;
    int wrong = 0;
    // The value before its last rounding against MPFR's at 128 bits.
    double worst_error = 0.0;
    mpfr_t exact, ours;

    AgainstMpfr()
    {
        mpfr_init2(exact, 128);
        mpfr_init2(ours, 256);
    }
    ~AgainstMpfr() { mpfr_clears(exact, ours, static_cast<mpfr_ptr>(nullptr)); }
    AgainstMpfr(const AgainstMpfr&) = delete;
    AgainstMpfr& operator=(const AgainstMpfr&) = delete;

    // No wrong result, and the margin that the correct rounding rests on:
    // the results stand at least 2^-29 of a spacing from float midpoints
    // (the closest the sweep found), far beyond an error of 2^-100.
    void expect_all_right() const
    {
        EXPECT_EQ(wrong, 0);
        EXPECT_LT(worst_error, 0x1p-100);
    }

    void measure_error(float x, bool want_sine)
    {
        float magnitude = std::fabs(x);
        mpfr_set_flt(ours, magnitude, MPFR_RNDN);
        if (want_sine)
            mpfr_sin(exact, ours, MPFR_RNDN);
        else
            mpfr_cos(exact, ours, MPFR_RNDN);
        if (mpfr_zero_p(exact)) return;
        DoubleDouble value = cosine_or_sine(magnitude, want_sine);
        mpfr_set_d(ours, value.hi, MPFR_RNDN);
        mpfr_add_d(ours, ours, value.lo, MPFR_RNDN);
        mpfr_sub(ours, ours, exact, MPFR_RNDN);
        mpfr_div(ours, ours, exact, MPFR_RNDN);
        worst_error = std::max(worst_error, std::fabs(mpfr_get_d(ours, MPFR_RNDN)));
    }

    void check(float x)
    {
        for (bool want_sine : {false, true}) {
            float ours = want_sine ? sine(x) : cosine(x);
            float expected = mpfr.rounded(x, want_sine);
            measure_error(x, want_sine);
            if (bits(ours) == bits(expected)) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << (want_sine ? "sin" : "cos") << "(" << std::hexfloat << x << ") = " << ours
                              << ", MPFR " << expected;
        }
    }
};

} // namespace

TEST(Trig, EdgeArgumentsAreCorrectlyRounded)
{
    AgainstMpfr check;
    for (float x : edge_arguments()) {
        check.check(x);
        check.check(-x);
    }
    check.expect_all_right();
}

// A sample of what the game computes: random_float draws through the three
// scalings of entities.h (scripts/trig-sweep takes every possible draw).
TEST(Trig, SampledGameArgumentsAreCorrectlyRounded)
{
    AgainstMpfr check;
    Mt19937 rng(20240917u);
    for (int i = 0; i < 50000; ++i) {
        float u = random_float(rng);
        check.check(full_turn_angle(u));
        check.check(ship_spin_angle(u));
        check.check(debris_spin_angle(u));
    }
    check.expect_all_right();
}

TEST(Trig, SampledFloatsFromMinusPiToTwoPiAreCorrectlyRounded)
{
    AgainstMpfr check;
    Mt19937 rng(77u);
    for (int i = 0; i < 25000; ++i) {
        // Every float from 0 to 2 pi equally likely (most of them lie near
        // 0), the negative ones down to -pi as well, then every value.
        float by_bits = std::bit_cast<float>(random_int(rng, bits(6.2831855f) + 1));
        check.check(by_bits);
        if (by_bits <= 3.1415927f) check.check(-by_bits);
        check.check(random_float(rng) * 9.424778f - 3.1415927f);
    }
    // Beyond, the reduction by the long 2/pi.
    for (int i = 0; i < 10000; ++i) {
        float any = std::bit_cast<float>(rng.next());
        if (std::isfinite(any)) check.check(any);
    }
    check.expect_all_right();
}

#endif

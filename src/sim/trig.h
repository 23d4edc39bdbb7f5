// Correctly rounded float cosine and sine from IEEE + - * / alone: the same bits on every platform.
#pragma once

#include <cstdint>

#include "base/bit_cast.h"

// cosine(x) and sine(x) are the exact cosine and sine of the float x rounded
// to the nearest float, for every finite x; NaN for infinities and NaN. They
// use no maths library: the result depends only on IEEE arithmetic in double
// (and integer arithmetic), which every platform rounds alike, so a recording
// made on one replays bit for bit on another. Evaluated at compile time where
// the argument is a constant.
//
// Method: the argument is reduced to r in [-pi/4, pi/4] and a quadrant with
// an exact product of its 24-bit mantissa by 288 bits of 2/pi; the cosine or
// sine of r comes from its Taylor series in double-double (about 106 bits);
// the sum is rounded to double by rounding to odd and then to float by
// rounding to nearest, which together round the sum to the nearest float
// exactly. Before that last rounding the value is within 2^-103 of the exact
// one, relatively, over every argument scripts/trig-sweep tries, while no
// exact result of those comes nearer to a midpoint between two floats than
// 2^-29 of their spacing (2^-53 relatively): the rounding cannot go wrong.
// The sweep checks every argument the game can produce, and samples of all
// floats, against MPFR.
constexpr float cosine(float x);
constexpr float sine(float x);

// An unevaluated sum hi + lo with |lo| at most half an ulp of hi.
struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;

    // Error-free transformations: the exact sum and product of two doubles.
    static constexpr DoubleDouble sum(double a, double b)
    {
        double s = a + b;
        double bb = s - a;
        return {s, (a - (s - bb)) + (b - bb)};
    }
    // Dekker's product: exact without a fused multiply-add.
    static constexpr DoubleDouble product(double a, double b)
    {
        constexpr double splitter = 134217729.0;  // 2^27 + 1
        double p = a * b;
        double ta = splitter * a, tb = splitter * b;
        double ah = ta - (ta - a), bh = tb - (tb - b);
        double al = a - ah, bl = b - bh;
        return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
    }
    // |a| >= |b| or a == 0.
    static constexpr DoubleDouble quick_sum(double a, double b)
    {
        double s = a + b;
        return {s, b - (s - a)};
    }

    constexpr DoubleDouble operator-() const { return {-hi, -lo}; }
    constexpr DoubleDouble operator+(DoubleDouble b) const
    {
        DoubleDouble s = sum(hi, b.hi);
        DoubleDouble t = sum(lo, b.lo);
        s = quick_sum(s.hi, s.lo + t.hi);
        return quick_sum(s.hi, s.lo + t.lo);
    }
    constexpr DoubleDouble operator*(DoubleDouble b) const
    {
        DoubleDouble p = product(hi, b.hi);
        return quick_sum(p.hi, p.lo + (hi * b.lo + lo * b.hi));
    }
    // Division by a whole number small enough to be exact in double.
    constexpr DoubleDouble operator/(double d) const
    {
        double q1 = hi / d;
        DoubleDouble p = product(q1, d);
        double q2 = (((hi - p.hi) - p.lo) + lo) / d;
        return quick_sum(q1, q2);
    }

    // The float nearest hi + lo: rounded to odd in double first (cut toward
    // zero, the last bit set if anything was cut), then to nearest float.
    // Rounding to odd keeps the information a second rounding needs as long
    // as it carries two more bits than the target, and 53 >= 24 + 2.
    constexpr float to_float() const
    {
        if (lo == 0.0) return static_cast<float>(hi);
        auto bits = bit_cast<std::uint64_t>(hi);
        // lo of the other sign: the exact sum lies below |hi|.
        if ((lo < 0.0) != (hi < 0.0)) --bits;
        return static_cast<float>(bit_cast<double>(bits | 1u));
    }
};

// The argument as r + quadrant * pi/2, r in [-pi/4, pi/4], for x >= 0.
struct QuarterTurns {
    DoubleDouble r;
    unsigned quadrant = 0;  // modulo 4
};

// 2/pi in binary, 288 bits after the point (it begins 0.1010 0010...).
inline constexpr std::uint32_t two_over_pi_bits[9] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599,
    0x3c439041, 0xfe5163ab, 0xdebbc561, 0xb7246e3a};

// x = m * 2^e (m an integer below 2^24, x >= pi/4) times 2/pi, modulo 4,
// exactly up to the bits of 2/pi left out. Bits of 2/pi worth 2^-i with
// i <= e - 2 give multiples of 4 and are skipped; six words from the one
// holding bit e - 1 leave at least 159 bits after the quadrant's point.
constexpr QuarterTurns reduce_quarter_turns(float x)
{
    auto bits = bit_cast<std::uint32_t>(x);
    std::uint64_t m = (bits & 0x7fffffu) | 0x800000u;  // x >= pi/4 is normal
    int e = static_cast<int>(bits >> 23) - 150;
    int first = e - 2 > 0 ? (e - 2) / 32 : 0;

    // P = m * window, least significant word first; x * 2/pi = P * 2^-point.
    constexpr int window = 6;
    std::uint32_t p[window + 1] = {};
    std::uint64_t carry = 0;
    for (int i = 0; i < window; ++i) {
        carry += m * two_over_pi_bits[first + window - 1 - i];
        p[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    p[window] = static_cast<std::uint32_t>(carry);
    int point = 32 * first + 32 * window - e;

    auto bit = [&p](int i) { return (p[i / 32] >> (i % 32)) & 1u; };
    unsigned quadrant = bit(point) | bit(point + 1) << 1;
    for (int i = point / 32; i <= window; ++i)
        p[i] &= i == point / 32 ? (std::uint32_t{1} << (point % 32)) - 1 : 0;

    // Round to the nearest quadrant: a fraction of one half or more becomes
    // the negative fraction - (1 - f), negated in the 'point' bits.
    bool negative = bit(point - 1) != 0;
    if (negative) {
        ++quadrant;
        std::uint64_t borrow = 1;  // ~f + 1 = 2^point - f
        for (int i = 0; i <= point / 32; ++i) {
            std::uint64_t v = std::uint64_t{static_cast<std::uint32_t>(~p[i])} + borrow;
            p[i] = static_cast<std::uint32_t>(v);
            borrow = v >> 32;
        }
        p[point / 32] &= (std::uint32_t{1} << (point % 32)) - 1;
    }

    // The fraction, word by word from the least significant, each word
    // exact in double once scaled by its power of two.
    DoubleDouble f;
    for (int i = 0; i <= point / 32; ++i) {
        double scale = bit_cast<double>(std::uint64_t(1023 + 32 * i - point) << 52);
        f = f + DoubleDouble{p[i] * scale, 0.0};
    }
    constexpr DoubleDouble half_pi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
    DoubleDouble r = f * half_pi;
    return {negative ? -r : r, quadrant & 3u};
}

constexpr QuarterTurns quarter_turns(float x)
{
    constexpr float below_quarter_pi = 0x1.921fb4p-1f;  // the float below pi/4
    if (x <= below_quarter_pi) return {{x, 0.0}, 0};
    return reduce_quarter_turns(x);
}

// sin r = r (1 - r^2/(2*3) (1 - r^2/(4*5) (...))) and
// cos r = 1 - r^2/(1*2) (1 - r^2/(3*4) (...)), to the r^26 terms: for
// |r| <= pi/4 the first term left out is below 2^-107 of the result.
constexpr DoubleDouble sine_series(DoubleDouble r)
{
    DoubleDouble r2 = r * r;
    DoubleDouble s{1.0, 0.0};
    for (int n = 13; n >= 1; --n)
        s = DoubleDouble{1.0, 0.0} + -(s * r2 / static_cast<double>(2 * n * (2 * n + 1)));
    return r * s;
}

constexpr DoubleDouble cosine_series(DoubleDouble r)
{
    DoubleDouble r2 = r * r;
    DoubleDouble c{1.0, 0.0};
    for (int n = 13; n >= 1; --n)
        c = DoubleDouble{1.0, 0.0} + -(c * r2 / static_cast<double>((2 * n - 1) * 2 * n));
    return c;
}

// cos and sin of x >= 0: quadrant q turns (cos r, sin r) by q quarter turns.
constexpr DoubleDouble cosine_or_sine(float x, bool want_sine)
{
    QuarterTurns t = quarter_turns(x);
    unsigned q = (t.quadrant + (want_sine ? 3u : 0u)) & 3u;  // sin x = cos(x - pi/2)
    DoubleDouble v = q % 2 == 0 ? cosine_series(t.r) : sine_series(t.r);
    return q == 1 || q == 2 ? -v : v;
}

// |x| and whether x carries the sign bit (-0 included); false for NaN and infinities.
constexpr bool split_sign(float x, float& magnitude, bool& negative)
{
    auto bits = bit_cast<std::uint32_t>(x);
    magnitude = bit_cast<float>(bits & 0x7fffffffu);
    negative = (bits >> 31) != 0;
    return (bits & 0x7f800000u) != 0x7f800000u;
}

constexpr float cosine(float x)
{
    float magnitude = 0.0f;
    bool negative = false;
    if (!split_sign(x, magnitude, negative)) return x - x;
    return cosine_or_sine(magnitude, false).to_float();
}

constexpr float sine(float x)
{
    float magnitude = 0.0f;
    bool negative = false;
    if (!split_sign(x, magnitude, negative)) return x - x;
    float s = cosine_or_sine(magnitude, true).to_float();
    return negative ? -s : s;
}

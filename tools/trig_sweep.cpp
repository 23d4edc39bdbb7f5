// The trigonometry sweep: cosine and sine against MPFR, every argument the game makes and samples.
//
// Usage: trig_sweep [THREADS [SAMPLES]]
//   THREADS  worker threads, default all cores
//   SAMPLES  size of each of the three random samples, default 50,000,000
// Prints one line per set of arguments and ends with status 1 when any
// result differs from MPFR's.
#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "mpfr_trig.h"
#include "sim/entities.h"
#include "sim/trig.h"

namespace {

// Every value random_float can return: an output converted to float, over
// 2^32. Those floats are the integers up to 2^24 and every float from there
// up to 2^32, that is 2^24 + 1 + 2^26 values.
constexpr std::uint64_t uniform_values = (1u << 24) + 1 + (1u << 26);

float uniform_value(std::uint64_t i)
{
    constexpr std::uint32_t bits_of_2_24 = 0x4b800000u;
    float integer = i <= 1u << 24 ? static_cast<float>(i)
                                  : std::bit_cast<float>(static_cast<std::uint32_t>(bits_of_2_24 + (i - (1u << 24))));
    return integer / 4294967296.0f;
}

std::uint64_t splitmix64(std::uint64_t& s)
{
    std::uint64_t z = (s += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Float bit patterns from -pi to 2 pi, the negative ones after the positive.
constexpr std::uint32_t bits_of_two_pi = 0x40c90fdbu;  // 6.2831855, above 2 pi
constexpr std::uint32_t bits_of_pi = 0x40490fdau;      // 3.1415925, below pi
constexpr std::uint64_t interval_floats = std::uint64_t{bits_of_two_pi} + bits_of_pi + 1;

float interval_float(std::uint64_t i)
{
    return i <= bits_of_two_pi ? std::bit_cast<float>(static_cast<std::uint32_t>(i))
                               : -std::bit_cast<float>(static_cast<std::uint32_t>(i - bits_of_two_pi));
}

// A float in [-pi, 2 pi] with every real value equally likely.
float interval_value(std::uint64_t random)
{
    constexpr double pi = 3.14159265358979323846;
    double v = static_cast<double>(random >> 11) * 0x1p-53;
    float x = static_cast<float>(-pi + 3.0 * pi * v);
    return x > 6.2831855f ? 6.2831855f : x;
}

float finite_float(std::uint64_t random)
{
    for (;;) {
        auto bits = static_cast<std::uint32_t>(random);
        if ((bits & 0x7f800000u) != 0x7f800000u) return std::bit_cast<float>(bits);
        random = random >> 32 | random << 32;
        ++random;
    }
}

// Results of one set, per function: how many arguments were checked, how
// many came out different from MPFR's, the largest relative error of the
// value before its last rounding, and how close any exact result came to a
// midpoint between two floats, in units of the float spacing there.
struct Tally {
    std::uint64_t checked = 0;
    std::uint64_t wrong = 0;
    float first_wrong = 0.0f;
    double worst_error = 0.0;
    double closest = 1.0;
    float closest_arg = 0.0f;

    void merge(const Tally& t)
    {
        if (wrong == 0 && t.wrong != 0) first_wrong = t.first_wrong;
        checked += t.checked;
        wrong += t.wrong;
        if (t.worst_error > worst_error) worst_error = t.worst_error;
        if (t.closest < closest) {
            closest = t.closest;
            closest_arg = t.closest_arg;
        }
    }
};

// One thread's MPFR variables: the exact value at 128 bits, scratch at 256.
struct Checker {
    MpfrTrig definitive;
    mpfr_t arg, exact, diff, spacing;

    Checker()
    {
        mpfr_init2(arg, 24);
        mpfr_init2(exact, 128);
        mpfr_init2(diff, 256);
        mpfr_init2(spacing, 256);
    }
    ~Checker()
    {
        mpfr_clears(arg, exact, diff, spacing, static_cast<mpfr_ptr>(nullptr));
    }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // Checks f(x) for x >= 0; a negative x is checked through the symmetry.
    void check(float x, bool sine, Tally& tally)
    {
        float magnitude = std::fabs(x);
        float ours = sine ? ::sine(x) : cosine(x);
        mpfr_set_flt(arg, magnitude, MPFR_RNDN);
        if (sine)
            mpfr_sin(exact, arg, MPFR_RNDN);
        else
            mpfr_cos(exact, arg, MPFR_RNDN);
        float expected = mpfr_get_flt(exact, MPFR_RNDN);

        // Distance of the exact value from the nearest midpoint, in spacings.
        mpfr_sub_d(diff, exact, expected, MPFR_RNDN);
        double margin = 1.0;
        if (!mpfr_zero_p(diff)) {
            float neighbour = std::nextafter(expected, mpfr_sgn(diff) > 0 ? INFINITY : -INFINITY);
            mpfr_set_flt(spacing, neighbour, MPFR_RNDN);
            mpfr_sub_d(spacing, spacing, expected, MPFR_RNDN);
            mpfr_div(diff, diff, spacing, MPFR_RNDN);
            margin = 0.5 - mpfr_get_d(diff, MPFR_RNDN);
            // Too close to trust the 128-bit value: ask MPFR at float precision.
            if (margin < 0x1p-80) expected = definitive.rounded(magnitude, sine);
        }
        if (sine && std::signbit(x)) expected = -expected;

        DoubleDouble value = cosine_or_sine(magnitude, sine);
        mpfr_set_d(diff, value.hi, MPFR_RNDN);
        mpfr_add_d(diff, diff, value.lo, MPFR_RNDN);
        mpfr_sub(diff, diff, exact, MPFR_RNDN);
        double error = mpfr_zero_p(exact) ? 0.0 : std::fabs(mpfr_get_d(diff, MPFR_RNDN) / mpfr_get_d(exact, MPFR_RNDN));

        ++tally.checked;
        if (std::bit_cast<std::uint32_t>(ours) != std::bit_cast<std::uint32_t>(expected)) {
            if (tally.wrong++ == 0) tally.first_wrong = x;
        }
        if (error > tally.worst_error) tally.worst_error = error;
        if (margin < tally.closest) {
            tally.closest = margin;
            tally.closest_arg = x;
        }
    }
};

struct Set {
    const char* name;
    std::uint64_t count;            // work items
    int arguments_per_item;
    float (*argument)(std::uint64_t item, std::uint64_t random, int which);
};

float game_argument(std::uint64_t item, std::uint64_t, int which)
{
    float u = uniform_value(item);
    if (which == 0) return full_turn_angle(u);
    if (which == 1) return ship_spin_angle(u);
    return debris_spin_angle(u);
}

float interval_float_argument(std::uint64_t, std::uint64_t random, int)
{
    return interval_float(random % interval_floats);
}

float interval_value_argument(std::uint64_t, std::uint64_t random, int)
{
    return interval_value(random);
}

float finite_float_argument(std::uint64_t, std::uint64_t random, int)
{
    return finite_float(random);
}

void print_tally(const char* function, const Tally& t)
{
    std::printf("  %s: %" PRIu64 " checked, %" PRIu64 " wrong", function, t.checked, t.wrong);
    if (t.wrong != 0) std::printf(" (first: %a)", static_cast<double>(t.first_wrong));
    std::printf("; largest error before rounding 2^%.1f; closest to a midpoint 2^%.1f spacings, at %a\n",
                t.worst_error > 0 ? std::log2(t.worst_error) : -INFINITY, std::log2(t.closest),
                static_cast<double>(t.closest_arg));
}

// Runs one set over the threads in chunks taken in turn; returns the
// number of wrong results.
std::uint64_t run_set(const Set& set, unsigned threads)
{
    constexpr std::uint64_t chunk = 1 << 16;
    std::atomic<std::uint64_t> next{0};
    Tally cos_total, sin_total;
    std::mutex merge;
    auto start = std::chrono::steady_clock::now();
    auto work = [&] {
        Checker checker;
        Tally cos_tally, sin_tally;
        for (;;) {
            std::uint64_t begin = next.fetch_add(chunk);
            if (begin >= set.count) break;
            std::uint64_t end = begin + chunk < set.count ? begin + chunk : set.count;
            std::uint64_t seed = begin;
            for (std::uint64_t item = begin; item < end; ++item) {
                std::uint64_t random = splitmix64(seed);
                for (int which = 0; which < set.arguments_per_item; ++which) {
                    float x = set.argument(item, random, which);
                    checker.check(x, false, cos_tally);
                    checker.check(x, true, sin_tally);
                }
            }
        }
        std::lock_guard<std::mutex> lock(merge);
        cos_total.merge(cos_tally);
        sin_total.merge(sin_tally);
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %" PRIu64 " arguments, %.1f s\n", set.name, cos_total.checked, seconds);
    print_tally("cos", cos_total);
    print_tally("sin", sin_total);
    std::fflush(stdout);
    return cos_total.wrong + sin_total.wrong;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned threads = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10))
                                : std::thread::hardware_concurrency();
    std::uint64_t samples = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 50000000u;
    if (threads == 0) threads = 1;

    auto start = std::chrono::steady_clock::now();
    std::uint64_t wrong = 0;
    {
        Checker checker;
        Tally cos_tally, sin_tally;
        checker.check(player_turn_angle, false, cos_tally);
        checker.check(player_turn_angle, true, sin_tally);
        std::printf("the player's turn step %a: cos %s, sin %s\n", static_cast<double>(player_turn_angle),
                    cos_tally.wrong ? "WRONG" : "right", sin_tally.wrong ? "WRONG" : "right");
        wrong += cos_tally.wrong + sin_tally.wrong;
    }
    const Set sets[] = {
        {"every uniform value through the heading, ship spin and debris spin scalings", uniform_values, 3,
         game_argument},
        {"random floats in [-pi, 2 pi], every float equally likely", samples, 1, interval_float_argument},
        {"random floats in [-pi, 2 pi], every real value equally likely", samples, 1, interval_value_argument},
        {"random finite floats, every float equally likely", samples, 1, finite_float_argument},
    };
    for (const Set& set : sets) wrong += run_set(set, threads);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %" PRIu64 " wrong results, %.0f s on %u threads\n", wrong ? "FAILED" : "clean", wrong,
                seconds, threads);
    return wrong ? 1 : 0;
}

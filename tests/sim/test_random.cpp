// Tests of the MT19937 engine against its published outputs and of the two draws.
#include <gtest/gtest.h>

#include <random>
#include "sim/random.h"

TEST(Mt19937, PublishedOutputsForTheDefaultSeed)
{
    Mt19937 rng;
    EXPECT_EQ(rng.next(), 3499211612u);
    for (int i = 2; i < 10000; ++i) rng.next();
    EXPECT_EQ(rng.next(), 4123659995u);
}

TEST(Mt19937, MatchesTheStandardEngineOverLongRuns)
{
    for (std::uint32_t seed : {0u, 1u, 1235u, 5489u, 0xffffffffu, 0x80010001u}) {
        Mt19937 ours(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(ours.next(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST(Mt19937, EqualWhenTheSameOutputsFollow)
{
    Mt19937 a(42u);
    Mt19937 b(42u);
    EXPECT_EQ(a, b);
    // Across the lazily twisted first block and the generation boundary.
    for (int n : {1, 160, 1, 463, 1, 700}) {
        for (int i = 0; i < n; ++i) a.next();
        EXPECT_NE(a, b);
        for (int i = 0; i < n; ++i) b.next();
        EXPECT_EQ(a, b);
    }
    EXPECT_NE(Mt19937(42u), Mt19937(43u));
}

TEST(Mt19937, ReseedingRestartsTheSequence)
{
    Mt19937 rng(77u);
    std::uint32_t first = rng.next();
    rng.next();
    rng.seed(77u);
    EXPECT_EQ(rng.next(), first);
}

// An engine whose next outputs are chosen by the test: the tempering is
// inverted so that the state holds exactly the words to come out.
namespace {

std::uint32_t untemper(std::uint32_t y)
{
    y ^= y >> 18;
    y ^= (y << 15) & 0xefc60000u;
    std::uint32_t x = y;
    for (int i = 0; i < 5; ++i) x = y ^ ((x << 7) & 0x9d2c5680u);
    y = x;
    x = y;
    for (int i = 0; i < 3; ++i) x = y ^ (x >> 11);
    return x;
}

Mt19937 engine_giving(std::initializer_list<std::uint32_t> outputs)
{
    Mt19937 rng;
    int i = 0;
    for (std::uint32_t out : outputs) rng.state[i++] = untemper(out);
    rng.seeded = rng.twisted = Mt19937::state_size;
    rng.index = 0;
    return rng;
}

} // namespace

TEST(RandomFloat, LiesInTheClosedUnitInterval)
{
    struct Case {
        std::uint32_t output;
        bool is_one;
    };
    // The 128 largest outputs round to 2^32 in single precision.
    const Case cases[] = {{0xffffffffu, true}, {0xffffff80u, true}, {0xffffff7fu, false},
                          {0xfffffeffu, false}, {0u, false}};
    for (const Case& c : cases) {
        Mt19937 rng = engine_giving({c.output});
        float f = random_float(rng);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        EXPECT_EQ(f == 1.0f, c.is_one) << std::hex << c.output;
    }
    Mt19937 zero = engine_giving({0u});
    EXPECT_EQ(random_float(zero), 0.0f);
}

TEST(RandomInt, RejectsOnlyTheIncompleteTopBucket)
{
    struct Case {
        std::uint32_t n;
        std::initializer_list<std::uint32_t> outputs;
        std::uint32_t expected;
        int draws;
    };
    // n = 3: 2^32 = 3 * 1431655765 + 1, so only the output 4294967295 is
    // drawn again. n = 256 divides 2^32: nothing is rejected. n = 1000: 4294967295 / 1000 = 4294967, so outputs from 4294967000 up
    // fall in the incomplete top bucket and are drawn again.
    const Case cases[] = {
        {1, {0xffffffffu}, 0, 1},
        {1, {12345u}, 0, 1},
        {3, {0xffffffffu, 0xfffffffeu}, 0xfffffffeu % 3, 2},
        {3, {0xfffffffeu}, 0xfffffffeu % 3, 1},
        {256, {0xffffffffu}, 255, 1},
        {1000, {4294966999u}, 999, 1},
        {1000, {4294967000u, 1234u}, 234, 2},
        {1000, {0xffffffffu, 4294967100u, 7u}, 7, 3},
        {0x80000001u, {0x80000001u, 5u}, 5, 2},
    };
    for (const Case& c : cases) {
        Mt19937 rng = engine_giving(c.outputs);
        EXPECT_EQ(random_int(rng, c.n), c.expected) << "n " << c.n;
        EXPECT_EQ(rng.index, c.draws) << "n " << c.n;
    }
}

TEST(RandomInt, StaysInRangeAndCoversIt)
{
    Mt19937 rng(9u);
    for (std::uint32_t n : {1u, 2u, 6u, 33u, 180u, 257u}) {
        std::vector<int> seen(n, 0);
        for (int i = 0; i < 20000; ++i) {
            std::uint32_t v = random_int(rng, n);
            ASSERT_LT(v, n);
            ++seen[v];
        }
        for (std::uint32_t v = 0; v < n; ++v) EXPECT_GT(seen[v], 0) << "n " << n << " value " << v;
    }
}

TEST(RandomInt, LimitIsTheStartOfTheIncompleteTopBucket)
{
    // Worked by hand from 2^32 = q * n + r: the outputs from q * n up are
    // rejected, unless r is 0 and none are.
    const struct {
        std::uint32_t n;
        std::uint64_t limit;
    } cases[] = {
        {1, 4294967296u},          {2, 4294967296u},          {3, 4294967295u},
        {6, 4294967292u},          {33, 4294967292u},         {256, 4294967296u},
        {257, 4294967295u},        {1000, 4294967000u},       {0x80000001u, 0x80000001u},
        {0xffffffffu, 0xffffffffu},
    };
    for (const auto& c : cases) EXPECT_EQ(random_int_limit(c.n), c.limit) << "n " << c.n;
}

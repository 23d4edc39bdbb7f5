// The random engine: MT19937 with lazy seeding and twisting, and the two uniform draws.
#pragma once

#include <cstdint>

// MT19937's word operations, written once for the 32-bit words of one engine
// and for GCC vector types of them, whose lanes each run an engine of their own.
constexpr int mt_state_size = 624;
constexpr int mt_shift = 397;  // the far word a twist reads
constexpr std::uint32_t mt_seed_multiplier = 1812433253u;

// Word i of the seeding recurrence from word i - 1.
template <class Word>
Word mt_seed_word(Word previous, std::uint32_t i)
{
    return mt_seed_multiplier * (previous ^ (previous >> 30)) + i;
}

// A twisted word from the word itself, the next one and the one mt_shift on.
template <class Word>
Word mt_twist_word(Word word, Word next, Word shifted)
{
    constexpr std::uint32_t matrix_a = 0x9908b0dfu;
    Word y = (word & 0x80000000u) | (next & 0x7fffffffu);
    return shifted ^ (y >> 1) ^ ((0u - (y & 1u)) & matrix_a);
}

template <class Word>
Word mt_temper(Word y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

// The 32-bit Mersenne Twister MT19937, as published, with its seeding and
// twist done lazily: a freshly seeded engine computes only the words its
// first outputs depend on. A star tile takes at most 161 outputs unless a
// draw is rejected, and those depend only on the first 558 seeded words and
// the first 161 twisted ones; the rest is filled in when asked for. The
// outputs are the standard engine's, bit for bit.
struct Mt19937 {
    static constexpr int state_size = mt_state_size;
    // Words twisted when a generation starts; the rest follow on demand.
    static constexpr int first_block = 161;

    std::uint32_t state[state_size];
    int seeded = 0;   // words of the seeding recurrence computed so far
    int twisted = 0;  // words of the current generation twisted so far
    int index = 0;    // next output of the current generation

    explicit Mt19937(std::uint32_t seed_value = 5489u) { seed(seed_value); }
    void seed(std::uint32_t seed_value);
    std::uint32_t next()
    {
        if (index == twisted) twist_more();
        return mt_temper(state[index++]);
    }
    // Equal when both give the same outputs from here on.
    bool operator==(const Mt19937& other) const;

private:
    void twist_more();
    void seed_up_to(int count);
};

// The outputs random_int(n) accepts are those below this limit (2^32 when it
// accepts all): the rest fall in the incomplete top bucket and are drawn again.
constexpr std::uint64_t random_int_limit(std::uint32_t n)
{
    constexpr std::uint32_t top = 4294967295u;
    return top % n == n - 1 ? std::uint64_t{top} + 1 : std::uint64_t{top / n} * n;
}

// Uniform integer in [0, n) for n >= 1, by rejection of the incomplete top
// bucket. Inline, so that a constant n costs no division.
inline std::uint32_t random_int(Mt19937& rng, std::uint32_t n)
{
    for (;;) {
        std::uint32_t y = rng.next();
        if (y < random_int_limit(n)) return y % n;
    }
}

// One output rounded to float and divided by 2^32: lies in [0, 1], both included.
inline float random_float(Mt19937& rng)
{
    return static_cast<float>(rng.next()) / 4294967296.0f;
}

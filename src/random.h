#pragma once

#include <cstdint>

// The 32-bit Mersenne Twister MT19937, as published.
struct Mt19937 {
    static constexpr int state_size = 624;

    std::uint32_t state[state_size];
    int index = state_size;

    explicit Mt19937(std::uint32_t seed_value = 5489u) { seed(seed_value); }
    void seed(std::uint32_t seed_value);
    std::uint32_t next();
    bool operator==(const Mt19937&) const = default;

private:
    void twist();
};

// Uniform integer in [0, n) for n >= 1, by rejection of the incomplete top bucket.
std::uint32_t random_int(Mt19937& rng, std::uint32_t n);

// One output rounded to float and divided by 2^32: lies in [0, 1], both included.
float random_float(Mt19937& rng);

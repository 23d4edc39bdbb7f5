#include "random.h"

void Mt19937::seed(std::uint32_t seed_value)
{
    state[0] = seed_value;
    for (int i = 1; i < state_size; ++i) {
        std::uint32_t prev = state[i - 1];
        state[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint32_t>(i);
    }
    index = state_size;
}

void Mt19937::twist()
{
    constexpr int m = 397;
    constexpr std::uint32_t matrix_a = 0x9908b0dfu;
    for (int i = 0; i < state_size; ++i) {
        std::uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % state_size] & 0x7fffffffu);
        state[i] = state[(i + m) % state_size] ^ (y >> 1) ^ ((y & 1u) ? matrix_a : 0u);
    }
    index = 0;
}

std::uint32_t Mt19937::next()
{
    if (index >= state_size) twist();
    std::uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

std::uint32_t random_int(Mt19937& rng, std::uint32_t n)
{
    constexpr std::uint32_t top = 4294967295u;
    for (;;) {
        std::uint32_t y = rng.next();
        if (y / n < top / n || top % n == n - 1) return y % n;
    }
}

float random_float(Mt19937& rng)
{
    return static_cast<float>(rng.next()) / 4294967296.0f;
}

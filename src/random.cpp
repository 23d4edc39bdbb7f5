// MT19937 seeding and twisting, done only as far as the outputs asked for need.
#include "random.h"

namespace {

constexpr int shift_m = 397;

} // namespace

void Mt19937::seed(std::uint32_t seed_value)
{
    state[0] = seed_value;
    seeded = 1;
    twisted = 0;
    index = 0;
}

void Mt19937::seed_up_to(int count)
{
    for (int i = seeded; i < count; ++i) {
        std::uint32_t prev = state[i - 1];
        state[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint32_t>(i);
    }
    if (count > seeded) seeded = count;
}

// Twisting word i reads words i + 1 and i + 397 of the previous generation
// (wrapping onto the words already twisted in this one), so the standard
// in-place loop can stop after any word and resume later with the same result.
void Mt19937::twist_more()
{
    if (index == state_size) index = twisted = 0;
    int end = twisted == 0 ? first_block : state_size;
    seed_up_to(end + shift_m < state_size ? end + shift_m : state_size);

    auto twist_word = [this](int i, int next_word, int far_word) {
        constexpr std::uint32_t matrix_a = 0x9908b0dfu;
        std::uint32_t y = (state[i] & 0x80000000u) | (state[next_word] & 0x7fffffffu);
        state[i] = state[far_word] ^ (y >> 1) ^ ((y & 1u) ? matrix_a : 0u);
    };
    constexpr int wrap_start = state_size - shift_m;
    int i = twisted;
    for (; i < end && i < wrap_start; ++i) twist_word(i, i + 1, i + shift_m);
    for (; i < end && i < state_size - 1; ++i) twist_word(i, i + 1, i - wrap_start);
    if (i < end) twist_word(i++, 0, shift_m - 1);
    twisted = end;
}

bool Mt19937::operator==(const Mt19937& other) const
{
    if (seeded != other.seeded || twisted != other.twisted || index != other.index) return false;
    for (int i = 0; i < seeded; ++i)
        if (state[i] != other.state[i]) return false;
    return true;
}

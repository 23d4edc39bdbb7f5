// MT19937 seeding and twisting, done only as far as the outputs asked for need.
#include "sim/random.h"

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
        state[i] = mt_seed_word(state[i - 1], static_cast<std::uint32_t>(i));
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
    seed_up_to(end + mt_shift < state_size ? end + mt_shift : state_size);

    auto twist_word = [this](int i, int next_word, int far_word) {
        state[i] = mt_twist_word(state[i], state[next_word], state[far_word]);
    };
    constexpr int wrap_start = state_size - mt_shift;
    int i = twisted;
    for (; i < end && i < wrap_start; ++i) twist_word(i, i + 1, i + mt_shift);
    for (; i < end && i < state_size - 1; ++i) twist_word(i, i + 1, i - wrap_start);
    if (i < end) twist_word(i++, 0, mt_shift - 1);
    twisted = end;
}

bool Mt19937::operator==(const Mt19937& other) const
{
    if (seeded != other.seeded || twisted != other.twisted || index != other.index) return false;
    for (int i = 0; i < seeded; ++i)
        if (state[i] != other.state[i]) return false;
    return true;
}

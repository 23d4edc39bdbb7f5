// The lane run of every instruction set: tiles' engines seeded in step, first outputs twisted.
#pragma once

// Included only by the file of each instruction set, which passes a Lanes
// type of its own. Everything here is in an unnamed namespace, so each set's
// file compiles its own copy with its own instructions and the linker never
// takes one set's copy for another's:
//   Lanes::Word    a vector of 32-bit words, one for each of Lanes::tiles tiles;
//   Lanes::Chain   the seeding state of one Word's tiles, laid out as the set
//                  multiplies best;
//   Lanes::start(Word) -> Chain, Lanes::step(Chain, i) -> Chain (seeding
//   word i), Lanes::words(Chain) -> Word.

#include <cstdint>
#include <cstring>

#include "render/stars/star_lanes.h"
#include "sim/random.h"

// make_lane_tiles on AVX2, in the one file built with AVX2 instructions.
void make_lane_tiles_avx2(const std::uint32_t* seeds, int tiles, StarLaneTiles& made);

// The rows of a run's outputs: one more than the outputs, the word after the
// last output's being needed to twist it.
constexpr int star_lane_rows = star_tile_outputs + 1;

namespace {

template <class Word>
Word load(const std::uint32_t* from)
{
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

template <class Word>
void store(std::uint32_t* to, Word word)
{
    std::memcpy(to, &word, sizeof word);
}

template <class Word>
std::uint32_t largest_lane(Word word)
{
    std::uint32_t largest = 0;
    for (unsigned lane = 0; lane < sizeof word / sizeof largest; ++lane)
        largest = word[lane] > largest ? word[lane] : largest;
    return largest;
}

template <class Word>
bool any_lane(Word word)
{
    for (unsigned lane = 0; lane < sizeof word / sizeof(std::uint32_t); ++lane)
        if (word[lane] != 0) return true;
    return false;
}

// A lane comparison's result (all ones where true) as words.
template <class Word, class Mask>
Word as_words(Mask mask)
{
    return (Word)mask;
}

// Runs N Words of tiles in step: each tile's seeding is one serial chain of
// up to 557 multiplications, so N chains side by side keep the multiplier busy.
// Seeded words 0 to 161 are kept in the rows of `words` (row stride
// `stride`); words 162 to 396 only lead on. Output o twists word o with word
// o + 1 and seeded word o + 397, as it comes, and takes the place of word o.
template <class Lanes, int N>
void run(const std::uint32_t* seeds, std::uint32_t* words, int stride)
{
    using Word = typename Lanes::Word;
    constexpr int lanes = Lanes::tiles;
    typename Lanes::Chain chain[N];
    Word word[N];
    for (int v = 0; v < N; ++v) {
        word[v] = load<Word>(seeds + v * lanes);
        chain[v] = Lanes::start(word[v]);
        store(words + v * lanes, word[v]);
    }
    std::uint32_t i = 1;
    for (; i < star_lane_rows; ++i) {
        std::uint32_t* row = words + i * stride;
        for (int v = 0; v < N; ++v) {
            chain[v] = Lanes::step(chain[v], i);
            store(row + v * lanes, Lanes::words(chain[v]));
        }
    }
    for (; i < mt_shift; ++i)
        for (int v = 0; v < N; ++v) chain[v] = Lanes::step(chain[v], i);
    auto output = [&](int v, int o) {
        chain[v] = Lanes::step(chain[v], i);
        std::uint32_t* at = words + o * stride + v * lanes;
        Word next = load<Word>(at + stride);
        Word out = mt_temper(mt_twist_word(word[v], next, Lanes::words(chain[v])));
        store(at, out);
        word[v] = next;
        return out;
    };
    // Output 0 is the count draw: each Word's tiles draw no more outputs
    // than its largest count takes, and the twist stops there.
    int needed[N];
    int most = 0;
    for (int v = 0; v < N; ++v) {
        needed[v] = star_outputs_drawn(largest_lane(output(v, 0) % star_count_range));
        most = needed[v] > most ? needed[v] : most;
    }
    for (int o = 1; o < most; ++o) {
        ++i;
        for (int v = 0; v < N; ++v)
            if (o < needed[v]) output(v, o);
    }
}

// The draws of one Word's tiles from their output rows, every lane drawn
// through as many stars as the largest count: a lane's draws past its own
// count are never read, and only the draws it takes can mark it rejected.
template <class Word>
struct LaneDraws {
    const std::uint32_t* row;
    int stride;
    Word active;  // all lanes for the count, then those with another star
    Word rejected;

    Word operator()(std::uint32_t n)
    {
        Word y = load<Word>(row);
        row += stride;
        std::uint64_t limit = random_int_limit(n);
        if (limit <= 0xffffffffu) rejected |= as_words<Word>(y >= static_cast<std::uint32_t>(limit)) & active;
        return y % n;
    }
};

template <class Lanes>
void draw_lanes(const std::uint32_t* rows, int stride, int column, StarLaneTiles& made)
{
    using Word = typename Lanes::Word;
    LaneDraws<Word> draw{rows + column, stride, Word{} - 1u, Word{}};
    auto more = [&draw](int i, Word count) {
        draw.active = as_words<Word>(count > static_cast<std::uint32_t>(i));
        return any_lane(draw.active);
    };
    auto star = [&made, column](int i, Word bits) { store(made.stars[i] + column, bits); };
    store(made.count + column, draw_tile_stars(draw, more, star));
    store(made.rejected + column, draw.rejected);
}

// A full run when enough tiles fill it; a few tiles run one Word at a time,
// which costs more per tile but less than a run mostly padded. Missing lanes
// repeat the last seed and their results are never read.
template <class Lanes, int N>
void make(const std::uint32_t* seeds, int tiles, StarLaneTiles& made)
{
    constexpr int lanes = Lanes::tiles;
    constexpr int stride = N * lanes;
    static_assert(stride <= max_lane_run_tiles);
    std::uint32_t padded[stride];
    for (int t = 0; t < stride; ++t) padded[t] = seeds[t < tiles ? t : tiles - 1];
    std::uint32_t rows[star_lane_rows * stride];
    int vectors = (tiles + lanes - 1) / lanes;
    if (vectors > N / 2)
        run<Lanes, N>(padded, rows, stride);
    else
        for (int v = 0; v < vectors; ++v) run<Lanes, 1>(padded + v * lanes, rows + v * lanes, stride);
    for (int v = 0; v < vectors; ++v) draw_lanes<Lanes>(rows, stride, v * lanes, made);
}

} // namespace

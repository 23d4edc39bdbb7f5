// The lane run shared by the instruction sets: tiles' engines seeded in step, their first outputs twisted and tempered.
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

#include "random.h"
#include "star_lanes.h"

// star_lane_outputs on AVX2, in the one file built with AVX2 instructions.
void star_lane_outputs_avx2(const std::uint32_t* seeds, int tiles, std::uint32_t* words);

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

// Runs N Words of tiles in step: each tile's seeding is one serial chain of
// 557 multiplications, so N chains side by side keep the multiplier busy.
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
    for (int o = 0; o < star_tile_outputs; ++o, ++i) {
        std::uint32_t* row = words + o * stride;
        for (int v = 0; v < N; ++v) {
            chain[v] = Lanes::step(chain[v], i);
            Word next = load<Word>(row + stride + v * lanes);
            store(row + v * lanes, mt_temper(mt_twist_word(word[v], next, Lanes::words(chain[v]))));
            word[v] = next;
        }
    }
}

// A full run when enough tiles fill it; a few tiles run one Word at a time,
// which costs more per tile but less than a run mostly padded. Missing lanes
// repeat the last seed and their outputs are never read.
template <class Lanes, int N>
void outputs(const std::uint32_t* seeds, int tiles, std::uint32_t* words)
{
    constexpr int lanes = Lanes::tiles;
    std::uint32_t padded[N * lanes];
    for (int t = 0; t < N * lanes; ++t) padded[t] = seeds[t < tiles ? t : tiles - 1];
    int vectors = (tiles + lanes - 1) / lanes;
    if (vectors > N / 2) {
        run<Lanes, N>(padded, words, N * lanes);
        return;
    }
    for (int v = 0; v < vectors; ++v) run<Lanes, 1>(padded + v * lanes, words + v * lanes, N * lanes);
}

} // namespace

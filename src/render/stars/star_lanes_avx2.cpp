// The AVX2 lanes, eight tiles a vector: the one file built with AVX2, run where the CPU has it.
#include <cstdint>

#include "render/stars/star_lanes_kernel.h"

// Nothing else may be compiled here: an inline function from a header would
// come out with AVX2 instructions, and the linker could pick that copy for
// the whole program. Built with optimisation, this file defines
// make_lane_tiles_avx2 alone (the lanes' templates are instantiated on its
// own types); unoptimised, the integer helpers random_int_limit and
// star_outputs_drawn come out here too, as plain integer code.

namespace {

typedef std::uint32_t u32x8 __attribute__((vector_size(32)));

// AVX2 multiplies eight 32-bit words at once: the chain is the words.
struct Avx2Lanes {
    using Word = u32x8;
    using Chain = u32x8;
    static constexpr int tiles = 8;

    static Chain start(Word w) { return w; }
    static Chain step(Chain c, std::uint32_t i) { return mt_seed_word(c, i); }
    static Word words(Chain c) { return c; }
};

} // namespace

void make_lane_tiles_avx2(const std::uint32_t* seeds, int tiles, StarLaneTiles& made)
{
    make<Avx2Lanes, max_lane_run_tiles / Avx2Lanes::tiles>(seeds, tiles, made);
}

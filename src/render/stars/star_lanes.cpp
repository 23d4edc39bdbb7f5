// The SSE2 lanes every x86-64 processor has, and the choice of lanes at run time.
#include "render/stars/star_lanes.h"

#include <emmintrin.h>

#include "render/stars/star_lanes_kernel.h"

namespace {

typedef std::uint32_t u32x4 __attribute__((vector_size(16)));

__m128i as_m128i(u32x4 v) { return reinterpret_cast<__m128i>(v); }
u32x4 from_m128i(__m128i v) { return reinterpret_cast<u32x4>(v); }

// Words in the low halves of 64-bit lanes, where SSE2's one 32-bit multiply
// (pmuludq) reads them; the high halves carry nothing of use. The seeding
// step is written for 32-bit words and runs on these unchanged.
struct LowHalves {
    u32x4 v;
};

LowHalves operator>>(LowHalves a, int n) { return {a.v >> n}; }
LowHalves operator^(LowHalves a, LowHalves b) { return {a.v ^ b.v}; }
LowHalves operator+(LowHalves a, std::uint32_t b) { return {a.v + b}; }
LowHalves operator*(std::uint32_t a, LowHalves b)
{
    return {from_m128i(_mm_mul_epu32(as_m128i(b.v), _mm_set1_epi32(static_cast<int>(a))))};
}

// Four tiles a Word; seeded as tiles 0 and 2 in one register's low halves,
// tiles 1 and 3 in the other's.
struct Sse2Lanes {
    using Word = u32x4;
    static constexpr int tiles = 4;
    struct Chain {
        LowHalves even, odd;
    };

    static Chain start(Word w) { return {{w}, {from_m128i(_mm_srli_epi64(as_m128i(w), 32))}}; }
    static Chain step(Chain c, std::uint32_t i) { return {mt_seed_word(c.even, i), mt_seed_word(c.odd, i)}; }
    static Word words(Chain c)
    {
        constexpr Word low_halves = {0xffffffffu, 0, 0xffffffffu, 0};
        return (c.even.v & low_halves) | from_m128i(_mm_slli_epi64(as_m128i(c.odd.v), 32));
    }
};

constexpr int sse2_words_in_flight = 6;

} // namespace

bool star_lanes_supported(StarLanes lanes)
{
    if (lanes == StarLanes::sse2) return true;
#ifdef __wasm__
    // WebAssembly's 128-bit vectors carry the SSE2 lanes (emscripten's
    // emmintrin.h); it has no wider ones.
    return false;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#endif
}

StarLanes fastest_star_lanes()
{
    return star_lanes_supported(StarLanes::avx2) ? StarLanes::avx2 : StarLanes::sse2;
}

int lane_run_tiles(StarLanes lanes)
{
    return lanes == StarLanes::avx2 ? max_lane_run_tiles : sse2_words_in_flight * Sse2Lanes::tiles;
}

void make_lane_tiles(StarLanes lanes, const std::uint32_t* seeds, int tiles, StarLaneTiles& made)
{
    if (lanes == StarLanes::avx2)
        make_lane_tiles_avx2(seeds, tiles, made);
    else
        make<Sse2Lanes, sse2_words_in_flight>(seeds, tiles, made);
}

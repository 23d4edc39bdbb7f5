// A star tile's draws in order and its star records, written once for one engine and for lanes.
#pragma once

#include <cstdint>
#include <iterator>

#include "render/sprite_sheet.h"

// A tile's count draw gives 0 to max_tile_stars stars; each star takes five
// draws after it.
constexpr int max_tile_stars = 32;
constexpr std::uint32_t star_count_range = max_tile_stars + 1;
constexpr int star_outputs_drawn(std::uint32_t count)
{
    return 1 + 5 * static_cast<int>(count);
}

// One star of a tile in 21 bits: its offset from the tile's top-left corner
// on each axis (the sum of two draws, 0 to 511, 9 bits each: x lowest) and
// its picture in star_sprites above them.
constexpr int star_offset_bits = 9;
constexpr std::uint32_t star_offset_mask = (1u << star_offset_bits) - 1;

struct StarRecord {
    std::uint32_t bits;

    std::int32_t offset_x() const { return static_cast<std::int32_t>(bits & star_offset_mask); }
    std::int32_t offset_y() const { return static_cast<std::int32_t>(bits >> star_offset_bits & star_offset_mask); }
    std::uint32_t sprite() const { return bits >> 2 * star_offset_bits; }
};

// The top-left corner of a star on one axis: the tile's corner plus the
// star's offset, less half its picture (the halving truncating).
constexpr std::int32_t star_corner(std::int32_t origin, std::int32_t offset, std::int32_t size)
{
    return origin + offset - size / 2;
}

template <class Word>
Word star_record_bits(Word sprite, Word offset_x, Word offset_y)
{
    return offset_x | offset_y << star_offset_bits | sprite << 2 * star_offset_bits;
}

// The draws of one tile in their order: the count, then for each star its
// picture and its two offsets, each a draw from 0 to 256 plus one from 0 to
// 255, x first. Word is a 32-bit word, or a vector of them whose lanes are
// tiles of their own. draw(n) gives the next draw from [0, n); more(i, count)
// says whether star i is drawn; star(i, bits) takes its record. Returns the count.
template <class Draw, class More, class Star>
auto draw_tile_stars(Draw&& draw, More&& more, Star&& star)
{
    constexpr auto sprites = static_cast<std::uint32_t>(std::size(star_sprites));
    auto count = draw(star_count_range);
    for (int i = 0; more(i, count); ++i) {
        auto sprite = draw(sprites);
        auto offset_x = draw(257u);
        offset_x += draw(256u);
        auto offset_y = draw(257u);
        offset_y += draw(256u);
        star(i, star_record_bits(sprite, offset_x, offset_y));
    }
    return count;
}

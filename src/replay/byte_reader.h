// Reading a recording's bytes front to back: single bytes, little-endian numbers, LEB128 numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// Each read says whether the bytes held what it asked for.
struct ByteReader {
    enum class Result { ok, truncated, malformed };

    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;

    Result byte(std::uint8_t& v)
    {
        if (pos == size) return Result::truncated;
        v = data[pos++];
        return Result::ok;
    }
    // n little-endian bytes, 1 <= n <= 8.
    Result fixed(std::size_t n, std::uint64_t& v)
    {
        if (size - pos < n) return Result::truncated;
        v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{data[pos + i]} << (8 * i);
        pos += n;
        return Result::ok;
    }
    // Unsigned LEB128 of at most five bytes, for a value below 2^32.
    Result varint(std::uint32_t& v)
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (pos == size) return Result::truncated;
            std::uint8_t b = data[pos++];
            value |= std::uint64_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0) {
                if (value > 0xffffffffu) return Result::malformed;
                v = static_cast<std::uint32_t>(value);
                return Result::ok;
            }
        }
        return Result::malformed;
    }
};

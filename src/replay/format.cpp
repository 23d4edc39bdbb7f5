// The recording format's check: zlib's CRC-32, over pieces of any size.
#include "replay/format.h"

#include <algorithm>

#include <zlib.h>

std::uint32_t crc_update(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    // zlib counts a piece in an unsigned int.
    constexpr std::size_t largest_piece = 1u << 30;
    uLong value = crc;
    while (size > 0) {
        std::size_t piece = std::min(size, largest_piece);
        value = crc32(value, data, static_cast<uInt>(piece));
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(value);
}

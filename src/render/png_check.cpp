// Counting how far a PNG's image data inflates, with zlib, against the size its header implies.
#include "render/png_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include <zlib.h>

namespace {

constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t read_u32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

constexpr std::uint32_t chunk_type(const char (&name)[5])
{
    return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
           static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}

// The IHDR fields that size the image data.
struct PngHeader {
    std::uint32_t width, height;
    std::uint8_t bit_depth, colour_type, interlace;
};

PngHeader read_header(const std::uint8_t* ihdr)
{
    return {read_u32(ihdr), read_u32(ihdr + 4), ihdr[8], ihdr[9], ihdr[12]};
}

// 0 for a colour type the format does not have.
std::uint64_t samples_per_pixel(std::uint8_t colour_type)
{
    switch (colour_type) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 0;
    }
}

struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
constexpr Pass whole_image[] = {{0, 0, 1, 1}};
constexpr Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::uint64_t pass_extent(std::uint32_t size, std::uint32_t start, std::uint32_t step)
{
    return size > start ? (static_cast<std::uint64_t>(size) - start + step - 1) / step : 0;
}

// The bytes of the scanlines the header implies, a filter byte leading
// each row of each pass; 0 when the header is not one the decoder reads.
// The decoder's own limit on a side keeps the product far from overflow.
std::uint64_t image_data_size(const PngHeader& header)
{
    constexpr std::uint32_t largest_side = 1u << 24;
    std::uint64_t samples = samples_per_pixel(header.colour_type);
    bool depth_known = header.bit_depth == 1 || header.bit_depth == 2 || header.bit_depth == 4 ||
                       header.bit_depth == 8 || header.bit_depth == 16;
    if (samples == 0 || !depth_known || header.interlace > 1 || header.width == 0 || header.height == 0 ||
        header.width > largest_side || header.height > largest_side)
        return 0;
    std::uint64_t bits_per_pixel = samples * header.bit_depth;
    std::uint64_t total = 0;
    for (const Pass& pass : header.interlace != 0 ? std::span<const Pass>(adam7) : std::span<const Pass>(whole_image)) {
        std::uint64_t columns = pass_extent(header.width, pass.x0, pass.dx);
        std::uint64_t rows = pass_extent(header.height, pass.y0, pass.dy);
        if (columns != 0) total += rows * (1 + (columns * bits_per_pixel + 7) / 8);
    }
    return total;
}

// One zlib stream fed in pieces (the IDAT chunks), inflated into a small
// buffer that is thrown away, counting what comes out. The two-byte zlib
// header is checked as the decoder checks it (deflate, no preset
// dictionary) and the rest inflated raw, so that, like the decoder, the
// count does not depend on the checksum after the last block. A stream
// without header (Apple's CgBI variant) is raw from its first byte.
struct InflateCount {
    enum class State { reading, ended, refused };

    z_stream stream{};
    bool initialised = false;
    std::array<std::uint8_t, 2> header{};
    std::size_t header_seen;
    std::uint64_t limit;
    std::uint64_t produced = 0;
    State state = State::reading;

    InflateCount(bool zlib_header, std::uint64_t max_bytes)
        : header_seen(zlib_header ? 0 : header.size()), limit(max_bytes)
    {
        initialised = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        if (!initialised) state = State::refused;
    }
    InflateCount(const InflateCount&) = delete;
    InflateCount& operator=(const InflateCount&) = delete;
    ~InflateCount()
    {
        if (initialised) inflateEnd(&stream);
    }

    bool header_usable() const
    {
        unsigned method = header[0] & 0x0fu;
        bool preset_dictionary = (header[1] & 0x20u) != 0;
        return (header[0] * 256u + header[1]) % 31u == 0 && method == 8 && !preset_dictionary;
    }

    void feed(std::span<const std::uint8_t> data)
    {
        if (state != State::reading || header_seen == header.size()) return inflate_some(data);
        std::size_t taken = std::min(header.size() - header_seen, data.size());
        std::memcpy(header.data() + header_seen, data.data(), taken);
        header_seen += taken;
        if (header_seen == header.size() && !header_usable()) state = State::refused;
        inflate_some(data.subspan(taken));
    }

    void inflate_some(std::span<const std::uint8_t> data)
    {
        // One chunk's length is a 31-bit number: it fits in zlib's count.
        stream.next_in = const_cast<Bytef*>(data.data());
        stream.avail_in = static_cast<uInt>(data.size());
        std::array<Bytef, 16 * 1024> out;
        while (state == State::reading && (stream.avail_in != 0 || stream.avail_out == 0)) {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            int status = inflate(&stream, Z_NO_FLUSH);
            produced += out.size() - stream.avail_out;
            if (produced > limit || (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR))
                state = State::refused;
            else if (status == Z_STREAM_END)
                state = State::ended;
            else if (status == Z_BUF_ERROR)
                break;  // all input taken, all output given
        }
    }
};

} // namespace

bool png_data_fits_header(std::span<const std::uint8_t> file)
{
    if (file.size() < sizeof png_signature || !std::equal(std::begin(png_signature), std::end(png_signature), file.begin()))
        return true;

    // The decoder's order: an optional CgBI chunk, IHDR, then the image data
    // of every IDAT chunk up to IEND, concatenated.
    bool raw_stream = false;
    bool have_header = false;
    std::uint64_t limit = 0;
    std::optional<InflateCount> count;
    std::size_t pos = sizeof png_signature;
    while (file.size() - pos >= 8) {
        std::uint32_t length = read_u32(&file[pos]);
        std::uint32_t type = read_u32(&file[pos + 4]);
        pos += 8;
        std::span<const std::uint8_t> data = file.subspan(pos, std::min<std::size_t>(length, file.size() - pos));
        if (type == chunk_type("IEND")) break;
        if (type == chunk_type("CgBI")) {
            // Once the data has begun, it is too late to read it raw.
            if (count) return false;
            raw_stream = true;
        } else if (type == chunk_type("IHDR")) {
            if (have_header || length != 13 || data.size() != 13) return false;
            have_header = true;
            limit = image_data_size(read_header(data.data()));
            if (limit == 0) return false;
        } else if (type == chunk_type("IDAT")) {
            if (!have_header) return false;
            if (!count) count.emplace(!raw_stream, limit + png_data_margin);
            count->feed(data);
            if (count->state == InflateCount::State::refused) return false;
        }
        // The decoder fails on a chunk cut short, but only after making room
        // for the length it claims.
        if (data.size() < length) return false;
        pos += std::min<std::size_t>(data.size() + 4, file.size() - pos);  // the data and its CRC
    }
    return count && count->state == InflateCount::State::ended;
}

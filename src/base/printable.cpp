// Escaping control characters and stray bytes for one-line messages.
#include "base/printable.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at the start of `text` and the
// code point it encodes; 0 when it is not one (overlong forms, surrogates
// and code points over U+10FFFF included).
std::size_t utf8_sequence(std::string_view text, std::uint32_t& code_point)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(0);
    std::size_t size = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                                         : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
    if (size == 0 || text.size() < size) return 0;
    constexpr std::uint8_t lead_bits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    code_point = lead & lead_bits[size];
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code_point = code_point << 6 | (byte(i) & 0x3fu);
    }
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < smallest[size] || code_point > 0x10ffff || (code_point >= 0xd800 && code_point < 0xe000))
        return 0;
    return size;
}

bool is_control(std::uint32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7f && code_point < 0xa0);
}

} // namespace

std::string printable(std::string_view text)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::uint32_t code_point = 0;
        std::size_t size = utf8_sequence(text, code_point);
        if (size != 0 && !is_control(code_point)) {
            out.append(text.substr(0, size));
        } else {
            // A C1 control is two bytes in UTF-8: both are written out.
            std::size_t escaped = size == 0 ? 1 : size;
            for (std::size_t i = 0; i < escaped; ++i) {
                auto b = static_cast<std::uint8_t>(text[i]);
                out += "\\x";
                out += digits[b >> 4];
                out += digits[b & 15];
            }
            size = escaped;
        }
        text.remove_prefix(size);
    }
    return out;
}

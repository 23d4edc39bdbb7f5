// Reading back through the open file, and the device names of Windows: the same on every system, tested on each.
#include "base/file_write.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

std::error_code read_back(const OwnedFile& file, std::size_t max_bytes, std::vector<std::uint8_t>& bytes)
{
    std::uint64_t size = 0;
    if (std::error_code ec = size_of(file.handle, size)) return ec;
    if (size > max_bytes) return std::make_error_code(std::errc::file_too_large);
    // A byte of room more than the size, so that the end is seen at once; a
    // file that grows meanwhile is read on, up to one byte past the bound.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > max_bytes) return std::make_error_code(std::errc::file_too_large);
            bytes.resize(std::min(max_bytes + 1, used * 2));
        }
        std::size_t got = 0;
        if (std::error_code ec = read_at(file.handle, used, bytes.data() + used, bytes.size() - used, got)) return ec;
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    return {};
}

bool is_windows_device_name(std::string_view path)
{
    std::size_t name_begin = path.find_last_of("/\\");
    std::string_view name = path.substr(name_begin == std::string_view::npos ? 0 : name_begin + 1);
    // A drive before a name of the current folder there: "C:nul".
    if (name_begin == std::string_view::npos && name.size() >= 2 && name[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(name[0])))
        name.remove_prefix(2);
    // The device is named by what comes before the first dot or colon,
    // without the spaces at its end: "nul.sfr", "NUL .txt" and "nul:" are all
    // the null device.
    name = name.substr(0, name.find_first_of(".:"));
    while (name.ends_with(' ')) name.remove_suffix(1);
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    constexpr std::array<std::string_view, 6> fixed_names = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(fixed_names.begin(), fixed_names.end(), upper) != fixed_names.end()) return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
    // COM and LPT with one digit, or a superscript 1, 2 or 3 (UTF-8: C2 B9, C2 B2, C2 B3).
    std::string_view number = std::string_view(upper).substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
           number == "\xc2\xb9" || number == "\xc2\xb2" || number == "\xc2\xb3";
}

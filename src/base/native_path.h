// UTF-8 paths handed to the operating system, wide on Windows, and system paths back as UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A UTF-8 path as the file system library takes it: on Windows the narrow
// string would be read in the ANSI code page and lose every letter outside it.
inline std::filesystem::path native_path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The path as UTF-8 text, with forward slashes on every system.
inline std::string utf8_path(const std::filesystem::path& path)
{
    std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

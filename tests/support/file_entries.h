// What a folder holds, described without following links; the kinds of thing a name may lead to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/file_read.h"
#include "base/native_path.h"

namespace files {

// Read as the game reads, sharing everything: on Windows a file that a game
// holds shares its reading only with those that share its removal.
inline std::string contents(const std::filesystem::path& file)
{
    std::optional<std::vector<std::uint8_t>> bytes = read_regular_file(utf8_path(file), std::size_t{1} << 30);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

inline void write(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What is at a name, without following a link: its kind, and the bytes of a
// file or the target of a link.
inline std::string entry(const std::filesystem::path& name)
{
    std::error_code ec;
    switch (std::filesystem::symlink_status(name, ec).type()) {
    case std::filesystem::file_type::not_found: return "nothing";
    case std::filesystem::file_type::regular: return "file: " + contents(name);
    case std::filesystem::file_type::directory: return "folder";
    case std::filesystem::file_type::symlink: return "link to " + std::filesystem::read_symlink(name).string();
    case std::filesystem::file_type::fifo: return "FIFO";
    case std::filesystem::file_type::character: return "character device";
    default: return "something else";
    }
}

// Everything in the folder, each name with what is there.
inline std::vector<std::string> listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string() + " = " + entry(item.path()));
    std::sort(names.begin(), names.end());
    return names;
}

// A kind of thing that a name may already lead to, made at `name` (the
// links lead to "victim" beside it).
struct Planted {
    const char* kind;
    std::function<void(const std::filesystem::path& name)> make;
};

// A file, a folder, and where the system has them, links (to a file, and
// to nothing) and a FIFO.
inline std::vector<Planted> things_at_a_name()
{
    std::vector<Planted> planted = {
        {"a file", [](const std::filesystem::path& name) { write(name, "someone's data"); }},
        {"a folder", [](const std::filesystem::path& name) { std::filesystem::create_directory(name); }},
    };
#ifndef _WIN32
    planted.push_back({"a link to a file", [](const std::filesystem::path& name) {
                           write(name.parent_path() / "victim", "the victim's data");
                           std::filesystem::create_symlink("victim", name);
                       }});
    planted.push_back({"a link that leads nowhere",
                       [](const std::filesystem::path& name) { std::filesystem::create_symlink("victim", name); }});
    planted.push_back({"a FIFO", [](const std::filesystem::path& name) { mkfifo(name.c_str(), 0644); }});
#endif
    return planted;
}

} // namespace files

// Writing a whole file durably: its bytes on the disk before it is relied on, its rename committed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// How write_file_durably went.
enum class FileWrite {
    written,      // whole, and on the disk
    not_created,  // the file could not be created (or truncated)
    not_written,  // it could not be written whole, or not put on the disk: it is removed again
};

// Creates (or truncates) the file at `path` (UTF-8), writes the bytes and
// waits until they are on the disk, so that the file may replace the one
// copy there is of them.
FileWrite write_file_durably(const std::string& path, std::span<const std::uint8_t> bytes);

// Puts on the disk the folder entry of a file just renamed to `path`, before
// an older copy is removed. Windows commits a rename with the file system's
// journal: nothing to do there. Best effort: a folder that cannot be opened
// is left as it is.
void commit_folder_entry(const std::string& path);

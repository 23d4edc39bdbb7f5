// Renaming without replacing in a page's memory file system, which has no RENAME_NOREPLACE.
#include "base/file_write.h"

#include <stdio.h>

#include "base/os/posix/folder_sync.h"

// A page's files are its memory, which knows neither RENAME_NOREPLACE nor a
// second link, and no other program or thread makes a name there between
// the look and the rename. (The node build only reads files.)
std::error_code rename_without_replacing(const std::string& from, const std::string& to)
{
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos)
        return std::make_error_code(std::errc::invalid_argument);
    if (name_is_taken(to)) return std::make_error_code(std::errc::file_exists);
    if (rename(from.c_str(), to.c_str()) != 0) return last_system_error();
    sync_folder_of(to);
    return {};
}

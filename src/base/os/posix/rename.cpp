// Renaming without replacing on Linux: RENAME_NOREPLACE, else a second link.
#include "base/file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "base/os/posix/folder_sync.h"

std::error_code rename_without_replacing(const std::string& from, const std::string& to)
{
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos)
        return std::make_error_code(std::errc::invalid_argument);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // File systems without RENAME_NOREPLACE: a second link, which fails
        // on an existing name, then the first name goes.
        if (errno != EINVAL && errno != ENOSYS) return last_system_error();
        if (link(from.c_str(), to.c_str()) != 0) return last_system_error();
        if (unlink(from.c_str()) != 0) return last_system_error();
    }
    sync_folder_of(to);
    return {};
}

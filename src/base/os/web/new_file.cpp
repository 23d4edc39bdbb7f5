// New files in a page's memory file system: made under their own names, renamed after a look, never locked.
#include "base/file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include "base/os/posix/new_file_parts.h"

// A page's files are its memory, which has neither unnamed files, links,
// RENAME_NOREPLACE nor locks, and where no other program or thread makes a
// name between a look and a rename. (The node build only reads files.)

std::error_code make_new_file(const std::string& path, NewFile& file, bool)
{
    if (std::error_code ec = open_folder_of(path, file, O_RDONLY)) return ec;
    return create_named(file, file_name_of(path));
}

std::error_code make_new_file_beside(const NewFile& sibling, const std::string& path, NewFile& file, bool)
{
    if (std::error_code ec = share_folder(sibling, file)) return ec;
    return create_named(file, file_name_of(path));
}

std::error_code name_new_file(NewFile& file, const std::string& path)
{
    const std::string name = file_name_of(path);
    if (name == file.name) return {};
    if (!name_leads_to_file(file, file.name)) return std::make_error_code(std::errc::no_such_file_or_directory);
    const int folder = descriptor_of(file.folder);
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return std::make_error_code(std::errc::file_exists);
    if (renameat(folder, file.name.c_str(), folder, name.c_str()) != 0) return last_system_error();
    file.name = name;
    sync_folder(file);
    return {};
}

bool file_is_held(const std::string&)
{
    return false;
}

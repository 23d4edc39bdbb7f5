// New files on Linux: unnamed (O_TMPFILE) and locked until linked to a free name, else named, checked and renamed.
#include "base/file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/os/posix/new_file_parts.h"

namespace {

// The folder is only a place to look names up in: O_PATH needs no right to
// read it.
constexpr int folder_flags = O_PATH;

// Another game that records under the name takes the same lock (file_is_held).
// Best effort: a file system without locks (some network ones) records as well.
void lock_for_writing(int fd)
{
    flock(fd, LOCK_EX | LOCK_NB);
}

// A file without a name (O_TMPFILE, and without O_EXCL, which would forbid
// linking it), made ready before any other program could see it; or none,
// where the file system cannot make one (EOPNOTSUPP; kernels before 3.11
// take the flag for O_DIRECTORY alone: EISDIR).
std::error_code make_in_folder(NewFile& file, const std::string& name, bool unnamed)
{
    if (name.find('\0') != std::string::npos) return std::make_error_code(std::errc::invalid_argument);
    if (unnamed) {
        int fd = openat(descriptor_of(file.folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
        if (fd >= 0) {
            file.file = OwnedFile(FileHandle{fd});
            file.name.clear();
            lock_for_writing(fd);
            return let_owner_read_and_write(fd);
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return last_system_error();
    }
    std::error_code ec = create_named(file, name);
    if (!ec) lock_for_writing(descriptor_of(file.file));
    return ec;
}

// Both names in the file's folder: `from` is the file's own, just looked at.
std::error_code rename_in_folder(const NewFile& file, const std::string& from, const std::string& to)
{
    const int folder = descriptor_of(file.folder);
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // File systems without RENAME_NOREPLACE: a second link, which fails on
    // an existing name, then the first name goes.
    if (errno != EINVAL && errno != ENOSYS) return last_system_error();
    if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return last_system_error();
    if (unlinkat(folder, from.c_str(), 0) != 0) return last_system_error();
    return {};
}

// /proc/self/fd/N stands for the open file: linked with AT_SYMLINK_FOLLOW,
// it gives the file itself a name, which needs no privilege. Without /proc
// the descriptor is linked directly (AT_EMPTY_PATH), which needs
// CAP_DAC_READ_SEARCH.
std::error_code link_unnamed(const NewFile& file, const std::string& name)
{
    const int fd = descriptor_of(file.file);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), descriptor_of(file.folder), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    if (errno != ENOENT) return last_system_error();
    if (linkat(fd, "", descriptor_of(file.folder), name.c_str(), AT_EMPTY_PATH) == 0) return {};
    return last_system_error();
}

} // namespace

std::error_code make_new_file(const std::string& path, NewFile& file, bool unnamed)
{
    if (std::error_code ec = open_folder_of(path, file, folder_flags)) return ec;
    return make_in_folder(file, file_name_of(path), unnamed);
}

std::error_code make_new_file_beside(const NewFile& sibling, const std::string& path, NewFile& file, bool unnamed)
{
    if (std::error_code ec = share_folder(sibling, file)) return ec;
    return make_in_folder(file, file_name_of(path), unnamed);
}

std::error_code name_new_file(NewFile& file, const std::string& path)
{
    const std::string name = file_name_of(path);
    if (name.find('\0') != std::string::npos) return std::make_error_code(std::errc::invalid_argument);
    if (name == file.name) return {};
    if (file.name.empty()) {
        if (std::error_code ec = link_unnamed(file, name)) return ec;
    } else {
        // The one window of a file made under a name: between this look
        // and the rename, another file put at the name would be renamed.
        if (!name_leads_to_file(file, file.name)) return std::make_error_code(std::errc::no_such_file_or_directory);
        if (std::error_code ec = rename_in_folder(file, file.name, name)) return ec;
    }
    file.name = name;
    sync_folder(file);
    return {};
}

bool file_is_held(const std::string& path)
{
    struct stat named, opened;
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
                flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Closing releases the lock if it was taken.
    close(fd);
    return held;
}

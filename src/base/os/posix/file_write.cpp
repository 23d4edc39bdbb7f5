// Making files on POSIX systems: the folder held open, whole writes, reading back and removing by the open file.
#include "base/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/os/posix/new_file_parts.h"

namespace {

// An inode number is unique only within one file system, so the device has to match as well.
bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Index just past the last '/': 2 for "a/b.txt", 0 for "b.txt". For "a/" it is the path's length,
// which makes the name empty.
std::size_t name_begin(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

int descriptor_of(const OwnedFile& file)
{
    return static_cast<int>(file.handle.native);
}

std::string file_name_of(const std::string& path)
{
    return path.substr(name_begin(path));
}

// Reads errno, so it has to come straight after the call that failed, before another call can
// change it.
std::error_code last_system_error()
{
    return {errno, std::generic_category()};
}

// EINTR counts as closed: a second close could hit another file that has meanwhile been given the
// same number.
std::error_code close_handle(FileHandle handle)
{
    // Linux releases the descriptor even when close fails: it is not tried again.
    if (close(static_cast<int>(handle.native)) != 0 && errno != EINTR) return last_system_error();
    return {};
}

std::error_code open_folder_of(const std::string& path, NewFile& file, int flags)
{
    // The C library would stop at a NUL byte and make a shorter name.
    if (path.find('\0') != std::string::npos) return std::make_error_code(std::errc::invalid_argument);
    // The final slash stays: "/b.txt" gives "/", not an empty string, so empty means only that the
    // path names no folder.
    file.folder_path = path.substr(0, name_begin(path));
    int fd = open(file.folder_path.empty() ? "." : file.folder_path.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_system_error();
    file.folder = OwnedFile(FileHandle{fd});
    return {};
}

std::error_code share_folder(const NewFile& sibling, NewFile& file)
{
    // A second descriptor for the same open folder: closing either one leaves the other usable,
    // and the path is not looked up again.
    int fd = fcntl(descriptor_of(sibling.folder), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return last_system_error();
    file.folder = OwnedFile(FileHandle{fd});
    file.folder_path = sibling.folder_path;
    return {};
}

std::error_code let_owner_read_and_write(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0) return last_system_error();
    // The mask drops the file type bits, which are not part of a mode to set. With a umask of
    // 0222, a file created with 0644 starts as 0444 and becomes 0644 again.
    if (fchmod(fd, (status.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) return last_system_error();
    return {};
}

std::error_code create_named(NewFile& file, const std::string& name)
{
    // O_EXCL fails on any name that exists, a link that leads nowhere
    // included; O_NOFOLLOW says so once more. A FIFO is never opened, so
    // nothing waits for a reader.
    int fd = openat(descriptor_of(file.folder), name.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return last_system_error();
    file.file = OwnedFile(FileHandle{fd});
    file.name = name;
    // file.file and file.name are already set here, so after an error at this step the caller can
    // still remove the new file with remove_file_name.
    return let_owner_read_and_write(fd);
}

// False also when either look fails, so it does not prove that the name is free.
bool name_leads_to_file(const NewFile& file, const std::string& name)
{
    struct stat named, opened;
    return fstatat(descriptor_of(file.folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(descriptor_of(file.file), &opened) == 0 && same_file(named, opened);
}

void sync_folder(const NewFile& file)
{
    // The held folder may have been opened with O_PATH, and fsync refuses such a descriptor; "."
    // opens the same folder again for reading.
    int fd = openat(descriptor_of(file.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// A link that leads nowhere counts as taken, since lstat does not follow it. Any failure of lstat
// gives false, not only a missing name.
bool name_is_taken(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

std::error_code name_fits(const std::string& path)
{
    const std::size_t begin = name_begin(path);
    const std::string folder = path.substr(0, begin);
    // The limit counts bytes, so a two-byte UTF-8 letter uses two. pathconf gives -1 for no limit
    // or an error, and the name then passes.
    long most = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (most > 0 && path.size() - begin > static_cast<std::size_t>(most))
        return std::make_error_code(std::errc::filename_too_long);
    return {};
}

bool has_its_name(const NewFile& file)
{
    return !file.name.empty() && name_leads_to_file(file, file.name);
}

// `cause` is set only when the result is `failed`. After `another_file` or `failed`, file.name is
// kept; after `removed` it is empty, so a second call returns `none`.
NameRemoval remove_file_name(NewFile& file, std::error_code& cause, const std::function<void()>& between_look_and_removal)
{
    if (file.name.empty()) return NameRemoval::none;
    const int folder = descriptor_of(file.folder);
    struct stat named, opened;
    if (fstatat(folder, file.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            cause = last_system_error();
            return NameRemoval::failed;
        }
        // Someone else already removed the name: forgetting it leaves nothing to do for later
        // calls.
        file.name.clear();
        return NameRemoval::none;
    }
    if (fstat(descriptor_of(file.file), &opened) != 0) {
        cause = last_system_error();
        return NameRemoval::failed;
    }
    if (!same_file(named, opened)) return NameRemoval::another_file;
    // Runs only once the name was found to lead to the open file; every earlier return skips it.
    if (between_look_and_removal) between_look_and_removal();
    if (unlinkat(folder, file.name.c_str(), 0) != 0) {
        cause = last_system_error();
        return NameRemoval::failed;
    }
    file.name.clear();
    return NameRemoval::removed;
}

std::error_code append_to_file(OwnedFile& file, std::span<const std::uint8_t> bytes)
{
    // write may take less than it is offered: of 10 bytes it takes 4, then the next turn offers
    // the 6 from offset 4. After an error, the bytes already written stay in the file.
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(descriptor_of(file), bytes.data() + done, std::min(bytes.size() - done, largest_write));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_system_error();
        // Without this, a write that takes nothing would repeat forever.
        if (n == 0) return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code size_of(FileHandle handle, std::uint64_t& size)
{
    struct stat status;
    if (fstat(static_cast<int>(handle.native), &status) != 0) return last_system_error();
    size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
    return {};
}

// pread leaves the file's position alone, so later appends continue where they were. `got` may be
// less than `count`, is 0 at the end of the file, and is left unset on an error.
std::error_code read_at(FileHandle handle, std::uint64_t offset, std::uint8_t* into, std::size_t count,
                        std::size_t& got)
{
    for (;;) {
        ssize_t n = pread(static_cast<int>(handle.native), into, std::min(count, largest_write),
                          static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_system_error();
        got = static_cast<std::size_t>(n);
        return {};
    }
}

std::error_code sync_file(OwnedFile& file)
{
    if (fsync(descriptor_of(file)) != 0) return last_system_error();
    return {};
}

// Some file systems report a failed write only at close, so the result is passed on.
std::error_code close_file(OwnedFile& file)
{
    return close_handle(file.release());
}

// A device is a file that exists here, and name_is_taken refuses it.
bool name_opens_device(std::string_view)
{
    return false;
}

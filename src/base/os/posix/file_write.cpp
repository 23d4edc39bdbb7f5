// Making files on POSIX and Windows: exclusive creation, whole writes, no-replace renames.
#include "base/file_write.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "base/native_path.h"

namespace {

// The most one write hands the system.
constexpr std::size_t largest_write = std::size_t{1} << 30;

#ifdef _WIN32
std::error_code last_error()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

HANDLE handle_of(const CreatedFile& file)
{
    return reinterpret_cast<HANDLE>(file.native);
}

void close_native(std::intptr_t native)
{
    CloseHandle(reinterpret_cast<HANDLE>(native));
}
#else
std::error_code last_error()
{
    return {errno, std::generic_category()};
}

void close_native(std::intptr_t native)
{
    close(static_cast<int>(native));
}

// The folder that holds `path`, as open() takes it.
std::string folder_of(const std::string& path)
{
    std::string folder = native_path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Puts a folder's entries on the disk. Best effort: a folder that cannot be
// opened (no read permission) is left to the system's own pace.
void sync_folder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}
#endif

} // namespace

CreatedFile::CreatedFile(CreatedFile&& other) noexcept : native(std::exchange(other.native, -1)) {}

CreatedFile& CreatedFile::operator=(CreatedFile&& other) noexcept
{
    if (this != &other) {
        if (is_open()) close_native(native);
        native = std::exchange(other.native, -1);
    }
    return *this;
}

CreatedFile::~CreatedFile()
{
    if (is_open()) close_native(native);
}

#ifdef _WIN32

// Wine does not describe a FIFO or a device (ERROR_INVALID_PARAMETER), and
// Windows not a file in use by the system (a sharing violation): only the
// errors that say nothing is there count as free.
bool name_is_taken(const std::string& path)
{
    if (GetFileAttributesW(native_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return false;
    default: return true;
    }
}

std::error_code create_new_file(const std::string& path, CreatedFile& file)
{
    // CREATE_NEW fails on any name that exists; the reparse-point flag keeps
    // a link at the name from being followed. Others may read the file, but
    // without FILE_SHARE_DELETE no one renames or removes it while it is open.
    HANDLE handle = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error();
    // Device names open their device whatever the disposition asks.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return std::make_error_code(std::errc::file_exists);
    }
    file = CreatedFile();
    file.native = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

std::error_code append_to_file(CreatedFile& file, std::span<const std::uint8_t> bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD count = static_cast<DWORD>(std::min(bytes.size() - done, largest_write));
        DWORD written = 0;
        if (!WriteFile(handle_of(file), bytes.data() + done, count, &written, nullptr)) return last_error();
        if (written == 0) return std::make_error_code(std::errc::io_error);
        done += written;
    }
    return {};
}

std::error_code sync_file(CreatedFile& file)
{
    if (!FlushFileBuffers(handle_of(file))) return last_error();
    return {};
}

std::error_code close_file(CreatedFile& file)
{
    BOOL closed = CloseHandle(handle_of(file));
    file.native = -1;
    if (!closed) return last_error();
    return {};
}

// The name cannot have been given to another file while this one was open
// (no FILE_SHARE_DELETE).
void remove_created_file(CreatedFile& file, const std::string& path)
{
    if (!file.is_open()) return;
    close_file(file);
    DeleteFileW(native_path(path).c_str());
}

std::error_code rename_without_replacing(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing `to` makes it fail.
    if (!MoveFileExW(native_path(from).c_str(), native_path(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return last_error();
    return {};
}

#else

bool name_is_taken(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

std::error_code create_new_file(const std::string& path, CreatedFile& file)
{
    // The C library would stop at a NUL byte and make a shorter name.
    if (path.find('\0') != std::string::npos) return std::make_error_code(std::errc::invalid_argument);
    // O_EXCL fails on any name that exists, a link that leads nowhere
    // included; O_NOFOLLOW says so once more. A FIFO is never opened, so
    // nothing waits for a reader.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return last_error();
    file = CreatedFile();
    file.native = fd;
    return {};
}

std::error_code append_to_file(CreatedFile& file, std::span<const std::uint8_t> bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(static_cast<int>(file.native), bytes.data() + done,
                          std::min(bytes.size() - done, largest_write));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_error();
        if (n == 0) return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code sync_file(CreatedFile& file)
{
    if (fsync(static_cast<int>(file.native)) != 0) return last_error();
    return {};
}

std::error_code close_file(CreatedFile& file)
{
    // Linux releases the descriptor even when close fails: it is not tried again.
    int closed = close(static_cast<int>(std::exchange(file.native, -1)));
    if (closed != 0 && errno != EINTR) return last_error();
    return {};
}

// The name is removed only while it leads to the open file: the same
// device and inode, looked at without following a link.
void remove_created_file(CreatedFile& file, const std::string& path)
{
    if (!file.is_open()) return;
    struct stat opened, named;
    bool same = fstat(static_cast<int>(file.native), &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    if (same) unlink(path.c_str());
    close_file(file);
}

std::error_code rename_without_replacing(const std::string& from, const std::string& to)
{
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos)
        return std::make_error_code(std::errc::invalid_argument);
#ifdef __EMSCRIPTEN__
    // A page's files are its memory, which knows neither RENAME_NOREPLACE
    // nor a second link, and no other program or thread makes a name there
    // between the look and the rename. (The node build only reads files.)
    if (name_is_taken(to)) return std::make_error_code(std::errc::file_exists);
    if (rename(from.c_str(), to.c_str()) != 0) return last_error();
#else
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // File systems without RENAME_NOREPLACE: a second link, which fails
        // on an existing name, then the first name goes.
        if (errno != EINVAL && errno != ENOSYS) return last_error();
        if (link(from.c_str(), to.c_str()) != 0) return last_error();
        if (unlink(from.c_str()) != 0) return last_error();
    }
#endif
    sync_folder(folder_of(to));
    return {};
}

#endif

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

// Reading a regular file on Windows: the C runtime's descriptors, a device told by the open one.
#include "base/os/regular_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/native_path.h"
#include "base/os/file_handle.h"

namespace {

// The system's reason in the C library's words where it has them, as its
// own opening gave them ("Permission denied" for a folder).
OpenedFile open_failed()
{
    const std::error_code cause = last_system_error();
    const std::error_condition reason = cause.default_error_condition();
    if (reason.category() != std::generic_category()) return {-1, 0, cause};
    return {-1, 0, {reason.value(), std::generic_category()}};
}

} // namespace

// Devices such as CON or NUL open like files; the open descriptor tells.
// Opened sharing everything, a game's recording among them, which is held
// with the right to delete it (base/file_write.h): the C runtime's own
// opening shares no removal, and would be refused.
OpenedFile open_regular_file(const std::string& path)
{
    HANDLE handle = CreateFileW(native_path(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return open_failed();
    OpenedFile file{_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY), 0, {}};
    if (file.fd < 0) {
        CloseHandle(handle);
        return {-1, 0, std::make_error_code(std::errc::too_many_files_open)};
    }
    struct _stat64 status;
    if (_fstat64(file.fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        _close(file.fd);
        return {};
    }
    file.size = status.st_size;
    return file;
}

long read_some(int fd, std::uint8_t* into, std::size_t count)
{
    constexpr std::size_t largest_read = 1u << 30;
    return _read(fd, into, static_cast<unsigned>(std::min(count, largest_read)));
}

void close_descriptor(int fd)
{
    _close(fd);
}

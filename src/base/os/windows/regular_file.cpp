// Reading a regular file on Windows: the C runtime's descriptors, a device told by the open one.
#include "base/os/regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/native_path.h"

namespace {

OpenedFile open_failed()
{
    return {-1, 0, {errno, std::generic_category()}};
}

} // namespace

// Devices such as CON or NUL open like files; the open descriptor tells.
OpenedFile open_regular_file(const std::string& path)
{
    OpenedFile file{_wopen(native_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT), 0, {}};
    if (file.fd < 0) return open_failed();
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

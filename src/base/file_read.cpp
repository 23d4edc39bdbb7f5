// Reading a whole regular file into memory, bounded, over the system's calls (base/os/).
#include "base/file_read.h"

#include <algorithm>
#include <cerrno>

#include "base/os/regular_file.h"

namespace {

struct FileClose {
    int fd;
    ~FileClose() { close_descriptor(fd); }
};

} // namespace

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes,
                                                          std::error_code* cause)
{
    // The C library stops at a NUL byte and would open some other, shorter name.
    if (path.find('\0') != std::string::npos) {
        if (cause != nullptr) *cause = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    OpenedFile file = open_regular_file(path);
    if (file.fd < 0) {
        if (cause != nullptr) *cause = file.cause;
        return std::nullopt;
    }
    FileClose closer{file.fd};
    if (file.size < 0 || static_cast<std::uint64_t>(file.size) > max_bytes) return std::nullopt;

    // Room for one byte more than the size, so that the end of the file is
    // seen in the first pass; a file that grows meanwhile is read on, up to
    // one byte past the bound.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > max_bytes) return std::nullopt;
            bytes.resize(std::min(max_bytes + 1, used * 2));
        }
        long got = read_some(file.fd, bytes.data() + used, bytes.size() - used);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (cause != nullptr) *cause = {errno, std::generic_category()};
            return std::nullopt;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

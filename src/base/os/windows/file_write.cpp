// Making files on Windows: exclusive creation, whole writes, removal of our own file, no-replace renames.
#include "base/file_write.h"

#include <windows.h>

#include <algorithm>

#include "base/native_path.h"

namespace {

HANDLE handle_of(const OwnedFile& file)
{
    return reinterpret_cast<HANDLE>(file.handle.native);
}

} // namespace

std::error_code last_system_error()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::error_code close_handle(FileHandle handle)
{
    if (!CloseHandle(reinterpret_cast<HANDLE>(handle.native))) return last_system_error();
    return {};
}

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

std::error_code create_new_file(const std::string& path, OwnedFile& file)
{
    // CREATE_NEW fails on any name that exists; the reparse-point flag keeps
    // a link at the name from being followed. Others may read the file, but
    // without FILE_SHARE_DELETE no one renames or removes it while it is open.
    HANDLE handle = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_system_error();
    // Device names open their device whatever the disposition asks.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return std::make_error_code(std::errc::file_exists);
    }
    file = OwnedFile(FileHandle{reinterpret_cast<std::intptr_t>(handle)});
    return {};
}

std::error_code append_to_file(OwnedFile& file, std::span<const std::uint8_t> bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD count = static_cast<DWORD>(std::min(bytes.size() - done, largest_write));
        DWORD written = 0;
        if (!WriteFile(handle_of(file), bytes.data() + done, count, &written, nullptr)) return last_system_error();
        if (written == 0) return std::make_error_code(std::errc::io_error);
        done += written;
    }
    return {};
}

std::error_code sync_file(OwnedFile& file)
{
    if (!FlushFileBuffers(handle_of(file))) return last_system_error();
    return {};
}

std::error_code close_file(OwnedFile& file)
{
    return close_handle(file.release());
}

// The name cannot have been given to another file while this one was open
// (no FILE_SHARE_DELETE).
void remove_created_file(OwnedFile& file, const std::string& path)
{
    if (!file.is_open()) return;
    close_file(file);
    DeleteFileW(native_path(path).c_str());
}

std::error_code rename_without_replacing(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing `to` makes it fail.
    if (!MoveFileExW(native_path(from).c_str(), native_path(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return last_system_error();
    return {};
}

// Device names open their device in every folder.
bool name_opens_device(std::string_view path)
{
    return is_windows_device_name(path);
}

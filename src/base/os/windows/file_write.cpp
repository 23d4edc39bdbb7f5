// Making files on Windows: exclusive creation with the rights to rename and delete, kept to the handle; the path-length rule.
#include "base/file_write.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/native_path.h"

namespace {

HANDLE handle_of(const OwnedFile& file)
{
    return reinterpret_cast<HANDLE>(file.handle.native);
}

// The folder part ends in a separator, or is a drive of the current
// folder there ("C:"): either way its name can be put right after it.
std::size_t name_begin(const std::string& path)
{
    std::size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos) return separator + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// The name Windows gives for a path its calls will not take.
std::error_code name_too_long()
{
    return {ERROR_FILENAME_EXCED_RANGE, std::system_category()};
}

// A file name longer than NTFS, FAT and exFAT take.
constexpr std::size_t most_name_characters = 255;

// A rename by the handle: the other names of the folder are not touched,
// and no other program can have the file open to rename it (no
// FILE_SHARE_DELETE). The new name is a whole path: Wine takes a bare name
// for one in the working folder.
std::error_code rename_handle(const OwnedFile& file, const std::wstring& to)
{
    const std::size_t name_bytes = to.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(info->FileName, to.data(), name_bytes);
    if (!SetFileInformationByHandle(handle_of(file), FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
        return last_system_error();
    return {};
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

// Without a manifest that asks for long paths, Windows' calls take a whole
// path of MAX_PATH - 1 characters; longer ones fail with other reasons
// ("File not found" under Wine).
std::error_code name_fits(const std::string& path)
{
    const std::wstring wide = native_path(path).wstring();
    if (wide.size() - std::min(wide.size(), wide.find_last_of(L"/\\") + 1) > most_name_characters)
        return name_too_long();
    const DWORD full = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    // The size asked for counts the terminating NUL.
    if (full > MAX_PATH) return name_too_long();
    return {};
}

bool file_is_held(const std::string& path)
{
    // Asking to write fails on a file that a game writes, which shares
    // only its reading; a crash's leftover opens, and is closed unchanged.
    HANDLE handle = CreateFileW(native_path(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
}

std::error_code make_new_file(const std::string& path, NewFile& file, bool)
{
    // CREATE_NEW fails on any name that exists; the reparse-point flag keeps
    // a link at the name from being followed. Others may read the file
    // (sharing its removal, which DELETE access asks of them), but without
    // FILE_SHARE_WRITE and FILE_SHARE_DELETE no one writes to it, renames
    // or removes it while it is open: a second game cannot open it either.
    HANDLE handle = CreateFileW(native_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_system_error();
    // Device names open their device whatever the disposition asks.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return std::make_error_code(std::errc::file_exists);
    }
    file.file = OwnedFile(FileHandle{reinterpret_cast<std::intptr_t>(handle)});
    file.folder_path = path.substr(0, name_begin(path));
    file.name = path.substr(name_begin(path));
    return {};
}

std::error_code make_new_file_beside(const NewFile& sibling, const std::string& path, NewFile& file, bool unnamed)
{
    return make_new_file(sibling.folder_path + path.substr(name_begin(path)), file, unnamed);
}

std::error_code name_new_file(NewFile& file, const std::string& path)
{
    const std::string name = path.substr(name_begin(path));
    if (name == file.name) return {};
    const std::wstring to = std::filesystem::absolute(native_path(file.folder_path + name)).wstring();
    if (std::error_code ec = rename_handle(file.file, to)) return ec;
    file.name = name;
    return {};
}

bool has_its_name(const NewFile& file)
{
    return !file.name.empty();
}

// The file's DELETE access deletes it through the handle: no other file
// can have taken its name.
NameRemoval remove_file_name(NewFile& file, std::error_code& cause, const std::function<void()>& between_look_and_removal)
{
    if (file.name.empty()) return NameRemoval::none;
    if (between_look_and_removal) between_look_and_removal();
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(handle_of(file.file), FileDispositionInfo, &disposition, sizeof disposition)) {
        cause = last_system_error();
        return NameRemoval::failed;
    }
    file.name.clear();
    return NameRemoval::removed;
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

std::error_code size_of(FileHandle handle, std::uint64_t& size)
{
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle.native), &bytes)) return last_system_error();
    size = static_cast<std::uint64_t>(std::max<LONGLONG>(bytes.QuadPart, 0));
    return {};
}

// A read at an offset moves the file's pointer, which is put back at the
// end for the writes that follow.
std::error_code read_at(FileHandle handle, std::uint64_t offset, std::uint8_t* into, std::size_t count,
                        std::size_t& got)
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle.native);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(file, into, static_cast<DWORD>(std::min(count, largest_write)), &read, &at) &&
        GetLastError() != ERROR_HANDLE_EOF)
        return last_system_error();
    got = read;
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END)) return last_system_error();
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

// Device names open their device in every folder.
bool name_opens_device(std::string_view path)
{
    return is_windows_device_name(path);
}

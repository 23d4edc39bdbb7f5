// Start-up errors to the standard error stream, or held and shown in one message box when Windows gave the program no stream.
#include "error_output.h"

#include <cstdio>

#ifdef _WIN32
#include <string>

#include <windows.h>
#endif

#ifdef _WIN32

namespace {

std::string held_errors;

// A program of the GUI subsystem gets a standard error handle only when its
// starter passed one on: a console's, a file's or a pipe's. Started from
// Explorer it has none, and what the C runtime writes there is lost.
bool standard_error_attached()
{
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::wstring wide(const std::string& utf8)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
}

} // namespace

void print_error(std::string_view text)
{
    if (standard_error_attached())
        std::fwrite(text.data(), 1, text.size(), stderr);
    else
        held_errors += text;
}

void show_held_errors()
{
    if (held_errors.empty()) return;
    MessageBoxW(nullptr, wide(held_errors).c_str(), L"shieldfall", MB_OK | MB_ICONERROR);
    held_errors.clear();
}

#else

void print_error(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void show_held_errors() {}

#endif

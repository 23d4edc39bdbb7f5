// Making and removing the tests' temporary folders, and changing the working folder for a while.
#include "support/temp_folder.h"

#include <random>
#include <string>
#include <system_error>

#include "base/native_path.h"

TempFolder::TempFolder(std::string_view prefix)
{
    std::random_device random;
    std::error_code error;
    std::filesystem::path root = std::filesystem::temp_directory_path(error);
    // Another folder of the name: the next number; an error: none.
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
        std::filesystem::path candidate = root / native_path(std::string(prefix) + std::to_string(random()));
        if (std::filesystem::create_directory(candidate, error)) {
            path = candidate;
            return;
        }
    }
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
}

// A fresh temporary folder for a test, removed with all in it; and a working folder for a while.
#pragma once

#include <filesystem>
#include <string_view>

// A folder of its own under the system's temporary folder, named `prefix`
// (UTF-8) and a random number; path is empty when none could be made.
// Removed with everything in it when this goes.
struct TempFolder {
    std::filesystem::path path;

    explicit TempFolder(std::string_view prefix = "shieldfall-");
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
};

// The working folder changed to `folder` while this lives, then back.
struct WorkingFolder {
    std::filesystem::path previous;

    explicit WorkingFolder(const std::filesystem::path& folder);
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder();
};

// Finding the data folder: the places in order, the executable's folder, the first with the images.
#include "platform/data_folder.h"

#include <algorithm>
#include <system_error>

#include "base/native_path.h"
#include "platform/executable_path.h"

namespace {

std::string as_folder(std::string path)
{
    // An empty path stays empty instead of turning into "/", the root. The slash matters because
    // first_data_folder appends file names to the text directly.
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

} // namespace

std::string executable_folder()
{
    std::filesystem::path path = executable_path();
    // An empty answer makes data_folder_candidates skip both places that are relative to the
    // executable.
    return path.empty() ? std::string() : utf8_path(path.parent_path());
}

std::vector<std::string> data_folder_candidates(std::string_view executable_dir,
                                                std::string_view installed_from_executable,
                                                std::string_view installed_dir)
{
    // Put in without add, so it stays first and relative to the working directory.
    std::vector<std::string> candidates{std::string(data_folder_name)};
    auto add = [&](const std::filesystem::path& folder) {
        // Normalised before the comparison, so one folder spelled two ways is listed once:
        // "/usr/bin" with "../share/shieldfall/data" gives "/usr/share/shieldfall/data/", which an
        // equal installed_dir then repeats. Only the text is compared; symbolic links are not
        // followed.
        std::string text = as_folder(utf8_path(folder.lexically_normal()));
        if (std::find(candidates.begin(), candidates.end(), text) == candidates.end())
            candidates.push_back(text);
    };
    if (!executable_dir.empty()) {
        std::filesystem::path beside = native_path(executable_dir);
        add(beside / native_path(data_folder_name));
        if (!installed_from_executable.empty()) add(beside / native_path(installed_from_executable));
    }
    if (!installed_dir.empty()) add(native_path(installed_dir));
    return candidates;
}

std::vector<std::string> default_data_folder_candidates()
{
    // The build says where its install puts the images: empty where the
    // program is installed as unpacked, the executable with data/ beside it.
    return data_folder_candidates(executable_folder(), SHIELDFALL_DATA_DIR_FROM_EXECUTABLE,
                                  SHIELDFALL_INSTALLED_DATA_DIR);
}

std::optional<std::string> first_data_folder(const std::vector<std::string>& candidates,
                                             std::span<const std::string_view> files)
{
    std::optional<std::string> partial;
    for (const std::string& candidate : candidates) {
        std::error_code error;
        // With the error code passed, a folder that cannot be examined counts as absent instead of
        // throwing.
        if (!std::filesystem::is_directory(native_path(candidate), error)) continue;
        std::size_t held = 0;
        for (std::string_view file : files)
            held += std::filesystem::exists(native_path(candidate + std::string(file)), error);
        // With no files named, 0 == 0 holds and the first existing directory is returned.
        if (held == files.size()) return candidate;
        // The search goes on, since a later folder may be complete: with 3 of 5 files here and 5
        // of 5 in the next, the next wins.
        if (held > 0 && !partial) partial = candidate;
    }
    return partial;
}

std::string no_data_folder_message(const std::vector<std::string>& candidates)
{
    std::string message = "Couldn't find the data folder; looked in ";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Three candidates read "a, b and c": a comma before the second, " and " before the last.
        if (i > 0) message += i + 1 == candidates.size() ? " and " : ", ";
        message += candidates[i];
    }
    return message + ".\n";
}

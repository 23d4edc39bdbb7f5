// Finding the folder of the images: in the working directory, beside the executable, installed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The folder's name, looked for in the working directory first.
inline constexpr std::string_view data_folder_name = "data/";

// The folder of the running executable (UTF-8, forward slashes, no
// trailing slash); empty when the system does not say.
std::string executable_folder();

// Where the images may be, in the order they are looked for, each as UTF-8
// ending in '/', none twice:
// 1. data/ in the working directory (kept relative, as it is named);
// 2. data/ beside the executable;
// 3. the installed folder as the install laid it out relative to the
//    executable (installed_from_executable, e.g. "../share/shieldfall/data"),
//    so that a package unpacked or installed under any prefix finds its own;
// 4. the installed folder of the prefix the program was built for.
// An empty argument leaves its place out.
std::vector<std::string> data_folder_candidates(std::string_view executable_dir,
                                                std::string_view installed_from_executable,
                                                std::string_view installed_dir);

// The candidates of this program: its executable and the install layout it was built with.
std::vector<std::string> default_data_folder_candidates();

// The folder the images are read from: the first candidate that holds all
// of the named files (as entries of any kind: a damaged one is named when it
// fails to load), else the first that holds some of them, so that the load
// names the one missing. A folder that holds none of them, someone else's
// data/ in the working directory say, never counts.
std::optional<std::string> first_data_folder(const std::vector<std::string>& candidates,
                                             std::span<const std::string_view> files);

// The one line that says no candidate exists, naming them all.
std::string no_data_folder_message(const std::vector<std::string>& candidates);

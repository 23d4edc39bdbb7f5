// Packages made by a build's own CPack configuration, as on one machine or on another.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What differs between two machines that make a package and must not
// change its bytes: the time zone, the locale, the umask and the folder
// the maker starts in.
struct MakingMachine {
    std::string time_zone;
    std::string locale;
    std::string umask;
    std::filesystem::path working_dir;
};

// A machine in GMT+12 with the C.UTF-8 locale and umask 022, started in the
// test's own folder; another 26 hours ahead (as reprotest's two time zones),
// in the C locale, with umask 002, started in /.
extern const MakingMachine one_machine;
extern const MakingMachine another_machine;

// cpack with the configuration CONFIG (CPackConfig.cmake) on that machine:
// the package of the generator, in FOLDER, whose file name ends in ENDING.
std::filesystem::path cpack_package(const std::filesystem::path& config, const std::string& generator,
                                    std::string_view ending, const std::filesystem::path& folder,
                                    const MakingMachine& machine);

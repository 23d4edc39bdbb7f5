// Packages made by a build's own CPack configuration, as on one machine or on another.
#include "package_making.h"

#include <gtest/gtest.h>

#include "game_harness.h"

// Runs cpack under a given time zone, locale, umask and starting folder, then finds the package it
// made by its file name's ending.
const MakingMachine one_machine = {.time_zone = "GMT+12", .locale = "C.UTF-8", .umask = "022", .working_dir = {}};
// POSIX TZ signs run backwards: GMT-14 is 14 hours ahead of UTC, GMT+12 is 12 behind, so the two
// local dates always differ.
const MakingMachine another_machine = {.time_zone = "GMT-14", .locale = "C", .umask = "002", .working_dir = "/"};

std::filesystem::path cpack_package(const std::filesystem::path& config, const std::string& generator,
                                    std::string_view ending, const std::filesystem::path& folder,
                                    const MakingMachine& machine)
{
    // The umask is inherited, so the shell sets it before exec turns it into cpack. The second
    // "sh" fills $0, leaving "$@" to start at cpack.
    ProcessOutcome made =
        run({.argv = {"sh", "-c", "umask " + machine.umask + " && exec \"$@\"", "sh", "cpack", "--config",
                      config.string(), "-G", generator, "-B", folder.string()},
             .working_dir = machine.working_dir,
             .env = {{"TZ", machine.time_zone}, {"LC_ALL", machine.locale}},
             .out_path = artifact_path(".cpack.stdout"),
             .err_path = artifact_path(".cpack.stderr")},
            tool_timeout);
    EXPECT_TRUE(made.exited_with(0)) << "cpack: " << made.describe();
    std::filesystem::path found;
    // Iterating a folder that a failed cpack never created would throw. Of several matches the
    // last one visited wins, in unspecified order.
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().ends_with(ending)) found = entry.path();
    EXPECT_FALSE(found.empty()) << "cpack made no " << ending << " in " << folder;
    return found;
}

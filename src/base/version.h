// The game's version, as --version prints it and recordings name the game that made them.
#pragma once

// From the project's version in CMakeLists.txt.
constexpr const char game_version[] = SHIELDFALL_VERSION;

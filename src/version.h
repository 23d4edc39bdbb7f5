// The game's version, as recordings name the game that made them.
#pragma once

constexpr const char game_version[] = "0.1.0";

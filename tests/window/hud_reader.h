// Reading the HUD's frame statistics off a screenshot.
#pragma once

// Reading the HUD's frame statistics off a screenshot. The HUD is drawn
// texel for texel in opaque white from font-8x8.png, so every glyph cell can
// be matched against the font itself.

#include <optional>
#include <string>
#include <string_view>

#include "game_harness.h"

// The text of the HUD line that starts with the label ("FPS:", "MAX:"), as
// drawn in the top-right corner of the 640 x 480 picture; empty when none.
std::string read_hud_line(const Screenshot& shot, std::string_view label);

// The number after the label, in the unit the HUD shows (frames a second,
// milliseconds); none when the line cannot be read.
std::optional<double> read_hud_value(const Screenshot& shot, std::string_view label);

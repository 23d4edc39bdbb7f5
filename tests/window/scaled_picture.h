// The picture scaled on the screen: waiting for it at its place, crisp, nothing lit beside it.
#pragma once

#include <string_view>

#include "game_harness.h"

// Where the picture should be on the screen and at which whole factor:
// its box is 640 x 480 times the factor from its top-left corner.
struct ScaledPlace {
    int left = 0;
    int top = 0;
    int factor = 1;

    Box box() const { return {left, top, left + 640 * factor, top + 480 * factor}; }
};

// The picture at its own size taken from the screenshot at that place: the
// top-left pixel of each block of factor x factor pixels.
Screenshot unscaled(const Screenshot& shot, const ScaledPlace& place);
// Blocks of the place that are not all of one colour.
int uneven_blocks(const Screenshot& shot, const ScaledPlace& place);
// Lit pixels of the area outside the box, which lies within it.
int lit_around(const Screenshot& shot, Box area, Box box);
// A screenshot of the whole screen, which is that size, with the picture
// at the place: every block of one colour, nothing lit around it.
void expect_scaled_picture(const Screenshot& shot, int screen_width, int screen_height, const ScaledPlace& place);

// Screenshots until the HUD reads in the picture unscaled from that place
// (the game's picture is there), every block is of one colour and nothing is
// lit in the area around the place (the screen, a window's inside). Returns
// the screenshot, or an empty one (and a failure that says what was wrong
// last) when the game ends or time runs out.
Screenshot wait_for_scaled_picture(ChildProcess& game, Box area, const ScaledPlace& place, std::string_view name);

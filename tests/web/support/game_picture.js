// Where things are in the game's picture: the HUD, the player's ship, the bullets' lane; what changed.
'use strict';

const { Box } = require('./pictures');

// The HUD's four lines of frame statistics, whose numbers differ.
const hud = new Box(480, 0, 640, 32);
// The 64 x 64 pixels around the player's ship.
const centre = new Box(288, 208, 352, 272);
// Bullets fired along the start heading (1, 0) fly right from the centre,
// each a streak of 13 x 3 pixels.
const bulletLane = new Box(340, 236, 640, 245);
const bulletPixels = 13 * 3;

// Pixels lit in `after` that are black in `before`, within the box.
function newlyLit(before, after, box) {
  return after.count(box, (x, y) => after.lit(x, y) && !before.lit(x, y));
}

// The HUD line's first glyph's column. The lines are right-aligned on the
// 8-pixel cells of the font, so a longer number starts further left. A
// glyph is white; so are the middles of some stars, which have fewer pixels
// than any letter of the HUD.
function hudLineStart(picture, line) {
  const white = (x, y) => picture.at(x, y).every((v) => v === 255);
  for (let x = hud.left; x < hud.right; x += 8)
    if (picture.count(new Box(x, line * 8, x + 8, line * 8 + 8), white) >= 10) return x;
  return hud.right;
}

module.exports = { bulletLane, bulletPixels, centre, hud, hudLineStart, newlyLit };

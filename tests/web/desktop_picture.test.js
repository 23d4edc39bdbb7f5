// The page's picture against the desktop's game under Xvfb: pixel for pixel where it stands still.
'use strict';

const { after, before, test } = require('node:test');
const assert = require('node:assert/strict');
const { setTimeout: sleep } = require('node:timers/promises');

const browser = require('./support/browser');
const desktop = require('./support/desktop');
const { centre, hud, hudLineStart } = require('./support/game_picture');
const { Mask } = require('./support/pictures');
const { serve } = require('./support/server');
const setup = require('./support/setup');

// The desktop's pictures are taken this long after its first frame, and the
// page's at the middle one's time after its own: whatever moves between the
// desktop's first and last (the turning ships, widened by a margin) is
// compared within a tolerance, the rest pixel for pixel.
const desktopEarlyMs = 1000;
const comparedAtMs = 2000;
const desktopLateMs = 3000;
const movingMargin = 8;
const startTimeoutMs = 60000;

// Where two pictures of the same game at about the same moment may differ:
// the turning ships are a few frames apart, the HUD's numbers are the two
// clocks'. The tolerances are wide enough for that and far too narrow for
// a picture drawn another way (shifted, scaled, its colours or its blending
// different).
const tolerance = {
  // The share of the moving pixels that differ by more than a quarter of a
  // channel's range.
  movingFarOff: 0.05,
  // The lit pixels of the turning ships, and of the HUD, against the desktop's.
  litRatio: 0.2,
};

function within(value, expected, ratio) {
  return Math.abs(value - expected) <= ratio * expected;
}

// The desktop's game under Xvfb, three times: its pixels that stand still
// between the first and the last are the ones compared exactly.
async function desktopPictures() {
  const game = desktop.startGame(setup.nativeGame, setup.repo);
  setup.keep('desktop-first-frame.png', (await desktop.firstFrame(game, startTimeoutMs)).png());
  const first = Date.now();
  const pictures = {};
  for (const [name, ms] of [['early', desktopEarlyMs], ['compared', comparedAtMs], ['late', desktopLateMs]]) {
    await sleep(first + ms - Date.now());
    pictures[name] = desktop.screenshot();
  }
  assert.equal(await desktop.endWithEscape(game, startTimeoutMs), 0, game.output);
  for (const [name, picture] of Object.entries(pictures)) setup.keep(`desktop-${name}.png`, picture.png());
  return pictures;
}

// The desktop's pictures first, alone: the two games would share the
// processor. The page's picture is then taken as long after its first frame
// as the desktop's.
const opened = {};
before(async () => {
  opened.native = await desktopPictures();
  opened.server = await serve(setup.site);
  opened.chromium = await browser.launch();
  opened.page = await browser.openPage(opened.chromium, opened.server.url);
  await browser.firstFrame(opened.page, startTimeoutMs);
});
after(async () => {
  await opened.chromium?.close();
  opened.server?.closeAllConnections();
  opened.server?.close();
});

test("the page shows the desktop's picture: pixel for pixel where it stands still", async () => {
  const { native, page } = opened;
  await page.waitForFunction((ms) => performance.now() >= window.shieldfall.firstFrameAt + ms, {}, comparedAtMs);
  const shot = await browser.picture(page);
  setup.keep('page-compared.png', shot.png());
  const moving = Mask.where(native.early, native.late, (x, y) => native.early.difference(native.late, x, y) > 0)
    .widened(movingMargin);
  const counts = { still: 0, stillLit: 0, stillDiffering: 0, moving: 0, movingFarOff: 0, movingLit: 0, shotMovingLit: 0 };
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      if (hud.contains(x, y)) continue;
      const difference = native.compared.difference(shot, x, y);
      if (moving.at(x, y)) {
        counts.moving += 1;
        counts.movingFarOff += difference > 64 ? 1 : 0;
        counts.movingLit += native.compared.lit(x, y) ? 1 : 0;
        counts.shotMovingLit += shot.lit(x, y) ? 1 : 0;
      } else {
        counts.still += 1;
        counts.stillLit += native.compared.lit(x, y) ? 1 : 0;
        counts.stillDiffering += difference > 0 ? 1 : 0;
      }
    }
  }
  const described = JSON.stringify(counts);
  console.log(`against the desktop's picture: ${described}`);
  // Too little standing still, or lit, and the comparison says little.
  assert.ok(counts.still >= 0.8 * shot.width * shot.height && counts.stillLit >= 1000, described);
  assert.equal(counts.stillDiffering, 0, `still pixels differ: ${described}`);
  assert.equal(shot.count(centre, (x, y) => native.compared.difference(shot, x, y) > 0), 0, 'the player ship differs');
  assert.ok(native.compared.litIn(centre) >= 150, "the desktop's picture has no player ship at the centre");
  assert.ok(counts.movingFarOff <= tolerance.movingFarOff * counts.moving, `the turning ships: ${described}`);
  assert.ok(within(counts.shotMovingLit, counts.movingLit, tolerance.litRatio), `the turning ships: ${described}`);
  assert.ok(within(shot.litIn(hud), native.compared.litIn(hud), tolerance.litRatio),
    `the HUD: ${shot.litIn(hud)} lit pixels, the desktop's ${native.compared.litIn(hud)}`);
  for (let line = 0; line < 4; ++line)
    assert.ok(hudLineStart(shot, line) < hud.right, `HUD line ${line + 1} is missing`);
});


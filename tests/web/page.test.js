// The page in headless Chromium: the desktop's picture, keys, recordings, pauses, the scaled canvas.
'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { setTimeout: sleep } = require('node:timers/promises');

const browser = require('./support/browser');
const desktop = require('./support/desktop');
const { Box, Mask, Picture } = require('./support/pictures');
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
// The HUD's four lines of frame statistics, whose numbers differ.
const hud = new Box(480, 0, 640, 32);
// The 64 x 64 pixels around the player's ship.
const centre = new Box(288, 208, 352, 272);
// Bullets fired along the start heading (1, 0) fly right from the centre,
// each a streak of 13 x 3 pixels.
const bulletLane = new Box(340, 236, 640, 245);
const bulletPixels = 13 * 3;
// A key is held for several frames: the page sees the keys as they are at
// each frame.
const holdMs = 500;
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

function save(picture, name) {
  fs.writeFileSync(path.join(setup.screenshots, `${name}.png`), picture.png());
}

function within(value, expected, ratio) {
  return Math.abs(value - expected) <= ratio * expected;
}

// The desktop's game under Xvfb, three times: its pixels that stand still
// between the first and the last are the ones compared exactly.
async function desktopPictures() {
  const game = desktop.startGame(setup.nativeGame, setup.repo);
  save(await desktop.firstFrame(game, startTimeoutMs), 'desktop-first-frame');
  const first = Date.now();
  const pictures = {};
  for (const [name, ms] of [['early', desktopEarlyMs], ['compared', comparedAtMs], ['late', desktopLateMs]]) {
    await sleep(first + ms - Date.now());
    pictures[name] = desktop.screenshot();
  }
  assert.equal(await desktop.endWithEscape(game, startTimeoutMs), 0, game.output);
  for (const [name, picture] of Object.entries(pictures)) save(picture, `desktop-${name}`);
  return pictures;
}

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

async function nextRunEnd(page, timeoutMs) {
  await page.waitForFunction(() => !window.shieldfall.running, { timeout: timeoutMs });
  return browser.status(page);
}

describe('the page', () => {
  let server;
  let chromium;
  let page;
  let native;
  let saved;

  before(async () => {
    fs.mkdirSync(setup.screenshots, { recursive: true });
    native = await desktopPictures();
    server = await serve(setup.site);
    chromium = await browser.launch();
    page = await browser.openPage(chromium, server.url);
    await browser.firstFrame(page, startTimeoutMs);
  });

  after(async () => {
    if (page) save(await browser.picture(page), 'page-last');
    await chromium?.close();
    server?.closeAllConnections();
    server?.close();
  });

  test("shows the desktop's picture: pixel for pixel where it stands still", async () => {
    await page.waitForFunction((ms) => performance.now() >= window.shieldfall.firstFrameAt + ms, {}, comparedAtMs);
    const shot = await browser.picture(page);
    save(shot, 'page-compared');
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

  test('fires and turns the ship with held keys', async () => {
    const before = await browser.picture(page);
    const firing = await browser.pictureWhileHolding(page, 'KeyX', holdMs);
    save(firing, 'page-firing');
    assert.ok(newlyLit(before, firing, bulletLane) >= bulletPixels, 'no bullet along the heading');
    const turning = await browser.pictureWhileHolding(page, 'ArrowLeft', holdMs);
    save(turning, 'page-turned');
    assert.ok(turning.count(centre, (x, y) => before.difference(turning, x, y) > 0) >= 50, 'the ship did not turn');
  });

  test("stands still while hidden: the time is no frame of the game's", async () => {
    // The ring of frame times forgets the page's start after a second of frames.
    const other = await chromium.newPage();
    await other.bringToFront();
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    await sleep(2000);
    await page.bringToFront();
    await other.close();
    await sleep(200);
    const shot = await browser.picture(page);
    save(shot, 'page-after-hidden');
    // "MAX: 16.667" is 11 glyphs of 8 pixels; two seconds taken as a frame
    // would make it "MAX: 2000.000", 13.
    assert.ok(hudLineStart(shot, 3) >= hud.right - 12 * 8, 'the hidden time counts as a frame');
  });

  test("saves the game's recording, which the desktop's game and the node build verify", async () => {
    const downloads = fs.mkdtempSync(path.join(setup.screenshots, 'downloads-'));
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.click('#save');
    const end = Date.now() + 30000;
    let files = [];
    while (Date.now() < end && files.length === 0) {
      await sleep(100);
      files = fs.readdirSync(downloads).filter((name) => name.endsWith('.sfr'));
    }
    assert.equal(files.length, 1, `no recording downloaded: ${await browser.status(page)}`);
    saved = path.join(setup.screenshots, 'page-game.sfr');
    fs.renameSync(path.join(downloads, files[0]), saved);
    fs.rmSync(downloads, { recursive: true });
    const native = setup.nativeVerdict(saved);
    assert.equal(native.verdict, 'equals the recorded digest');
    assert.deepEqual(setup.verdict(execFileSync('node', [setup.nodeGame, '--verify', saved], { encoding: 'utf8' })),
      native);
  });

  test('replays a recording opened with the file picker to its recorded digest', async () => {
    assert.ok(saved, 'no recording saved by the test before');
    const input = await page.$('#open');
    await input.uploadFile(saved);
    await page.waitForFunction(() => window.shieldfall.opened !== null && window.shieldfall.running);
    assert.match(await browser.status(page), /^Replaying page-game\.sfr/);
    const line = await nextRunEnd(page, 120000);
    assert.ok(line.startsWith('page-game.sfr: '), line);
    assert.deepEqual(setup.verdict(line), setup.nativeVerdict(saved));
  });

  test('verifies the committed recordings with their recorded digests', async () => {
    for (const file of setup.committedRecordings()) {
      const name = path.basename(file);
      const input = await page.$('#open');
      await input.uploadFile(file);
      await page.waitForFunction((opened) => window.shieldfall.opened?.name === opened, {}, name);
      await page.click('#verify');
      await page.waitForFunction(() => !document.getElementById('status').textContent.startsWith('Verifying'));
      const line = await browser.status(page);
      assert.ok(line.startsWith(`${name}: `), line);
      const native = setup.nativeVerdict(file);
      assert.equal(native.verdict, 'equals the recorded digest');
      assert.deepEqual(setup.verdict(line), native);
    }
  });
});

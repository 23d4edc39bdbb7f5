// The page in headless Chromium: keys, recordings, leaving, files, the canvas, gamepads, a lost context.
'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { setTimeout: sleep } = require('node:timers/promises');

const browser = require('./support/browser');
const { bulletLane, bulletPixels, centre, hud, hudLineStart, newlyLit } = require('./support/game_picture');
const { Box } = require('./support/pictures');
const { serve } = require('./support/server');
const setup = require('./support/setup');

// A key is held for several frames: the page sees the keys as they are at
// each frame.
const holdMs = 500;
const startTimeoutMs = 60000;
// After a tap, time for a few frames to show what its tick did.
const tapSettleMs = 100;

// The key down and up again within one task of the page: no frame runs
// between, so no tick sees the key held.
function tap(page, code) {
  return page.evaluate((tapped) => {
    for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code: tapped, bubbles: true }));
  }, code);
}

// A reload from inside the page, the dialog it asks (if any) dismissed:
// which dialogs it asked, and whether the page was loaded again. Dismissed,
// the dialog cancels the navigation at once: a second after it, none came.
async function reload(page) {
  const asked = [];
  let dismissed;
  const answered = new Promise((resolve) => {
    dismissed = resolve;
  });
  const handler = async (dialog) => {
    asked.push(dialog.type());
    await dialog.dismiss();
    dismissed();
  };
  page.on('dialog', handler);
  try {
    const navigated = page.waitForNavigation({ timeout: 5000 }).then(() => true, () => false);
    await page.evaluate(() => setTimeout(() => window.location.reload()));
    const stayed = answered.then(() => sleep(1000)).then(() => false);
    return { asked, navigated: await Promise.race([navigated, stayed]) };
  } finally {
    page.off('dialog', handler);
  }
}

async function nextRunEnd(page, timeoutMs) {
  await page.waitForFunction(() => !window.shieldfall.running, { timeout: timeoutMs });
  return browser.status(page);
}

// The site served and one Chromium for every test of the file, each
// describe block with a tab of its own.
const shared = {};
before(async () => {
  shared.server = await serve(setup.site);
  shared.chromium = await browser.launch();
});
after(async () => {
  await shared.chromium?.close();
  shared.server?.closeAllConnections();
  shared.server?.close();
});

// The page open in a tab of its own with its first frame drawn, for the
// tests of one describe block; closed after them.
function servedPage(options = {}) {
  const opened = {};
  before(async () => {
    opened.chromium = shared.chromium;
    opened.page = await browser.openPage(shared.chromium, shared.server.url, options);
    await browser.firstFrame(opened.page, startTimeoutMs);
  });
  after(async () => {
    await opened.page?.close();
  });
  return opened;
}

describe('the page', () => {
  let saved;
  const opened = servedPage();
  let page;
  before(() => {
    page = opened.page;
  });

  test('fires and turns the ship with held keys', async () => {
    const before = await browser.picture(page);
    const whole = setup.kept('page-whole-while-firing.png');
    const firing = await browser.pictureWhileHolding(page, 'KeyX', holdMs, whole);
    setup.keep('page-firing.png', firing.png());
    assert.ok(newlyLit(before, firing, bulletLane) >= bulletPixels, 'no bullet along the heading');
    const turning = await browser.pictureWhileHolding(page, 'ArrowLeft', holdMs);
    setup.keep('page-turned.png', turning.png());
    assert.ok(turning.count(centre, (x, y) => before.difference(turning, x, y) > 0) >= 50, 'the ship did not turn');
  });

  test("stands still while hidden: the time is no frame of the game's", async () => {
    // The ring of frame times forgets the page's start after a second of frames.
    const other = await opened.chromium.newPage();
    await other.bringToFront();
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    await sleep(2000);
    await page.bringToFront();
    await other.close();
    await sleep(200);
    const shot = await browser.picture(page);
    setup.keep('page-after-hidden.png', shot.png());
    // "MAX: 16.667" is 11 glyphs of 8 pixels; two seconds taken as a frame
    // would make it "MAX: 2000.000", 13.
    assert.ok(hudLineStart(shot, 3) >= hud.right - 12 * 8, 'the hidden time counts as a frame');
  });

  test('asks before a reload throws away a game of more than a few seconds that is not saved', async () => {
    // The browser asks only a page that the player has used.
    await page.click('#canvas');
    // Six seconds of play (the time hidden before is none).
    await page.waitForFunction(() => Module.ccall('page_unsaved_ticks', 'number', [], []) > 6 * 60, { timeout: 20000 });
    assert.deepEqual(await reload(page), { asked: ['beforeunload'], navigated: false });
    assert.equal(await page.evaluate(() => window.shieldfall.running), true);
  });

  test('lets go of every key when the page loses the keyboard', async () => {
    await page.keyboard.down('ArrowLeft');
    try {
      await sleep(holdMs);
      // The key goes up elsewhere: the page hears nothing of it.
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
      await sleep(100);
      const first = await browser.picture(page);
      await sleep(holdMs);
      const second = await browser.picture(page);
      assert.equal(second.count(centre, (x, y) => first.difference(second, x, y) > 0), 0, 'the ship still turns');
    } finally {
      await page.keyboard.up('ArrowLeft');
    }
  });

  test("saves the game's recording, which the desktop's game and the node build verify", async () => {
    saved = setup.kept('page-game.sfr');
    await browser.saveRecording(page, saved);
    const native = setup.nativeVerdict(saved);
    assert.equal(native.verdict, 'equals the recorded digest');
    assert.deepEqual(setup.verdict(execFileSync('node', [setup.nodeGame, '--verify', saved], { encoding: 'utf8' })),
      native);
    // A second save of the same game takes the first one's place in the page.
    await sleep(holdMs);
    const later = setup.kept('page-game-later.sfr');
    await browser.saveRecording(page, later);
    const laterNative = setup.nativeVerdict(later);
    assert.equal(laterNative.verdict, 'equals the recorded digest');
    assert.ok(laterNative.ticks > native.ticks, `${laterNative.ticks} ticks after ${native.ticks}`);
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

  test('names a bad recording opened as the desktop names it, and the run goes on', async () => {
    const bad = setup.kept('flipped.sfr');
    const bytes = fs.readFileSync(setup.committedRecordings()[0]);
    bytes[bytes.length - 30] ^= 0x04;
    fs.writeFileSync(bad, bytes);
    const native = spawnSync(setup.nativeGame, ['--replay', bad], { encoding: 'utf8' });
    assert.equal(native.status, 1);
    const input = await page.$('#open');
    await input.uploadFile(bad);
    await page.waitForFunction(() => document.getElementById('status').className === 'error');
    assert.equal(`${await browser.status(page)}\n`, native.stderr.replace(bad, 'flipped.sfr'));
    assert.equal(await page.evaluate(() => window.shieldfall.running), true);
  });

  test('refuses a file larger than any recording unread; a file read owes the game no ticks for its time', async () => {
    // A game, whose ticks the page counts (a replay runs after the tests before).
    await page.click('#new-game');
    await page.waitForFunction(() => window.shieldfall.running);
    // Sparse: nothing is written but the size.
    const files = [
      { name: 'huge.sfr', size: 256 * 1024 * 1024 + 1, read: false },
      { name: 'junk.sfr', size: 200 * 1000 * 1000, read: true },
    ];
    // Every way a page reads a file's bytes, counted.
    await page.evaluate(() => {
      window.fileReads = 0;
      for (const [owner, names] of [[Blob.prototype, ['arrayBuffer', 'text', 'stream', 'slice']],
        [FileReader.prototype, ['readAsArrayBuffer', 'readAsBinaryString', 'readAsDataURL', 'readAsText']]]) {
        for (const name of names) {
          const read = owner[name];
          owner[name] = function counted(...args) {
            window.fileReads += 1;
            return read.apply(this, args);
          };
        }
      }
    });
    for (const { name, size, read } of files) {
      const file = setup.kept(name);
      fs.rmSync(file, { force: true });
      fs.writeFileSync(file, '');
      fs.truncateSync(file, size);
      const native = spawnSync(setup.nativeGame, ['--replay', file], { encoding: 'utf8' });
      assert.equal(native.status, 1);
      // The game's ticks at each frame while the page takes the file, read
      // after the game's own frame (its callback asked for first).
      await page.evaluate(() => {
        const watch = { frames: [], on: true };
        const frame = (now) => {
          watch.frames.push({ ms: now, ticks: Module.ccall('page_unsaved_ticks', 'number', [], []) });
          if (watch.on) requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
        window.watch = watch;
      });
      const input = await page.$('#open');
      await input.uploadFile(file);
      await page.waitForFunction((named) => document.getElementById('status').textContent.includes(named),
        { timeout: startTimeoutMs }, `${name}: `);
      assert.equal(await page.evaluate(() => window.fileReads > 0), read, `${name} read`);
      await page.evaluate(() => {
        window.fileReads = 0;
      });
      await sleep(200);
      const frames = await page.evaluate(() => {
        window.watch.on = false;
        return window.watch.frames;
      });
      fs.rmSync(file);
      // The line after the last file's.
      assert.equal(`${(await browser.status(page)).split('\n').at(-1)}\n`, native.stderr.replace(file, name));
      // The time of the longest frame beyond a usual one is no tick of the
      // game's; a tick of slack for each reading.
      const intervals = frames.slice(1).map((f, i) => f.ms - frames[i].ms).sort((x, y) => x - y);
      const longest = intervals.at(-1);
      const usual = intervals[Math.floor(intervals.length / 2)];
      const [start, end] = [frames[0], frames.at(-1)];
      const owed = ((end.ms - start.ms - longest + usual) * 60) / 1000;
      const described = `${end.ticks - start.ticks} ticks in ${(end.ms - start.ms).toFixed(0)} ms, ` +
        `the longest frame ${longest.toFixed(0)} ms, a usual one ${usual.toFixed(0)} ms`;
      console.log(`${name}: ${described}`);
      assert.ok(end.ticks > start.ticks, `the game stood still: ${described}`);
      assert.ok(end.ticks - start.ticks <= owed + 2, described);
      assert.equal(await page.evaluate(() => window.shieldfall.running), true);
    }
  });

  test('keeps taps shorter than a frame: each fires, turns or ends the game for a tick', async () => {
    await page.click('#new-game');
    await page.waitForFunction(() => window.shieldfall.running);
    const beforeFire = await browser.picture(page);
    await tap(page, 'KeyX');
    await sleep(tapSettleMs);
    const fired = await browser.picture(page);
    setup.keep('page-tapped-fire.png', fired.png());
    assert.ok(newlyLit(beforeFire, fired, bulletLane) >= bulletPixels, 'no bullet along the heading');
    // The bullet flies out of the ship's box meanwhile.
    await sleep(holdMs);
    const beforeTurn = await browser.picture(page);
    await tap(page, 'ArrowLeft');
    await sleep(tapSettleMs);
    const turned = await browser.picture(page);
    assert.ok(turned.count(centre, (x, y) => beforeTurn.difference(turned, x, y) > 0) > 0, 'the ship did not turn');
    await tap(page, 'Escape');
    assert.equal(await nextRunEnd(page, startTimeoutMs), 'The game has ended: save its recording, or start a new game.');
    const tapped = setup.kept('page-tapped-game.sfr');
    await browser.saveRecording(page, tapped);
    assert.equal(setup.nativeVerdict(tapped).verdict, 'equals the recorded digest');
  });

  test('starts a new game, ends it on Escape and saves the whole of it', async () => {
    await page.click('#new-game');
    await page.waitForFunction(() => window.shieldfall.running);
    await browser.pictureWhileHolding(page, 'KeyX', holdMs);
    await page.keyboard.down('Escape');
    const line = await nextRunEnd(page, startTimeoutMs);
    await page.keyboard.up('Escape');
    assert.equal(line, 'The game has ended: save its recording, or start a new game.');
    const ended = setup.kept('page-ended-game.sfr');
    await browser.saveRecording(page, ended);
    const native = setup.nativeVerdict(ended);
    assert.equal(native.verdict, 'equals the recorded digest');
  });

  test('lets a saved game go without asking, and one just begun', async () => {
    await page.click('#canvas');
    assert.deepEqual(await reload(page), { asked: [], navigated: true });
    await browser.firstFrame(page, startTimeoutMs);
    await page.click('#canvas');
    assert.deepEqual(await reload(page), { asked: [], navigated: true });
  });
});

describe('the canvas', () => {
  const opened = servedPage();

  test('takes the whole screen on F, its drawing buffer the screen\'s pixels, and gives it back on F', async () => {
    const { page } = opened;
    const windowed = await browser.canvasSettled(page);
    await page.keyboard.press('KeyF');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    const full = await browser.canvasSettled(page);
    const screenSize = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
    assert.deepEqual([full.left, full.top, full.width, full.height], [0, 0, ...screenSize]);
    await page.keyboard.press('KeyF');
    await page.waitForFunction(() => document.fullscreenElement === null);
    assert.deepEqual(await browser.canvasSettled(page), windowed);
  });
});

// A gamepad as the browser's Gamepad API shows it, put in the page before
// its scripts run: one pad at rest, which the test moves (window.testPad).
function fakeGamepad() {
  const pad = {
    id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.testPad = pad;
  navigator.getGamepads = () => [pad];
}

describe('a gamepad', () => {
  // What is pressed (buttons by the standard mapping's numbers, with their
  // values) or pushed (axes), and what the ship does.
  const cases = [
    { name: 'A', buttons: { 0: 1 }, fires: true },
    { name: 'the right trigger, pulled all the way', buttons: { 7: 1 }, fires: true },
    { name: 'the right trigger, pulled a quarter', buttons: { 7: 0.25 }, fires: false },
    { name: 'the left stick, pushed left', axes: [-1, 0], turns: true },
    { name: 'the left stick, pushed left a quarter', axes: [-0.25, 0], turns: false },
    { name: 'the d-pad left', buttons: { 14: 1 }, turns: true },
    { name: 'A, on a pad without the standard mapping', buttons: { 0: 1 }, mapping: '', fires: false },
  ];
  const opened = servedPage({ beforeLoad: fakeGamepad });
  let page;
  before(() => {
    page = opened.page;
  });

  for (const { name, buttons = {}, axes = [0, 0], mapping = 'standard', fires = false, turns = false } of cases) {
    test(`${name} ${fires ? 'fires' : turns ? 'turns the ship' : 'does nothing'}`, async () => {
      await page.click('#new-game');
      await sleep(100);
      const before = await browser.picture(page);
      await page.evaluate((state) => {
        window.testPad.mapping = state.mapping;
        for (const [button, value] of Object.entries(state.buttons))
          window.testPad.buttons[button] = { pressed: value > 0.5, touched: true, value };
        window.testPad.axes.splice(0, 2, ...state.axes);
      }, { buttons, axes, mapping });
      await sleep(holdMs);
      const after = await browser.picture(page);
      await page.evaluate(fakeGamepad);
      assert.equal(newlyLit(before, after, bulletLane) >= bulletPixels, fires, 'bullets along the heading');
      // Bullets leave from the ship's middle: only a ship that does not fire is looked at for turning.
      if (!fires) assert.equal(after.count(centre, (x, y) => before.difference(after, x, y) > 0) >= 50, turns, 'turned');
    });
  }
});

describe('a page whose WebGL context is lost', () => {
  const opened = servedPage();
  // The ended game's verdict, as the lost context left it.
  let ended;

  test('ends the game, says why, and keeps its recording through "New game", which says to reload', async () => {
    const { page } = opened;
    await browser.pictureWhileHolding(page, 'KeyX', holdMs);
    await page.evaluate(() => {
      window.contextLoss = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
      window.contextLoss.loseContext();
    });
    assert.equal(await nextRunEnd(page, startTimeoutMs),
      'Lost the WebGL context. The game has ended: save its recording, or reload the page to play again.');
    const recording = setup.kept('page-lost-context.sfr');
    await browser.saveRecording(page, recording);
    ended = setup.nativeVerdict(recording);
    assert.equal(ended.verdict, 'equals the recorded digest');
    assert.ok(ended.ticks > 0);
    assert.deepEqual(page.log, []);
    await page.click('#new-game');
    assert.match(await browser.status(page), /^The browser has not given the WebGL context back, .* reload the page/);
    assert.equal(await page.evaluate(() => window.shieldfall.running), false);
    const after = setup.kept('page-lost-context-after-new-game.sfr');
    await browser.saveRecording(page, after);
    assert.deepEqual(setup.nativeVerdict(after), ended);
  });

  test('given the context back, makes all it draws with again: the ended game saveable until "New game" plays', async () => {
    const { page } = opened;
    assert.ok(ended, 'no game ended by a lost context before');
    await page.evaluate(() => window.contextLoss.restoreContext());
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('WebGL context back:'),
      { timeout: startTimeoutMs });
    assert.equal(await browser.status(page),
      "The browser has given the WebGL context back: save the game's recording, or start a new game.");
    const kept = setup.kept('page-restored-context.sfr');
    await browser.saveRecording(page, kept);
    assert.deepEqual(setup.nativeVerdict(kept), ended);
    await page.click('#new-game');
    await page.waitForFunction(() => window.shieldfall.running);
    // The textures and buffers drawn with are the context's own again: the
    // stars, the ship at the centre, and bullets fired along the heading.
    const before = await browser.picture(page);
    assert.ok(before.litIn(centre) >= 150 && before.litIn(new Box(0, 0, 640, 480)) >= 1000, 'no picture drawn');
    const firing = await browser.pictureWhileHolding(page, 'KeyX', holdMs);
    assert.ok(newlyLit(before, firing, bulletLane) >= bulletPixels, 'no bullet along the heading');
    const played = setup.kept('page-restored-context-new-game.sfr');
    await browser.saveRecording(page, played);
    const verdict = setup.nativeVerdict(played);
    assert.equal(verdict.verdict, 'equals the recorded digest');
    assert.notDeepEqual(verdict, ended);
    assert.deepEqual(page.log, []);
  });
});

describe('the keys with Alt, Ctrl, Meta or Shift', () => {
  const opened = servedPage();
  // The browser's combinations: go back and forward, move by words, select, cut, the task manager.
  const combinations = [['Alt', 'ArrowLeft'], ['Alt', 'ArrowRight'], ['Control', 'ArrowLeft'], ['Shift', 'ArrowRight'],
    ['Shift', 'ArrowUp'], ['Control', 'KeyX'], ['Meta', 'ArrowDown'], ['Shift', 'Escape'], ['Shift', 'KeyF']];

  test('reach the browser, not the game; a plain key is the game\'s', async () => {
    const { page } = opened;
    // After the page's own listeners: what they left to the browser.
    await page.evaluate(() => {
      window.keysLeft = [];
      window.addEventListener('keydown', (event) => window.keysLeft.push([event.code, !event.defaultPrevented]));
    });
    const before = await browser.picture(page);
    for (const [modifier, key] of combinations) {
      await page.keyboard.down(modifier);
      await page.keyboard.down(key);
      await sleep(100);
      await page.keyboard.up(key);
      await page.keyboard.up(modifier);
    }
    await sleep(tapSettleMs);
    const after = await browser.picture(page);
    await page.keyboard.press('ArrowLeft');
    const left = await page.evaluate(() => window.keysLeft);
    // The modifiers' own key downs are not counted.
    const byKey = left.filter(([code]) => !/^(Alt|Control|Shift|Meta)/.test(code));
    assert.deepEqual(byKey, [...combinations.map(([, key]) => [key, true]), ['ArrowLeft', false]]);
    assert.equal(await page.evaluate(() => window.shieldfall.running), true, 'Shift+Escape ended the game');
    assert.equal(newlyLit(before, after, bulletLane), 0, 'Ctrl+X fired');
    assert.equal(after.count(centre, (x, y) => before.difference(after, x, y) > 0), 0, 'the ship turned or moved');
  });

  test('a key released with a modifier held goes up for the game', async () => {
    const { page } = opened;
    await page.keyboard.down('ArrowLeft');
    await sleep(holdMs);
    await page.keyboard.down('Shift');
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.up('Shift');
    await sleep(tapSettleMs);
    const first = await browser.picture(page);
    await sleep(holdMs);
    const second = await browser.picture(page);
    assert.equal(second.count(centre, (x, y) => first.difference(second, x, y) > 0), 0, 'the ship still turns');
  });
});

describe('a page whose server lacks an image', () => {
  test('names the missing image as the desktop names it, and starts no game', async (t) => {
    const server = await serve(setup.site, { missing: ['/data/ships.png'] });
    const page = await browser.openPage(shared.chromium, server.url);
    t.after(async () => {
      await page.close();
      server.closeAllConnections();
      server.close();
    });
    await page.waitForFunction(() => document.getElementById('status').textContent.includes("Couldn't load"),
      { timeout: startTimeoutMs });
    assert.equal(await browser.status(page), "Couldn't fetch data/ships.png: 404 Not Found\nCouldn't load data/ships.png.");
    assert.equal(await page.evaluate(() => window.shieldfall.started), false);
    assert.equal(await page.$eval('#save', (button) => button.disabled), true);
  });
});

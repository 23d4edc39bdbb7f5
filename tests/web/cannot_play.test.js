// Browsers that cannot play: a sentence of the page's in place of the game, and no button on.
'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const browser = require('./support/browser');
const { serve } = require('./support/server');
const setup = require('./support/setup');

const startTimeoutMs = 60000;

// What the page shows: the sentence in place of the game, whether the
// canvas and the buttons show, and which buttons are enabled.
function shown(page) {
  return page.evaluate(() => {
    const visible = (element) => element !== null && element.getClientRects().length > 0;
    const sentence = [...document.querySelectorAll('#notice, .notice')].filter(visible).map((e) => e.textContent);
    return {
      sentence: sentence.join(' '),
      canvas: visible(document.getElementById('canvas')),
      enabled: [...document.querySelectorAll('button, input')].filter((e) => visible(e) && !e.disabled).map((e) => e.id),
    };
  });
}

async function sentenceShown(page, words) {
  await page.waitForFunction((expected) => [...document.querySelectorAll('#notice, .notice')]
    .some((e) => e.getClientRects().length > 0 && e.textContent.includes(expected)), { timeout: startTimeoutMs }, words);
  return shown(page);
}

// The browsers launched with `flags`, one a case, and the site served.
const withFlags = [
  { name: 'without WebGL (--disable-webgl)', flags: ['--disable-webgl'], words: 'gives the page no WebGL' },
  { name: 'without 3D APIs (--disable-3d-apis)', flags: ['--disable-3d-apis'], words: 'gives the page no WebGL' },
  { name: 'without WebAssembly (V8 without its JIT)', flags: ['--js-flags=--jitless'], words: 'runs no WebAssembly' },
];

describe('a browser that cannot play', () => {
  const opened = {};
  before(async () => {
    opened.server = await serve(setup.site);
    opened.strict = await serve(setup.site, { headers: { 'Content-Security-Policy': "script-src 'self'" } });
    opened.allowing = await serve(setup.site,
      { headers: { 'Content-Security-Policy': "script-src 'self' 'wasm-unsafe-eval'" } });
    opened.chromium = await browser.launch();
  });
  after(async () => {
    await opened.chromium?.close();
    for (const server of [opened.server, opened.strict, opened.allowing]) {
      server?.closeAllConnections();
      server?.close();
    }
  });

  for (const { name, flags, words } of withFlags) {
    test(`${name}: says so, and what to try, and starts nothing`, async (t) => {
      const chromium = await browser.launch(flags);
      t.after(() => chromium.close());
      const page = await browser.openPage(chromium, opened.server.url);
      const { sentence, canvas, enabled } = await sentenceShown(page, words);
      assert.match(sentence, /try another browser/);
      assert.deepEqual({ canvas, enabled }, { canvas: false, enabled: [] });
      // The desktop's start-up lines go to the console only.
      if (words.includes('WebGL')) {
        assert.ok(page.log.includes('console.error: Failed to initialize window.'), page.log.join('\n'));
        assert.doesNotMatch(sentence, /Failed to initialize/);
      }
    });
  }

  test('opened from a file: says it must be served, with the command', async () => {
    const page = await browser.openPage(opened.chromium, `file://${path.join(setup.site, 'index.html')}`);
    const { sentence, canvas, enabled } = await sentenceShown(page, 'must come from a web server');
    assert.match(sentence, /python3 -m http\.server 8000/);
    assert.deepEqual({ canvas, enabled }, { canvas: false, enabled: [] });
    await page.close();
  });

  test('with JavaScript off: says to turn it on, and shows no help or buttons', async () => {
    const page = await opened.chromium.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(opened.server.url);
    const { sentence, canvas, enabled } = await shown(page);
    assert.match(sentence, /turn JavaScript on/);
    assert.equal(await page.$eval('#help', (help) => help.getClientRects().length), 0);
    assert.deepEqual({ canvas, enabled }, { canvas: false, enabled: [] });
    await page.close();
  });

  test("under a Content-Security-Policy that forbids WebAssembly: names the directive; with it, plays", async () => {
    const page = await browser.openPage(opened.chromium, opened.strict.url);
    const { sentence, canvas, enabled } = await sentenceShown(page, 'Content-Security-Policy');
    assert.match(sentence, /script-src needs 'wasm-unsafe-eval'/);
    assert.deepEqual({ canvas, enabled }, { canvas: false, enabled: [] });
    await page.close();
    const allowed = await browser.openPage(opened.chromium, opened.allowing.url);
    await browser.firstFrame(allowed, startTimeoutMs);
    assert.equal((await shown(allowed)).sentence, '');
    await allowed.close();
  });
});

// The page in headless Chromium: opened from the server, its picture read, keys held, files given.
'use strict';

const puppeteer = require('puppeteer-core');

const { Picture, screen } = require('./pictures');

// Debian's Chromium, drawing WebGL with SwiftShader (no GPU here). As root it
// runs only without its sandbox.
async function launch() {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--window-size=800,640'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: 'new', args });
}

// A tab showing the page at `url`, 800 x 640 CSS pixels at one device pixel
// each: the picture at 1x. The page's errors and its console are kept in `log`.
async function openPage(browser, url, viewport = { width: 800, height: 640, deviceScaleFactor: 1 }) {
  const page = await browser.newPage();
  page.log = [];
  page.on('console', (message) => page.log.push(`console.${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => page.log.push(`page error: ${error.message}`));
  await page.setViewport(viewport);
  await page.goto(url);
  return page;
}

async function firstFrame(page, timeoutMs) {
  await page.waitForFunction(() => window.shieldfall.firstFrameAt !== null, { timeout: timeoutMs });
}

function status(page) {
  return page.$eval('#status', (line) => line.textContent);
}

// The game's picture as its next frame draws it: read in the same display
// refresh, after the game's frame (the drawing buffer is not kept after it).
async function picture(page) {
  const rgba = await page.evaluate(({ width, height }) => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const gl = document.getElementById('canvas').getContext('webgl');
      const pixels = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      let text = '';
      for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
      resolve(btoa(text));
    });
  }), screen);
  return Picture.fromGlPixels(screen.width, screen.height, Buffer.from(rgba, 'base64'));
}

// The key (a KeyboardEvent.code) held for `ms`, then the picture taken
// before it goes up; a screenshot of the whole page too, when `screenshot`
// names its file.
async function pictureWhileHolding(page, code, ms, screenshot = null) {
  await page.keyboard.down(code);
  try {
    await new Promise((resolve) => setTimeout(resolve, ms));
    if (screenshot) await page.screenshot({ path: screenshot });
    return await picture(page);
  } finally {
    await page.keyboard.up(code);
  }
}

module.exports = { firstFrame, launch, openPage, picture, pictureWhileHolding, status };

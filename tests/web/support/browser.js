// The page in headless Chromium: opened from the server, its picture read, keys held, files given.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const { Picture, screen } = require('./pictures');

// Debian's Chromium, drawing WebGL with SwiftShader (no GPU here), with
// `extraArgs` besides. As root it runs only without its sandbox.
async function launch(extraArgs = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--window-size=800,640', ...extraArgs];
  if (process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: 'new', args });
}

// A tab showing the page at `url`, 800 x 640 CSS pixels at one device pixel
// each: the picture at 1x. `beforeLoad` runs in the page before any of its
// scripts. The page's errors and its console are kept in `log`.
async function openPage(browser, url, { beforeLoad = null } = {}) {
  const page = await browser.newPage();
  page.log = [];
  page.on('console', (message) => page.log.push(`console.${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => page.log.push(`page error: ${error.message}`));
  await page.setViewport({ width: 800, height: 640, deviceScaleFactor: 1 });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url);
  return page;
}

// The game's recording as the page's button saves it: downloaded into a
// folder of its own, then moved to `file`.
async function saveRecording(page, file) {
  const downloads = fs.mkdtempSync(path.join(path.dirname(file), 'downloads-'));
  try {
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.click('#save');
    const end = Date.now() + 30000;
    let files = [];
    while (Date.now() < end && files.length === 0) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      files = fs.readdirSync(downloads).filter((name) => name.endsWith('.sfr'));
    }
    if (files.length !== 1) throw new Error(`no recording downloaded: ${await status(page)}`);
    fs.renameSync(path.join(downloads, files[0]), file);
  } finally {
    fs.rmSync(downloads, { recursive: true });
  }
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

module.exports = { firstFrame, launch, openPage, picture, pictureWhileHolding, saveRecording, status };

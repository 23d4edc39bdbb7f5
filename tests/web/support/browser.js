// The page in headless Chromium: opened from the server, its picture read, keys held, files given.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const { Picture, screen } = require('./pictures');

// Debian's Chromium, drawing WebGL with SwiftShader (no GPU here), with
// `flags` of its own. As root it runs only without its sandbox.
async function launch(flags = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--window-size=800,640', ...flags];
  if (process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: 'new', args });
}

// Chromium as on a screen of `ratio` device pixels a CSS pixel. Unlike an
// emulated device scale (setViewport's deviceScaleFactor), under which
// Chromium's ResizeObserver gives CSS pixels for device pixels, this is
// the screen as the browser really meets it.
function launchAtRatio(ratio) {
  return launch([`--force-device-scale-factor=${ratio}`]);
}

// The page's own session with the browser: what it sets lasts as long as the session.
async function session(page) {
  page.session ??= await page.createCDPSession();
  return page.session;
}

// The page's window `width` x `height` CSS pixels, at the screen's own ratio.
async function setWindow(page, width, height) {
  await (await session(page)).send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 0, mobile: false });
}

// The browser's own screenshot of the page, in device pixels: the picture,
// and the PNG file the browser made of it.
async function deviceScreenshot(page) {
  const { data } = await (await session(page)).send('Page.captureScreenshot', { format: 'png', optimizeForSpeed: true });
  const png = Buffer.from(data, 'base64');
  return { shot: Picture.fromPng(png), png };
}

// The device pixels of the element's box as the browser gives them, and its
// place in CSS pixels; once a frame has been drawn at that size (the canvas's
// drawing buffer is as large), for the canvas.
function devicePixels(page, id) {
  return page.evaluate((element) => new Promise((resolve) => {
    const observer = new ResizeObserver((entries) => {
      observer.disconnect();
      const [size] = entries[0].devicePixelContentBoxSize;
      const box = entries[0].target.getBoundingClientRect();
      resolve({ width: size.inlineSize, height: size.blockSize, left: box.left, top: box.top });
    });
    observer.observe(document.getElementById(element), { box: 'device-pixel-content-box' });
  }), id);
}

// Once the canvas's drawing buffer is the device pixels of its box, and a
// frame has been drawn in it since.
async function canvasSettled(page, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const box = await devicePixels(page, 'canvas');
    const buffer = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const drawn = document.getElementById('canvas');
      resolve({ width: drawn.width, height: drawn.height });
    }))));
    if (buffer.width === box.width && buffer.height === box.height) return box;
    if (Date.now() > end) throw new Error(`the canvas's drawing buffer ${JSON.stringify(buffer)} for ${JSON.stringify(box)}`);
  }
}

// A tab showing the page at `url`, 800 x 640 CSS pixels at one device pixel
// each (the picture at 1x), or at the screen's own ratio (launchAtRatio).
// `beforeLoad` runs in the page before any of its scripts. The page's errors
// and its console are kept in `log`.
async function openPage(browser, url, { beforeLoad = null, screenRatio = false } = {}) {
  const page = await browser.newPage();
  page.log = [];
  page.on('console', (message) => page.log.push(`console.${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => page.log.push(`page error: ${error.message}`));
  if (screenRatio) await setWindow(page, 800, 640);
  else await page.setViewport({ width: 800, height: 640, deviceScaleFactor: 1 });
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

// The game's picture as its next frame draws it, read in the canvas's
// drawing buffer at the picture's place (scaled by the largest whole factor
// that fits, centred), a pixel of each block: in the same display refresh,
// after the game's frame (the drawing buffer is not kept after it).
async function picture(page) {
  const rgba = await page.evaluate(({ width, height }) => new Promise((resolve, reject) => {
    requestAnimationFrame(() => {
      const canvas = document.getElementById('canvas');
      const gl = canvas.getContext('webgl');
      const factor = Math.floor(Math.min(canvas.width / width, canvas.height / height));
      if (factor < 1) {
        reject(new Error(`a canvas of ${canvas.width} x ${canvas.height} holds no whole picture`));
        return;
      }
      const [w, h] = [width * factor, height * factor];
      const pixels = new Uint8Array(w * h * 4);
      gl.readPixels(Math.floor((canvas.width - w) / 2), Math.floor((canvas.height - h) / 2), w, h, gl.RGBA,
        gl.UNSIGNED_BYTE, pixels);
      const picked = new Uint8Array(width * height * 4);
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          const from = (y * factor * w + x * factor) * 4;
          picked.set(pixels.subarray(from, from + 4), (y * width + x) * 4);
        }
      }
      let text = '';
      for (let i = 0; i < picked.length; i += 0x8000) text += String.fromCharCode(...picked.subarray(i, i + 0x8000));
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

module.exports = {
  canvasSettled, devicePixels, deviceScreenshot, firstFrame, launch, launchAtRatio, openPage, picture,
  pictureWhileHolding, saveRecording, setWindow, status,
};

// The picture in the browser's own screenshot at six ratios and six windows: whole blocks, centred
'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');

const browser = require('./support/browser');
const { Box, screen } = require('./support/pictures');
const { serve } = require('./support/server');
const setup = require('./support/setup');

const ratios = [1, 1.25, 1.5, 2, 2.5, 3];
// Windows of common screens, in CSS pixels.
const windows = [[640, 480], [800, 600], [1280, 720], [1366, 768], [1440, 900], [1920, 1080]];
const startTimeoutMs = 60000;

// The candidate places of the picture scaled by `factor` in the canvas's
// device pixels: centred to the device pixel, the odd one left over on either side.
function centredPlaces(canvas, factor) {
  const width = screen.width * factor;
  const height = screen.height * factor;
  const lefts = new Set([Math.floor((canvas.width - width) / 2), Math.ceil((canvas.width - width) / 2)]);
  const tops = new Set([Math.floor((canvas.height - height) / 2), Math.ceil((canvas.height - height) / 2)]);
  return [...lefts].flatMap((left) => [...tops].map((top) => new Box(left, top, left + width, top + height)));
}

// The screenshot's pixels with those of the page's own controls over the
// picture (`hidden`) made to pass, as if they were not looked at: black
// outside the picture, the colour of their block's corner inside it, and a
// whole block whose corner is hidden that colour.
function withoutControls(shot, place, factor, hidden) {
  if (hidden.length === 0) return shot.rgb;
  const rgb = Buffer.from(shot.rgb);
  const at = (x, y) => (y * shot.width + x) * 3;
  const isHidden = (x, y) => hidden.some((box) => box.contains(x, y));
  for (const box of hidden) {
    for (let y = Math.max(0, box.top); y < Math.min(shot.height, box.bottom); ++y) {
      for (let x = Math.max(0, box.left); x < Math.min(shot.width, box.right); ++x) {
        if (!place.contains(x, y)) {
          rgb.fill(0, at(x, y), at(x, y) + 3);
          continue;
        }
        const cornerX = x - ((x - place.left) % factor);
        const cornerY = y - ((y - place.top) % factor);
        const corner = rgb.subarray(at(cornerX, cornerY), at(cornerX, cornerY) + 3);
        if (!isHidden(cornerX, cornerY)) {
          rgb.set(corner, at(x, y));
          continue;
        }
        for (let by = cornerY; by < Math.min(place.bottom, cornerY + factor); ++by)
          for (let bx = cornerX; bx < Math.min(place.right, cornerX + factor); ++bx) rgb.set(corner, at(bx, by));
      }
    }
  }
  return rgb;
}

// What is wrong with the picture at `place` in the screenshot: a pixel
// outside it that is not black, or a `factor` x `factor` block inside it
// that is not one colour. The page's own controls over the picture (`hidden`)
// are not looked at. Null when nothing is. A row is compared whole where
// it can be (black, or the same as its block's first row).
function fault(shot, canvas, place, factor, hidden) {
  const rgb = withoutControls(shot, place, factor, hidden);
  const at = (x, y) => (y * shot.width + x) * 3;
  const black = Buffer.alloc(canvas.width * 3);
  const span = (y, from, to) => rgb.subarray(at(from, y), at(to, y));
  const lit = (y, from, to) => {
    if (from >= to || span(y, from, to).equals(black.subarray(0, (to - from) * 3))) return null;
    let x = from;
    while (rgb[at(x, y)] + rgb[at(x, y) + 1] + rgb[at(x, y) + 2] === 0) ++x;
    return `lit at (${x}, ${y}), outside the picture`;
  };
  for (let y = 0; y < canvas.height; ++y) {
    if (y < place.top || y >= place.bottom) {
      const outside = lit(y, 0, canvas.width);
      if (outside) return outside;
      continue;
    }
    const outside = lit(y, 0, place.left) ?? lit(y, place.right, canvas.width);
    if (outside) return outside;
    const cornerY = y - ((y - place.top) % factor);
    if (cornerY !== y && span(y, place.left, place.right).equals(span(cornerY, place.left, place.right))) continue;
    for (let x = place.left; x < place.right; ++x) {
      const cornerX = x - ((x - place.left) % factor);
      const [pixel, corner] = [at(x, y), at(cornerX, cornerY)];
      if (rgb[pixel] !== rgb[corner] || rgb[pixel + 1] !== rgb[corner + 1] || rgb[pixel + 2] !== rgb[corner + 2])
        return `the block at (${cornerX}, ${cornerY}) differs at (${x}, ${y})`;
    }
  }
  return null;
}

// The page's controls that lie over the stage (the folded bar's button), in device pixels, with a pixel around.
function controlsOver(page, ratio) {
  return page.evaluate((r) => [...document.querySelectorAll('#menu')].filter((e) => e.getClientRects().length > 0)
    .map((e) => e.getBoundingClientRect())
    .map((b) => [Math.floor(b.left * r) - 1, Math.floor(b.top * r) - 1, Math.ceil(b.right * r) + 1, Math.ceil(b.bottom * r) + 1]),
  ratio).then((boxes) => boxes.map((b) => new Box(...b)));
}

describe("the picture in the browser's own screenshot", () => {
  for (const ratio of ratios) {
    describe(`at ${ratio} device pixels a CSS pixel`, () => {
      const opened = {};
      before(async () => {
        opened.server = await serve(setup.site);
        opened.chromium = await browser.launchAtRatio(ratio);
        opened.page = await browser.openPage(opened.chromium, opened.server.url, { screenRatio: true });
        await browser.firstFrame(opened.page, startTimeoutMs);
      });
      after(async () => {
        await opened.chromium?.close();
        opened.server?.closeAllConnections();
        opened.server?.close();
      });

      for (const [width, height] of windows) {
        test(`${width} x ${height}: the largest whole factor, every block of it one colour, centred, black around`, async () => {
          const { page } = opened;
          await browser.setWindow(page, width, height);
          const canvas = await browser.canvasSettled(page);
          const { shot, png } = await browser.deviceScreenshot(page);
          const described = `${width} x ${height} at ${ratio}: a canvas of ${canvas.width} x ${canvas.height} device pixels ` +
            `at (${canvas.left}, ${canvas.top}) in a screenshot of ${shot.width} x ${shot.height}`;
          assert.deepEqual([canvas.left, canvas.top], [0, 0], described);
          // The bar folds away wherever it would cost the picture its factor.
          const factor = Math.floor(Math.min(canvas.width / screen.width, canvas.height / screen.height));
          const windowFactor = Math.floor(Math.min(shot.width / screen.width, shot.height / screen.height));
          assert.equal(factor, Math.max(1, windowFactor), described);
          const hidden = await controlsOver(page, ratio);
          const faults = centredPlaces(canvas, factor).map((place) => ({ place, fault: fault(shot, canvas, place, factor, hidden) }));
          const crisp = faults.find((candidate) => candidate.fault === null);
          setup.keep(`crisp-${width}x${height}-at-${ratio}.png`, png);
          assert.ok(crisp, `not crisp at ${factor}x: ${described}: ${faults.map((f) => f.fault).join('; ')}`);
          assert.ok(shot.litIn(crisp.place) >= 1000 * factor * factor, `no picture: ${described}`);
        });
      }

      if (ratio === 1) {
        // Smaller than the picture: the controls folded, the picture shrunk
        // to the window's width (or height), centred, black around it.
        for (const [width, height] of [[500, 400], [320, 240]]) {
          test(`${width} x ${height}: the picture shrunk to the whole window, visible`, async () => {
            const { page } = opened;
            await browser.setWindow(page, width, height);
            const canvas = await browser.canvasSettled(page);
            const { shot, png } = await browser.deviceScreenshot(page);
            setup.keep(`crisp-${width}x${height}-at-1.png`, png);
            assert.deepEqual([canvas.width, canvas.height], [width, height]);
            const shrunk = Math.min(width / screen.width, height / screen.height);
            const [w, h] = [Math.floor(screen.width * shrunk), Math.floor(screen.height * shrunk)];
            // Centred to the device pixel: the odd one left over on either side.
            const place = new Box(Math.floor((width - w) / 2), Math.floor((height - h) / 2),
              Math.ceil((width - w) / 2) + w, Math.ceil((height - h) / 2) + h);
            const hidden = await controlsOver(page, ratio);
            const outside = shot.count(new Box(0, 0, width, height), (x, y) => !place.contains(x, y) &&
              !hidden.some((box) => box.contains(x, y)) && shot.lit(x, y));
            assert.equal(outside, 0, `lit outside ${JSON.stringify(place)}`);
            // The stars stay, dimmed; the HUD's letters blurred.
            const lit = shot.litIn(place);
            assert.ok(lit >= 1000, `${lit} lit pixels`);
          });
        }
      }
    });
  }
});

// The page's figures against its budgets: sizes, first frame, frame rate, --verify under node.
// Not a test: scripts/test-web prints these after the suite, and keeps them
// in build/web/figures.txt. The budgets are docs/performance.md's.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const browser = require('./support/browser');
const { serve } = require('./support/server');
const setup = require('./support/setup');

const loads = 5;
const frameRateSeconds = 5;
const verifyRuns = 3;
// The test pilot's hour, as make_recording flies it.
const pilotHourTicks = 60 * 60 * 60;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function gzipped(file) {
  return zlib.gzipSync(fs.readFileSync(path.join(setup.site, file)), { level: 9 }).length;
}

// The page loaded again and again: the first load fills the browser's cache,
// the others are warm. performance.now() counts from the navigation's start.
async function firstFrameTimes(chromium, url) {
  const times = [];
  for (let i = 0; i <= loads; ++i) {
    const page = await browser.openPage(chromium, url);
    await browser.firstFrame(page, 60000);
    times.push(await page.evaluate(() => window.shieldfall.firstFrameAt));
    await page.close();
  }
  return { cold: times[0], warm: median(times.slice(1)) };
}

// Display refreshes that called the game's frame, a second, while the game plays.
async function frameRate(chromium, url) {
  const page = await browser.openPage(chromium, url);
  await browser.firstFrame(page, 60000);
  const rate = await page.evaluate((seconds) => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    const count = (now) => {
      frames += 1;
      if (now - start < seconds * 1000) requestAnimationFrame(count);
      else resolve(frames / ((now - start) / 1000));
    };
    requestAnimationFrame(count);
  }), frameRateSeconds);
  await page.close();
  return rate;
}

// The seconds the ticks took, as the --verify line says, the best of a few runs.
function verifySeconds(command, args) {
  const seconds = [];
  for (let i = 0; i < verifyRuns; ++i) {
    const line = execFileSync(command, args, { encoding: 'utf8' });
    seconds.push(Number(/, ([0-9.]+) s \(/.exec(line)[1]));
  }
  return Math.min(...seconds);
}

async function main() {
  const lines = [];
  const say = (line) => {
    console.log(line);
    lines.push(line);
  };
  say(`figures of the page (${new Date().toISOString()}, ${os.cpus()[0].model}, ${os.availableParallelism()} cores)`);
  const wasm = gzipped('shieldfall.wasm');
  const js = gzipped('shieldfall.js');
  const page = gzipped('index.html') + gzipped('page.js') + gzipped('page.css');
  say(`gzipped: shieldfall.wasm ${(wasm / 1000).toFixed(1)} kB + shieldfall.js ${(js / 1000).toFixed(1)} kB` +
    ` = ${((wasm + js) / 1000).toFixed(1)} kB (budget 200 kB); the page's own files ${(page / 1000).toFixed(1)} kB`);

  const server = await serve(setup.site);
  const chromium = await browser.launch();
  try {
    const first = await firstFrameTimes(chromium, server.url);
    say(`first frame after navigation, headless Chromium: ${first.warm.toFixed(0)} ms warm (median of ${loads}; ` +
      `budget 500 ms), ${first.cold.toFixed(0)} ms cold`);
    say(`frame rate while playing: ${(await frameRate(chromium, server.url)).toFixed(1)} fps over ${frameRateSeconds} s ` +
      '(budget 60)');
  } finally {
    await chromium.close();
    server.closeAllConnections();
    server.close();
  }

  const makeRecording = process.env.SHIELDFALL_MAKE_RECORDING;
  if (makeRecording) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'shieldfall-figures-'));
    try {
      const hour = path.join(folder, 'pilot-hour.sfr');
      execFileSync(makeRecording, [hour, String(pilotHourTicks), 'pilot', '1'], { stdio: 'ignore' });
      const native = verifySeconds(setup.nativeGame, ['--verify', hour]);
      const node = verifySeconds('node', [setup.nodeGame, '--verify', hour]);
      say(`--verify of the test pilot's hour: node ${node.toFixed(3)} s, native ${native.toFixed(3)} s: ` +
        `${(node / native).toFixed(2)} times (budget 3; the best of ${verifyRuns} runs each)`);
    } finally {
      fs.rmSync(folder, { recursive: true });
    }
  }
  fs.writeFileSync(path.join(setup.site, 'figures.txt'), `${lines.join('\n')}\n`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

// The page's sound in headless Chromium: its Web Audio output tapped, its buffers, M and the sound button.
'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { setTimeout: sleep } = require('node:timers/promises');

const browser = require('./support/browser');
const { serve } = require('./support/server');
const setup = require('./support/setup');

const soundCheck = process.env.SHIELDFALL_SOUND_CHECK || path.join(setup.repo, 'build/web-build/native/tests/sound_check');
const makeRecording = process.env.SHIELDFALL_MAKE_RECORDING
  || path.join(setup.repo, 'build/web-build/native/tests/make_recording');
const soundTest = path.join(setup.repo, 'tests/data/sound-test.sfr');
const startTimeoutMs = 60000;
// After a replay's last tick, time for its last sounds to fade.
const fadeMs = 1200;

// Runs in the page before its scripts: every audio context's output also
// goes, through a gain node of the tap's, to an audio worklet that posts
// what it hears (both channels, at the context's rate) into window.soundTap
// (a script processor would drop what comes while the page draws), and
// every buffer made at the waves' rate is kept, to be read once the game
// has filled it.
function tapWebAudio() {
  const tap = { rate: 0, left: [], right: [], buffers: [], ready: false };
  window.soundTap = tap;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function connectThroughTap(target, ...rest) {
    const context = this.context;
    if (context.soundTap && target === context.destination && this !== context.soundTap) {
      return connect.call(this, context.soundTap, ...rest);
    }
    return connect.call(this, target, ...rest);
  };
  const createBuffer = AudioContext.prototype.createBuffer;
  AudioContext.prototype.createBuffer = function keepBuffer(channels, length, rate) {
    const buffer = createBuffer.call(this, channels, length, rate);
    if (rate === 22050) tap.buffers.push(buffer);
    return buffer;
  };
  const recorder = `class SoundTap extends AudioWorkletProcessor {
    process(inputs) {
      const input = inputs[0];
      if (input.length > 0) this.port.postMessage([input[0].slice(0), (input[1] || input[0]).slice(0)]);
      return true;
    }
  }
  registerProcessor('sound-tap', SoundTap);`;
  const recorderUrl = URL.createObjectURL(new Blob([recorder], { type: 'application/javascript' }));
  const Base = window.AudioContext;
  window.AudioContext = class TappedAudioContext extends Base {
    constructor(...args) {
      super(...args);
      const collector = this.createGain();
      connect.call(collector, this.destination);
      this.soundTap = collector;
      tap.rate = this.sampleRate;
      this.audioWorklet.addModule(recorderUrl).then(() => {
        const node = new AudioWorkletNode(this, 'sound-tap', { channelCount: 2, channelCountMode: 'explicit' });
        node.port.onmessage = (event) => {
          tap.left.push(event.data[0]);
          tap.right.push(event.data[1]);
        };
        connect.call(collector, node);
        connect.call(node, this.destination);
        tap.ready = true;
      });
    }
  };
}

// What the tap has heard since it was last emptied, as a file of interleaved
// 32-bit floats; returns the rate.
async function takeCapture(page, file) {
  const { rate, bytes } = await page.evaluate(() => {
    const tap = window.soundTap;
    const length = tap.left.reduce((sum, chunk) => sum + chunk.length, 0);
    const samples = new Float32Array(length * 2);
    let at = 0;
    tap.left.forEach((chunk, index) => {
      const right = tap.right[index];
      for (let i = 0; i < chunk.length; ++i, at += 2) {
        samples[at] = chunk[i];
        samples[at + 1] = right[i];
      }
    });
    tap.left = [];
    tap.right = [];
    const raw = new Uint8Array(samples.buffer);
    let text = '';
    for (let i = 0; i < raw.length; i += 0x8000) text += String.fromCharCode(...raw.subarray(i, i + 0x8000));
    return { rate: tap.rate, bytes: btoa(text) };
  });
  fs.writeFileSync(file, Buffer.from(bytes, 'base64'));
  return rate;
}

function emptyTap(page) {
  return page.evaluate(() => { window.soundTap.left = []; window.soundTap.right = []; });
}

// The largest |sample| of a capture, from `from` seconds to `to` (the end when null).
function peak({ file, rate }, from = 0, to = null) {
  const samples = new Float32Array(new Uint8Array(fs.readFileSync(file)).buffer);
  const end = to === null ? samples.length : Math.min(samples.length, Math.round(to * rate) * 2);
  let most = 0;
  for (let i = Math.round(from * rate) * 2; i < end; ++i) most = Math.max(most, Math.abs(samples[i]));
  return most;
}

async function replay(page, file) {
  const input = await page.$('#open');
  await input.uploadFile(file);
  await page.waitForFunction((name) => window.shieldfall.running
    && document.getElementById('status').textContent.startsWith(`Replaying ${name}`), {}, path.basename(file));
}

async function replayEnd(page, name) {
  await page.waitForFunction((prefix) => document.getElementById('status').textContent.startsWith(prefix),
    { timeout: 120000 }, `${name}: `);
}

describe('the page\'s sound', () => {
  let server;
  let chromium;
  let page;
  const work = path.join(setup.site, 'sound');

  before(async () => {
    fs.rmSync(work, { recursive: true, force: true });
    fs.mkdirSync(work, { recursive: true });
    server = await serve(setup.site);
    // Only in this test: the page may play before a click or a key.
    chromium = await browser.launch(['--autoplay-policy=no-user-gesture-required']);
    page = await browser.openPage(chromium, server.url, { beforeLoad: tapWebAudio });
    await browser.firstFrame(page, startTimeoutMs);
    await page.waitForFunction(() => window.shieldfall.soundOn === true && window.soundTap.ready
      && window.soundTap.buffers.length === 5);
  });

  after(async () => {
    await chromium?.close();
    server?.close();
  });

  test('its waves are the desktop\'s, byte for byte', async () => {
    const waves = await page.evaluate(() => window.soundTap.buffers.map((buffer) => {
      const samples = buffer.getChannelData(0);
      const bytes = new Uint8Array(samples.length * 2);
      samples.forEach((value, i) => {
        const sample = Math.round(value * 32768);
        bytes[2 * i] = sample & 0xff;
        bytes[2 * i + 1] = (sample >> 8) & 0xff;
      });
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    }));
    const files = waves.map((wave, i) => {
      const file = path.join(work, `wave-${i}.raw`);
      fs.writeFileSync(file, Buffer.from(wave, 'base64'));
      return file;
    });
    const made = execFileSync(soundCheck, ['waves', ...files], { encoding: 'utf8' }).trim().split('\n');
    const listed = fs.readFileSync(path.join(setup.repo, 'tests/data/sound-waves.txt'), 'utf8').split('\n')
      .filter((line) => line && !line.startsWith('#')).map((line) => line.split(' ').slice(1).join(' '));
    assert.deepEqual(made, listed);
  });

  test('every event of the sound test\'s recording is heard in order on its side', async () => {
    await emptyTap(page);
    await replay(page, soundTest);
    await replayEnd(page, 'sound-test.sfr');
    await sleep(fadeMs);
    const capture = path.join(work, 'sound-test.f32');
    const rate = await takeCapture(page, capture);
    const checked = spawnSync(soundCheck, [soundTest, capture, String(rate), 'f32'], { encoding: 'utf8' });
    assert.equal(checked.status, 0, `${checked.stdout}${checked.stderr}`);
  });

  test('M and the sound button turn it off and on', async () => {
    const firing = path.join(work, 'firing.sfr');
    fs.rmSync(firing, { force: true });
    execFileSync(makeRecording, [firing, '180', 'hold', '16']);
    // The replay's capture, and the second of it at which `during` was done.
    const heard = async (name, during = null) => {
      await emptyTap(page);
      await replay(page, firing);
      let at = null;
      if (during) {
        await sleep(500);
        await during();
        at = await page.evaluate(() => window.soundTap.left.reduce((sum, chunk) => sum + chunk.length, 0));
      }
      await replayEnd(page, 'firing.sfr');
      await sleep(fadeMs);
      const file = path.join(work, `${name}.f32`);
      const rate = await takeCapture(page, file);
      return { file, rate, at: at === null ? null : at / rate };
    };
    const on = await heard('on');
    assert.ok(peak(on) > 0.05, 'the shots are not heard');
    const muted = await heard('m', async () => {
      await page.focus('#canvas');
      await page.keyboard.press('KeyM');
      await page.waitForFunction(() => window.shieldfall.soundOn === false);
    });
    assert.equal(await page.$eval('#sound', (button) => button.textContent), 'Sound on');
    assert.ok(peak(muted, 0, muted.at) > 0.05, 'no shot heard before M');
    assert.equal(peak(muted, muted.at + 0.2), 0, `heard after M, pressed at ${muted.at} s`);
    await page.click('#sound');
    await page.waitForFunction(() => window.shieldfall.soundOn === true);
    assert.ok(peak(await heard('button-on')) > 0.05, 'the button did not turn the sound on');
    await page.click('#sound');
    await page.waitForFunction(() => window.shieldfall.soundOn === false);
    assert.equal(peak(await heard('button-off')), 0);
  });
});

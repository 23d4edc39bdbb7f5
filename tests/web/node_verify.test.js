// The command line under node: --verify of committed and of bad recordings, as the desktop's.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const setup = require('./support/setup');

// Status and output of one run; the time the ticks took (which differs from
// run to run) left out of a --verify line.
function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8' });
  const timed = / [0-9.]+ s \([0-9]+ ticks\/s\): /;
  return { status: result.status, stdout: result.stdout.replace(timed, ' '), stderr: result.stderr };
}

function bothGames(args) {
  return { native: run(setup.nativeGame, args), node: run('node', [setup.nodeGame, ...args]) };
}

test('node verifies every committed recording to its recorded digest, as the desktop does', () => {
  const files = setup.committedRecordings();
  assert.ok(files.length >= 2, 'no committed recordings');
  for (const file of files) {
    const { native, node } = bothGames(['--verify', file]);
    assert.equal(native.status, 0, native.stdout + native.stderr);
    assert.match(native.stdout, / equals the recorded digest\n$/);
    assert.deepEqual(node, native);
  }
});

test('node names what is wrong with a bad recording in the same words, with the same status', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'shieldfall-node-verify-'));
  t.after(() => fs.rmSync(folder, { recursive: true }));
  const good = fs.readFileSync(setup.committedRecordings()[0]);
  const flipped = Buffer.from(good);
  flipped[flipped.length - 30] ^= 0x04;
  const files = {
    'flipped.sfr': flipped,
    'cut-short.sfr': good.subarray(0, good.length - 40),
    'cut-short.sfr.partial': good.subarray(0, good.length - 40),
    'empty.sfr': Buffer.alloc(0),
  };
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  for (const name of [...Object.keys(files), 'missing.sfr']) {
    const { native, node } = bothGames(['--verify', path.join(folder, name)]);
    assert.deepEqual(node, native, name);
  }
  // Each case is one the desktop's game refuses or passes as its own.
  assert.equal(run(setup.nativeGame, ['--verify', path.join(folder, 'flipped.sfr')]).status, 1);
  assert.equal(run(setup.nativeGame, ['--verify', path.join(folder, 'cut-short.sfr.partial')]).status, 0);
});

test('node reads the command line as the desktop does', () => {
  for (const args of [['--version'], ['--help'], ['--verify'], ['--bogus'], ['--record', 'a.sfr', '--verify', 'b.sfr']]) {
    const { native, node } = bothGames(args);
    assert.deepEqual(node, native, args.join(' '));
  }
});

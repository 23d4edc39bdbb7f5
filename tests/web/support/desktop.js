// The desktop's game under the X display in DISPLAY: started, its screen read, its keys held.
'use strict';

const { execFileSync, spawn } = require('node:child_process');
const { setTimeout: sleep } = require('node:timers/promises');

const { Picture } = require('./pictures');

// The whole screen of the display in DISPLAY.
function screenshot() {
  return Picture.fromPpm(execFileSync('import', ['-window', 'root', '-depth', '8', 'ppm:-'],
    { maxBuffer: 64 << 20, timeout: 30000 }));
}

function xdotool(...args) {
  execFileSync('xdotool', args, { timeout: 30000 });
}

// The game at `executable`, started in `folder` (which holds data/), with
// `args`; its output kept. `exited` resolves to its status once it ends.
function startGame(executable, folder, args = []) {
  const child = spawn(executable, args, { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
  const game = { child, output: '' };
  child.stdout.on('data', (data) => { game.output += data; });
  child.stderr.on('data', (data) => { game.output += data; });
  game.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(signal ?? code)));
  return game;
}

// Screenshots until one is not all black: the game's first frame is up.
async function firstFrame(game, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end && game.child.exitCode === null) {
    const shot = screenshot();
    if (!shot.allBlack()) return shot;
    await sleep(50);
  }
  throw new Error(`the desktop's game showed no frame: ${game.output}`);
}

// Escape held until the game has ended; its status.
async function endWithEscape(game, timeoutMs) {
  xdotool('keydown', 'Escape');
  try {
    // Not waited for once the game has ended.
    const late = sleep(timeoutMs, null, { ref: false }).then(() => {
      throw new Error(`the desktop's game did not end: ${game.output}`);
    });
    return await Promise.race([game.exited, late]);
  } finally {
    xdotool('keyup', 'Escape');
  }
}

module.exports = { endWithEscape, firstFrame, screenshot, startGame };

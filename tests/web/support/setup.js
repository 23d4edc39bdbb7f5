// What the web suite runs against: the site, its zip, the desktop's game, the committed recordings.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const repo = path.resolve(__dirname, '../../..');
// scripts/test-web names the builds; by default the folders it uses.
const site = process.env.SHIELDFALL_WEB_SITE || path.join(repo, 'build/web');
const nativeGame = process.env.SHIELDFALL_NATIVE_GAME || path.join(repo, 'build/web-build/native/shieldfall');
const version = /^project\(shieldfall VERSION ([0-9.]+)/m.exec(fs.readFileSync(path.join(repo, 'CMakeLists.txt'), 'utf8'))[1];
const webZip = process.env.SHIELDFALL_WEB_ZIP || path.join(repo, `build/web-build/zip/shieldfall-${version}-web.zip`);

function committedRecordings() {
  const folder = path.join(repo, 'tests/data');
  return fs.readdirSync(folder).filter((name) => name.endsWith('.sfr')).map((name) => path.join(folder, name));
}

// What a --verify line says: its ticks and digest, and whether the digest is
// the recorded one.
function verdict(line) {
  const found = /: (\d+) ticks, digest ([0-9a-f]{16}), [^:]*: (.*)$/.exec(line.trimEnd());
  if (!found) throw new Error(`not a --verify line: ${line}`);
  return { ticks: Number(found[1]), digest: found[2], verdict: found[3] };
}

// Where the suite keeps a file for people to look at (build/web/screenshots/).
function kept(name) {
  const folder = path.join(site, 'screenshots');
  fs.mkdirSync(folder, { recursive: true });
  return path.join(folder, name);
}

// Keeps `bytes` there as the file `name`.
function keep(name, bytes) {
  fs.writeFileSync(kept(name), bytes);
}

// The desktop game's --verify of the file.
function nativeVerdict(file) {
  return verdict(execFileSync(nativeGame, ['--verify', file], { encoding: 'utf8' }));
}

module.exports = {
  committedRecordings,
  nativeGame,
  nativeVerdict,
  nodeGame: path.join(site, 'node/shieldfall.js'),
  keep,
  kept,
  repo,
  site,
  verdict,
  webZip,
};

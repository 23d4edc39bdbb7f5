// The page's zip, made as scripts/package makes it: the site, the licence and the third-party notices.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const setup = require('./support/setup');

// What the page's files carry of others' code (web_notices in
// cmake/notices.cmake), by the names their notices give: none of the
// Windows executable's libraries, which the page does not link.
const carried = ['xxHash', 'stb_image', 'zlib', 'Emscripten', 'musl libc', 'libc++, libc++abi and compiler-rt'];
const siteFiles = ['index.html', 'page.js', 'page.css', 'shieldfall.js', 'shieldfall.wasm', 'data/debug.png',
  'data/background.png', 'data/ships.png', 'data/bullets.png', 'data/font-8x8.png', 'icons/shieldfall-16.png',
  'icons/shieldfall-256.png', 'LICENSE', 'THIRD-PARTY-NOTICES.txt'];

// The notices' sections, each a name underlined with dashes, by name.
function sections(notices) {
  const lines = notices.split('\n');
  const starts = [];
  lines.forEach((line, i) => {
    if (line !== '' && lines[i + 1] === '-'.repeat(line.length)) starts.push(i);
  });
  return new Map(starts.map((start, n) => [lines[start], lines.slice(start + 2, starts[n + 1]).join('\n')]));
}

test('the web zip holds the site in a folder of its name, with the licence and the notices of what the page carries', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'shieldfall-web-zip-'));
  t.after(() => fs.rmSync(folder, { recursive: true }));
  execFileSync('unzip', ['-q', setup.webZip, '-d', folder]);
  const top = path.basename(setup.webZip, '.zip');
  assert.deepEqual(fs.readdirSync(folder), [top]);
  const unpacked = path.join(folder, top);
  for (const file of siteFiles) assert.ok(fs.existsSync(path.join(unpacked, file)), `the zip has no ${file}`);

  const read = (...parts) => fs.readFileSync(path.join(...parts), 'utf8');
  assert.equal(read(unpacked, 'LICENSE'), read(setup.repo, 'LICENSE'));
  const notices = read(unpacked, 'THIRD-PARTY-NOTICES.txt');
  // The site served from its folder holds the same.
  assert.equal(read(setup.site, 'THIRD-PARTY-NOTICES.txt'), notices);
  assert.equal(read(setup.site, 'LICENSE'), read(setup.repo, 'LICENSE'));
  const found = sections(notices);
  assert.deepEqual([...found.keys()], carried);
  for (const [name, text] of found) {
    // What the code does and where it is, its copyright, then its licence's text.
    const licence = /\nCopyright [^\n]+\nLicence: [^\n]+\n\n([^]*)$/.exec(text);
    assert.ok(licence && licence[1].split('\n').length >= 10, `the notice for ${name} has no licence text`);
  }
});

// Made again from the same site as on another machine (another time zone,
// locale and umask, started in another folder): the same bytes, its DOS
// times, which are local times, written in UTC.
test('the web zip is made again byte for byte as on another machine', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'shieldfall-web-zip-again-'));
  t.after(() => fs.rmSync(folder, { recursive: true }));
  const again = path.join(folder, path.basename(setup.webZip));
  execFileSync('bash', ['-c', 'set -euo pipefail; umask 002; source "$0/scripts/lib/web.sh"; stop_on_signals; make_web_zip "$1"',
    setup.repo, again], { cwd: '/', env: { ...process.env, TZ: 'GMT-14', LC_ALL: 'C' } });
  assert.ok(fs.readFileSync(again).equals(fs.readFileSync(setup.webZip)), `${again} and ${setup.webZip} differ`);
});

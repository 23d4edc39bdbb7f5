// The page around the game: the canvas's pixels, the bar, full screen, recordings, refusals.
'use strict';

document.documentElement.classList.add('scripted');

const stage = document.getElementById('stage');
const canvas = document.getElementById('canvas');
const notice = document.getElementById('notice');
const bar = document.getElementById('bar');
const menu = document.getElementById('menu');
const statusLine = document.getElementById('status');
const buttons = {
  fullscreen: document.getElementById('fullscreen'),
  newGame: document.getElementById('new-game'),
  save: document.getElementById('save'),
  open: document.getElementById('open'),
  verify: document.getElementById('verify'),
  sound: document.getElementById('sound'),
};

// The game's picture, as its frames draw it.
const picture = { width: 640, height: 480 };
// The five images the game loads from data/ (src/app/render_resources.cpp).
const images = ['debug.png', 'background.png', 'ships.png', 'bullets.png', 'font-8x8.png'];
// Where the recordings the page is given go in the game's memory file system.
const loadedFolder = '/loaded';
// A game shorter than this (in ticks, 60 a second) is let go unsaved without asking.
const unsavedAsksAfterTicks = 5 * 60;

// Why a browser cannot play, each said on the page in place of the game.
const cannot = {
  file: 'This page must come from a web server: opened as a file, the browser lets it fetch no part of the ' +
    'game. In its folder, run "python3 -m http.server 8000", then open http://localhost:8000/.',
  webgl: 'This browser, or its settings, gives the page no WebGL, which the game draws with. Turn on ' +
    'hardware acceleration (or WebGL) in its settings, or try another browser.',
  wasm: 'This browser, or its settings, runs no WebAssembly, which the game is made of. Allow WebAssembly ' +
    'in its settings, or try another browser.',
  csp: "This site's Content-Security-Policy forbids WebAssembly, which the game is made of: its script-src " +
    "needs 'wasm-unsafe-eval'.",
};
const lostContext = 'The browser has not given the WebGL context back, so no game can start: save the ' +
  'recording, then reload the page to play again.';

// What the page knows of the game, also for whoever looks from outside (the
// tests): when its first frame was drawn (performance.now(), from the start
// of the navigation), whether a run goes on, and the recording opened last.
const shieldfall = { firstFrameAt: null, started: false, running: false, opened: null, soundOn: null };
window.shieldfall = shieldfall;

// The largest whole factor by which the picture fits a size, in device pixels.
function wholeFactor(width, height) {
  return Math.floor(Math.min(width / picture.width, height / picture.height));
}

// The bar shows below the picture where it costs the picture nothing, the
// same whole factor as in the whole window (and at least 1); elsewhere it
// folds into the menu button, and the game takes the window.
function fold() {
  const body = document.body;
  body.classList.remove('folded');
  const ratio = window.devicePixelRatio || 1;
  const width = window.innerWidth * ratio;
  const withBar = wholeFactor(width, (window.innerHeight - bar.offsetHeight) * ratio);
  const folded = withBar < Math.max(1, wholeFactor(width, window.innerHeight * ratio));
  body.classList.toggle('folded', folded);
  if (!folded) openMenu(false);
}

function openMenu(open) {
  document.body.classList.toggle('menu-open', open);
  menu.setAttribute('aria-expanded', String(open));
}

// A line of the game's or the page's; the game's errors come a line at a
// time, and the lines of one failure stay together. An error opens a folded bar.
function say(text, isError = false) {
  const following = isError && statusLine.classList.contains('error');
  statusLine.textContent = following ? `${statusLine.textContent}\n${text}` : text;
  statusLine.classList.toggle('error', isError);
  fold();
  if (isError && document.body.classList.contains('folded')) openMenu(true);
}

// The page cannot play: its sentence in place of the game, every button off.
function cannotPlay(sentence) {
  notice.textContent = sentence;
  document.body.classList.add('cannot-play');
  openMenu(false);
  for (const button of Object.values(buttons)) button.disabled = true;
}

// The device pixels of the canvas's box, which the game makes its drawing
// buffer (src/platform/web/window.cpp). Where the browser does not give
// them, or gives CSS pixels for them (Chromium emulating another device
// scale, as its developer tools do), they are the CSS size times the ratio.
function measureCanvas(entries) {
  const entry = entries[entries.length - 1];
  const ratio = window.devicePixelRatio || 1;
  const estimate = { width: Math.round(entry.contentRect.width * ratio), height: Math.round(entry.contentRect.height * ratio) };
  const device = entry.devicePixelContentBoxSize?.[0];
  const given = device && { width: device.inlineSize, height: device.blockSize };
  const plausible = given && Math.abs(given.width - estimate.width) <= 1 && Math.abs(given.height - estimate.height) <= 1;
  Module.canvasPixels = plausible ? given : estimate;
}

function observeCanvas() {
  const observer = new ResizeObserver(measureCanvas);
  try {
    observer.observe(canvas, { box: 'device-pixel-content-box' });
  } catch {
    observer.observe(canvas);
  }
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    stage.requestFullscreen().catch((error) => say(`Full screen was refused: ${error.message}`, true));
  }
  canvas.focus();
}

// With Alt, Ctrl, Meta or Shift a key is the browser's, never the game's or the page's.
function isPlain(event) {
  return !event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey;
}

function isGameKey(event) {
  return ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'KeyX', 'Escape'].includes(event.code);
}

// The game hears keys anywhere on the page; the canvas takes the focus on
// a click or a game key, so that a button clicked last does not keep it (and
// a page inside another one gets the keyboard at all).
function onKey(event) {
  if (!isPlain(event) || !shieldfall.started) return;
  if (event.code === 'KeyF' && !event.repeat) {
    toggleFullscreen();
    event.preventDefault();
  } else if (isGameKey(event) && document.activeElement !== canvas) {
    canvas.focus();
  }
}

function recordingFileName() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `shieldfall-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}` +
    `-${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.sfr`;
}

// The game's recording, whole up to now, handed to the browser as a download.
function saveRecording() {
  const path = Module.ccall('page_save_recording', 'string', [], []);
  canvas.focus();
  if (!path) return; // the game has said why
  const bytes = Module.FS.readFile(path);
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = recordingFileName();
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  say(`Saved ${link.download} (${bytes.length} bytes): shieldfall --verify or --replay takes it.`);
}

function newGame() {
  canvas.focus();
  if (!Module.ccall('page_new_game', 'boolean', [], [])) say(lostContext, true);
}

// A recording from the file picker or dropped on the page, copied into the
// memory file system under its own name, and replayed. A file larger than
// any recording is refused before it is read. The time all this takes is
// no frame of the game's.
async function openRecording(file) {
  if (!shieldfall.started || !file) return;
  buttons.open.value = '';
  canvas.focus();
  if (Module.ccall('page_refuses_size', 'boolean', ['string', 'number'], [file.name, file.size])) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const path = `${loadedFolder}/${file.name}`;
  if (!Module.FS.analyzePath(loadedFolder).exists) Module.FS.mkdir(loadedFolder);
  // Only the last one is kept: the game replays from its own copy.
  if (shieldfall.opened && shieldfall.opened.path !== path) Module.FS.unlink(shieldfall.opened.path);
  Module.FS.writeFile(path, bytes);
  shieldfall.opened = { path, name: file.name };
  buttons.verify.disabled = false;
  if (!Module.ccall('page_replay', 'boolean', ['string', 'string'], [path, file.name])) say(lostContext, true);
}

// The line --verify prints; the page shows a line first, as an hour of
// ticks takes a moment.
function verifyRecording() {
  const { path, name } = shieldfall.opened;
  say(`Verifying ${name}...`);
  canvas.focus();
  setTimeout(() => say(Module.ccall('page_verify', 'string', ['string', 'string'], [path, name])), 50);
}

// The browser takes the WebGL context back; it may give it back only to a
// page that says it wants it (the default prevented), and everything made
// in it is then made again.
function onContextLost(event) {
  event.preventDefault();
  if (shieldfall.started) Module.ccall('page_context_lost', null, [], []);
}

function onContextRestored() {
  if (!shieldfall.started) return;
  const line = Module.ccall('page_context_restored', 'string', [], []);
  if (line) say(line);
}

// A page reloaded or closed with a game of more than a few seconds that no
// save holds asks first.
function onBeforeUnload(event) {
  if (!shieldfall.started || Module.ccall('page_unsaved_ticks', 'number', [], []) <= unsavedAsksAfterTicks) return;
  event.preventDefault();
  event.returnValue = '';
}

// Fetched into data/ of the memory file system before the game starts.
function fetchImages() {
  Module.FS.mkdir('/data');
  for (const name of images) {
    const dependency = `data/${name}`;
    Module.addRunDependency(dependency);
    fetch(`data/${name}`)
      .then((response) => {
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
        return response.arrayBuffer();
      })
      .then((bytes) => Module.FS.writeFile(`/data/${name}`, new Uint8Array(bytes)))
      .catch((error) => say(`Couldn't fetch data/${name}: ${error.message}`, true))
      .finally(() => Module.removeRunDependency(dependency));
  }
}

function onRunStart(replayed) {
  shieldfall.running = true;
  if (!shieldfall.started) {
    shieldfall.started = true;
    // After the game's own: this runs once its first frame is drawn.
    requestAnimationFrame(() => { shieldfall.firstFrameAt = performance.now(); });
    for (const button of Object.values(buttons)) button.disabled = false;
    buttons.verify.disabled = true;
  }
  say(replayed ? `Replaying ${replayed}; Escape stops it.`
    : 'Every game is recorded: "Save the recording" keeps it as a .sfr file.');
}

function onRunEnd(line) {
  shieldfall.running = false;
  say(line);
}

// The game's sound turned on or off, by M or by the button.
function onSound(on) {
  shieldfall.soundOn = on;
  buttons.sound.textContent = on ? 'Sound off' : 'Sound on';
}

// The game stopped before it could run: a policy that forbids compiling
// WebAssembly says so in its message (and in a securitypolicyviolation).
function onAbort(what) {
  if (/Content.Security.Policy/i.test(String(what))) cannotPlay(cannot.csp);
  else say(`The game stopped: ${what}`, true);
}

// The game's lines also go to the console, where they stay when the page
// has said in its own words why it cannot play.
var Module = {
  canvas,
  canvasPixels: null,
  preRun: [fetchImages],
  print: (text) => say(text),
  printErr: (text) => {
    console.error(text);
    say(text, true);
  },
  onAbort,
  onRunStart,
  onRunEnd,
  onNoWindow: () => cannotPlay(cannot.webgl),
  onSound,
};

// The game's script, once nothing stands in its way.
function startGame() {
  const game = document.createElement('script');
  game.src = 'shieldfall.js';
  game.addEventListener('error', () => say("Couldn't fetch shieldfall.js.", true));
  document.body.append(game);
}

// A failure in the page's script or the game's stops the frames: it is shown.
window.addEventListener('error', (event) => say(`The page failed: ${event.message}`, true));
document.addEventListener('securitypolicyviolation', (event) => {
  if (event.blockedURI === 'wasm-eval') cannotPlay(cannot.csp);
});
window.addEventListener('resize', fold);
window.addEventListener('beforeunload', onBeforeUnload);
canvas.addEventListener('webglcontextlost', onContextLost);
canvas.addEventListener('webglcontextrestored', onContextRestored);
document.addEventListener('keydown', onKey);
stage.addEventListener('click', () => canvas.focus());
menu.addEventListener('click', () => openMenu(!document.body.classList.contains('menu-open')));
buttons.fullscreen.addEventListener('click', toggleFullscreen);
buttons.newGame.addEventListener('click', newGame);
buttons.save.addEventListener('click', saveRecording);
buttons.open.addEventListener('change', () => openRecording(buttons.open.files[0]));
// A dialog closed without a file is no frame of the game's either.
buttons.open.addEventListener('cancel', () => Module.ccall('page_resume', null, [], []));
buttons.verify.addEventListener('click', verifyRecording);
buttons.sound.addEventListener('click', () => { canvas.focus(); Module.ccall('page_toggle_sound', null, [], []); });
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  openRecording(event.dataTransfer.files[0]);
});
fold();
if (location.protocol === 'file:') {
  cannotPlay(cannot.file);
} else if (typeof WebAssembly !== 'object') {
  cannotPlay(cannot.wasm);
} else {
  buttons.fullscreen.disabled = true;
  observeCanvas();
  startGame();
  canvas.focus();
}

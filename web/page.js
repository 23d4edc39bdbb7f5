// The page around the game: the canvas's size, full screen, focus, and the recordings' buttons.
'use strict';

const stage = document.getElementById('stage');
const canvas = document.getElementById('canvas');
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

// What the page knows of the game, also for whoever looks from outside (the
// tests): when its first frame was drawn (performance.now(), from the start
// of the navigation), whether a run goes on, and the recording opened last.
const shieldfall = { firstFrameAt: null, started: false, running: false, opened: null, soundOn: null };
window.shieldfall = shieldfall;

// A line of the game's or the page's; the game's errors come a line at a
// time, and the lines of one failure stay together.
function say(text, isError = false) {
  const following = isError && statusLine.classList.contains('error');
  statusLine.textContent = following ? `${statusLine.textContent}\n${text}` : text;
  statusLine.classList.toggle('error', isError);
}

// The picture scaled by the largest whole factor that fits the stage, in
// device pixels, and centred on whole device pixels, so that each of its
// pixels is a square of the same device pixels: crisp. A stage smaller than
// the picture shrinks it to fit, smoothly.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const room = { width: stage.clientWidth * ratio, height: stage.clientHeight * ratio };
  const factor = Math.floor(Math.min(room.width / picture.width, room.height / picture.height));
  const scale = factor >= 1 ? factor : Math.min(room.width / picture.width, room.height / picture.height);
  const width = picture.width * scale;
  const height = picture.height * scale;
  canvas.classList.toggle('shrunk', factor < 1);
  canvas.style.width = `${width / ratio}px`;
  canvas.style.height = `${height / ratio}px`;
  canvas.style.left = `${Math.floor((room.width - width) / 2) / ratio}px`;
  canvas.style.top = `${Math.floor((room.height - height) / 2) / ratio}px`;
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    stage.requestFullscreen().catch((error) => say(`Full screen was refused: ${error.message}`, true));
  }
  canvas.focus();
}

function isGameKey(event) {
  return ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'KeyX', 'Escape'].includes(event.code);
}

// The game hears keys anywhere on the page; the canvas takes the focus on
// a click or a game key, so that a button clicked last does not keep it (and
// a page inside another one gets the keyboard at all).
function onKey(event) {
  if (event.code === 'KeyF' && !event.repeat && !event.ctrlKey && !event.altKey && !event.metaKey) {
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

// A recording from the file picker or dropped on the page, copied into the
// memory file system under its own name, and replayed.
async function openRecording(file) {
  if (!shieldfall.started || !file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const path = `${loadedFolder}/${file.name}`;
  if (!Module.FS.analyzePath(loadedFolder).exists) Module.FS.mkdir(loadedFolder);
  // Only the last one is kept: the game replays from its own copy.
  if (shieldfall.opened && shieldfall.opened.path !== path) Module.FS.unlink(shieldfall.opened.path);
  Module.FS.writeFile(path, bytes);
  shieldfall.opened = { path, name: file.name };
  buttons.verify.disabled = false;
  buttons.open.value = '';
  canvas.focus();
  Module.ccall('page_replay', null, ['string', 'string'], [path, file.name]);
}

// The line --verify prints; the page shows a line first, as an hour of
// ticks takes a moment.
function verifyRecording() {
  const { path, name } = shieldfall.opened;
  say(`Verifying ${name}...`);
  canvas.focus();
  setTimeout(() => say(Module.ccall('page_verify', 'string', ['string', 'string'], [path, name])), 50);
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

var Module = {
  canvas,
  preRun: [fetchImages],
  print: (text) => say(text),
  printErr: (text) => say(text, true),
  onAbort: (what) => say(`The game stopped: ${what}`, true),
  onRunStart,
  onRunEnd,
  onSound,
};

// A failure in the page's script or the game's stops the frames: it is shown.
window.addEventListener('error', (event) => say(`The page failed: ${event.message}`, true));
new ResizeObserver(fitCanvas).observe(stage);
window.addEventListener('resize', fitCanvas);
document.addEventListener('keydown', onKey);
stage.addEventListener('click', () => canvas.focus());
buttons.fullscreen.addEventListener('click', toggleFullscreen);
buttons.newGame.addEventListener('click', () => { canvas.focus(); Module.ccall('page_new_game', null, [], []); });
buttons.save.addEventListener('click', saveRecording);
buttons.open.addEventListener('change', () => openRecording(buttons.open.files[0]));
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
fitCanvas();
canvas.focus();

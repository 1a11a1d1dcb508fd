// The page's glue: presents what the game draws, reports keys, and carries
// recordings in and out. The game itself is the C++ in gronak.wasm.
import createGronak from './gronak.js';

const $ = (id) => document.getElementById(id);
const canvas = $('lcd');
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(128, 64);
const pixels = new Uint32Array(image.data.buffer);
let ink = 0xff000000, glass = 0xffffffff;
let firstFrame = 0;  // when the first picture reached the canvas, for the bench

// ------------------------------------------------------------------ keys
// The game waits on a promise that the next key resolves: no timer runs while
// the page waits. A request for a new game resolves every wait with -1.
const NEW_GAME = -1;
const queue = [];
let keyWaiter = null, sleepWaiter = null, newGame = false;
const keyValues = new Map();  // data-key name -> value for the game

function push(value) {
  if (keyWaiter) {
    const wake = keyWaiter;
    keyWaiter = null;
    wake(value);
  } else {
    queue.push(value);
  }
}

function requestNewGame() {
  newGame = true;
  queue.length = 0;
  if (keyWaiter) { const wake = keyWaiter; keyWaiter = null; newGame = false; wake(NEW_GAME); }
  if (sleepWaiter) { const wake = sleepWaiter; sleepWaiter = null; newGame = false; wake(NEW_GAME); }
}

function takeNewGame() {
  if (!newGame) return false;
  newGame = false;
  return true;
}

const page = {
  defineKey(name, value) { keyValues.set(name, value); },
  palette(dark, light) {
    // ImageData is RGBA in memory: as a little-endian word, ABGR.
    const abgr = (rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0;
    ink = abgr(dark);
    glass = abgr(light);
  },
  draw(dots) {
    for (let i = 0; i < dots.length; ++i) pixels[i] = dots[i] ? ink : glass;
    context.putImageData(image, 0, 0);
    if (!firstFrame) {
      firstFrame = performance.now();
      document.documentElement.dataset.firstFrame = String(firstFrame);
    }
  },
  text(rows) { $('lcd-text').textContent = rows; },
  message(line) { $('message').textContent = line; },
  keyWaiting() { return takeNewGame() ? NEW_GAME : queue.length > 0 ? 1 : 0; },
  nextKey() {
    if (takeNewGame()) return NEW_GAME;
    if (queue.length > 0) return queue.shift();
    return new Promise((resolve) => { keyWaiter = resolve; });
  },
  sleep(ms) {
    if (takeNewGame()) return NEW_GAME;
    return new Promise((resolve) => {
      const timer = setTimeout(() => { sleepWaiter = null; resolve(0); }, ms);
      sleepWaiter = (value) => { clearTimeout(timer); resolve(value); };
    });
  },
};

// The computer's keys, as the terminal reads them.
const namedKeys = {
  ArrowLeft: 'LEFT', ArrowRight: 'RIGHT', ArrowUp: 'UP', ArrowDown: 'DOWN',
  Enter: 'EXE', Escape: 'ESC', F6: 'F6',
};
const controlKeys = { Backspace: 8, Delete: 127 };

document.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey) return;  // the browser's shortcuts
  if (event.target === $('link')) return;  // the link field takes its own keys
  let value;
  const name = namedKeys[event.key];
  if (name) value = keyValues.get(name);
  else if (event.key.length === 1 && event.key.charCodeAt(0) <= 255) value = event.key.charCodeAt(0);
  else value = controlKeys[event.key];
  if (value === undefined) return;
  event.preventDefault();
  push(value);
});

for (const button of document.querySelectorAll('[data-key]')) {
  button.addEventListener('click', () => {
    const value = keyValues.get(button.dataset.key);
    if (value !== undefined) push(value);
  });
}

// ------------------------------------------------------------- recordings
let game = null;
const encoder = new TextEncoder();

function recording() {
  return game.UTF8ToString(game._gronak_recording());
}

// Hands a recording to the game; its parser's message, or '' when it plays.
function play(name, bytes) {
  const nameBytes = encoder.encode(name);
  const namePtr = game._malloc(nameBytes.length + 1);
  game.HEAPU8.set(nameBytes, namePtr);
  game.HEAPU8[namePtr + nameBytes.length] = 0;
  const textPtr = game._malloc(bytes.length + 1);
  game.HEAPU8.set(bytes, textPtr);
  const error = game.UTF8ToString(game._gronak_play(namePtr, textPtr, bytes.length));
  game._free(textPtr);
  game._free(namePtr);
  page.message(error);
  return error;
}

function playAndRestart(name, bytes) {
  if (play(name, bytes) === '') requestNewGame();
}

async function deflate(bytes, back) {
  const stream = new Blob([bytes]).stream().pipeThrough(
    back ? new DecompressionStream('deflate') : new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function base64url(bytes) {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function unbase64url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

const LINK = '#rec=';

// The recording a link carries, or null with the message shown.
async function fromLink(hash) {
  try {
    return await deflate(unbase64url(hash.slice(LINK.length)), true);
  } catch {
    page.message('link: not a GRONAK recording (its fragment does not decode)');
    return null;
  }
}

$('download').addEventListener('click', (event) => {
  if (!game) { event.preventDefault(); return; }
  const link = event.currentTarget;
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([recording()], { type: 'text/plain' }));
});

$('play-file').addEventListener('change', async (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  event.target.blur();  // the keys go back to the game
  if (file && game) playAndRestart(file.name, new Uint8Array(await file.arrayBuffer()));
});

// An empty touch listener lets mobile browsers show a pressed key (:active).
document.addEventListener('touchstart', () => {}, { passive: true });

const glassBox = $('glass');
glassBox.addEventListener('dragover', (event) => { event.preventDefault(); glassBox.classList.add('drop'); });
glassBox.addEventListener('dragleave', () => glassBox.classList.remove('drop'));
glassBox.addEventListener('drop', async (event) => {
  event.preventDefault();
  glassBox.classList.remove('drop');
  const file = event.dataTransfer.files[0];
  if (file && game) playAndRestart(file.name, new Uint8Array(await file.arrayBuffer()));
});

$('copy-link').addEventListener('click', async () => {
  const packed = base64url(await deflate(encoder.encode(recording()), false));
  const url = location.href.split('#')[0] + LINK + packed;
  const out = $('link');
  out.value = url;
  out.hidden = false;
  try {
    await navigator.clipboard.writeText(url);
    page.message('Link copied: it replays this game.');
  } catch {
    out.select();
    page.message('Copy the link below: it replays this game.');
  }
});

// A link pasted into the same tab changes only the fragment.
addEventListener('hashchange', async () => {
  if (!location.hash.startsWith(LINK) || !game) return;
  const bytes = await fromLink(location.hash);
  if (bytes) playAndRestart('link', bytes);
});

$('show-text').addEventListener('click', (event) => {
  const shown = $('lcd-text').classList.toggle('visually-hidden') === false;
  event.currentTarget.setAttribute('aria-pressed', String(shown));
  event.currentTarget.textContent = shown ? 'Hide text' : 'Show text';
});

// ----------------------------------------------------------------- layout
// The largest whole number of device pixels per LCD pixel that leaves room
// for the keypad, so that every LCD pixel is the same square on the screen.
const sideways = matchMedia('(orientation: landscape) and (max-height: 520px)');
function fit() {
  const ratio = devicePixelRatio || 1;
  const keypad = $('keypad'), tools = document.querySelector('.tools');
  // Beside the keypad on a phone on its side, above it everywhere else.
  const room = document.documentElement.clientWidth - 48 - (sideways.matches ? keypad.offsetWidth + 20 : 0);
  const height = innerHeight - tools.offsetHeight - (sideways.matches ? 90 : keypad.offsetHeight + 120);
  const scale = Math.max(1, Math.floor(Math.min(room * ratio / 128, Math.max(height, 64) * ratio / 64)));
  canvas.style.width = `${(128 * scale) / ratio}px`;
  canvas.style.height = `${(64 * scale) / ratio}px`;
  document.documentElement.style.setProperty('--lcd-width', `${(128 * scale) / ratio}px`);
}
addEventListener('resize', fit);
sideways.addEventListener('change', fit);
fit();

// ------------------------------------------------------------------ start
const linked = location.hash.startsWith(LINK) ? fromLink(location.hash) : null;
game = await createGronak({ page, noInitialRun: true });
const bytes = await linked;
if (bytes) play('link', bytes);
game.callMain([]);

if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js');

// The page's glue: presents what the game draws, reports keys, and carries
// recordings in and out. The game itself is the C++ in gronak.wasm.
import createGronak from './gronak.js';
import { t, fill, chosen, onLanguage, catalogueBytes } from './language.js';
import { fit } from './layout.js';
import { store } from './store.js';
import { tabs } from './tabs.js';
import { gifCalls, setUpGifButtons } from './gif.js';
import { setUpVersus } from './versus.js';

const $ = (id) => document.getElementById(id);
const canvas = $('lcd');
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(128, 64);
const pixels = new Uint32Array(image.data.buffer);
const lcdText = $('lcd-text');
let ink = 0xff000000, glass = 0xffffffff;
let firstFrame = 0;  // when the first picture reached the canvas, for the bench

// ------------------------------------------------------------------ keys
// The game waits on a promise that the next key resolves: no timer runs while
// the page waits. A request for a new game resolves every wait with -1.
const NEW_GAME = -1;
// As a PC's keyboard buffer: 15 keys wait at most, and a key typed into a
// full buffer is dropped, so that Esc never waits behind a flood of keys.
// The session's own keys (Rewind, Save, Load, a playback's Home and seek)
// are never dropped: the session takes them even in the game's pauses.
const MAX_WAITING = 15;
const queue = [];
let keyWaiter = null, newGame = false;
const keyValues = new Map();  // data-key name -> value for the game
const commands = new Set();   // the values of the session's keys (a seek's low 16 bits)
const isCommand = (value) => value > 0 && commands.has(value & 0xffff);

// What is wrong with the page's address, and the message shown beside it.
let addressErrors = [], said = '';

// The first visit has settled at the player's first key, or when the page
// is first hidden: the service worker then keeps the rest of the site (below).
let settled = false;
let keepTheRest = () => {};
function settle() {
  if (settled) return;
  settled = true;
  keepTheRest();
}
document.addEventListener('visibilitychange', () => { if (document.hidden) settle(); });

function push(value) {
  if (asking) return;  // the game waits for the answer
  settle();
  addressErrors = [];
  if (keyWaiter) {
    const wake = keyWaiter;
    keyWaiter = null;
    wake(value);
  } else if (isCommand(value) || queue.filter((v) => !isCommand(v)).length < MAX_WAITING) {
    queue.push(value);
  }
}

function requestNewGame() {
  newGame = true;
  queue.length = 0;
  if (keyWaiter) { const wake = keyWaiter; keyWaiter = null; newGame = false; wake(NEW_GAME); }
  if (sleeping) { const { resolve } = sleeping; stopSleep(); newGame = false; resolve(NEW_GAME); }
}

function takeNewGame() {
  if (!newGame) return false;
  newGame = false;
  return true;
}

// ------------------------------------------------------------------ time
// The game's clock stops while the page is hidden or frozen: a bout does not
// go on without the player, and resumes as it was.
let stoppedSince = document.hidden ? performance.now() : null, stoppedFor = 0, frozen = false;
const gameNow = () => (stoppedSince ?? performance.now()) - stoppedFor;
const stopped = () => stoppedSince !== null;

// The pause in progress: when it ends on the game's clock.
let sleeping = null;  // { until, resolve, timer }
function stopSleep() {
  if (sleeping) clearTimeout(sleeping.timer);
  sleeping = null;
}
function armSleep() {
  if (!sleeping || stopped()) return;
  clearTimeout(sleeping.timer);
  const left = sleeping.until - gameNow();
  if (left > 0) {
    sleeping.timer = setTimeout(endSleep, left);
  } else {
    const pause = sleeping;  // not a later one, should this one be cut short
    yieldThen(() => { if (sleeping === pause) endSleep(); });
  }
}
function endSleep() {
  if (!sleeping || stopped()) return;
  const { resolve } = sleeping;
  sleeping = null;
  lastYield = performance.now();
  resolve(0);
}

// A pause of no time (speed 0) is no timer: the game runs on, and only
// every few milliseconds of work gives the browser a turn, through a message
// to itself, which a browser does not hold back as it holds zero timeouts.
const WORK_SLICE_MS = 8;
let lastYield = performance.now();
const channel = new MessageChannel();
let afterYield = null;
channel.port1.onmessage = () => { const then = afterYield; afterYield = null; then?.(); };
function yieldThen(then) {
  afterYield = then;
  channel.port2.postMessage(0);
}

function setStopped(stop) {
  if (stop === stopped()) return;
  if (stop) {
    stoppedSince = performance.now();
    if (sleeping) clearTimeout(sleeping.timer);
    release();
  } else {
    stoppedFor += performance.now() - stoppedSince;
    stoppedSince = null;
    armSleep();
  }
}
// While the page asks the player a question (see askFirst) no time passes either.
let asking = null;
const followLifecycle = () => setStopped(document.hidden || frozen || asking !== null);
document.addEventListener('visibilitychange', followLifecycle);
document.addEventListener('freeze', () => { frozen = true; followLifecycle(); });
document.addEventListener('resume', () => { frozen = false; followLifecycle(); });

const page = {
  defineKey(name, value, command) {
    keyValues.set(name, value);
    if (command) commands.add(value);
  },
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
  text(rows) { lcdText.textContent = rows; },
  // The page's one line for what is happening; '' clears it. What is wrong
  // with the address comes first, until the player's first key.
  message(line) {
    said = line;
    const out = $('message');
    const all = [...addressErrors, line].filter(Boolean).join(t(' ; '));
    out.textContent = all;
    out.title = all;  // in full where the line is cut short
  },
  // A bad ?seed=, ?speed=, ?versus= or ?lang=: shown beside every message
  // until the player's first key (another tab's notice, a playback's), so
  // that none hides it.
  addressError(line) {
    if (!addressErrors.includes(line)) addressErrors.push(line);
    page.message(said);
  },
  keyWaiting() { return takeNewGame() ? NEW_GAME : queue.length > 0 ? 1 : 0; },
  nextKey() {
    if (takeNewGame()) return NEW_GAME;
    if (queue.length > 0) return queue.shift();
    return new Promise((resolve) => { keyWaiter = resolve; });
  },
  now: gameNow,
  // Where a playback stands, in key presses; keys 0: no playback.
  progress(key, keys) {
    // The controls take the tools' place, the timeline the message's second
    // line: nothing else moves.
    playback.hidden = timelineRow.hidden = keys <= 0;
    if (keys <= 0) return;
    timeline.max = String(keys);
    if (document.activeElement !== timeline) timeline.value = String(key);
    position.value = `${key} / ${keys}`;
  },
  // What a playback is doing, for as long as it does it: the pause key shows
  // whether it is down (its symbol, what a press does next), and the words
  // stand beside the position.
  playbackState({ active, paused, text }) {
    const key = $('pause');
    key.setAttribute('aria-pressed', String(active && paused));
    key.querySelector('b').textContent = active && paused ? '\u25b6' : '\u25ae\u25ae';
    $('playback-state').textContent = active ? text : '';
  },
  // The kept game and the quick save, in the page's storage (store.js),
  // kept by one tab at a time (tabs.js).
  storeSize: store.size,
  storeGet: store.get,
  storeSet: store.set,
  storeRemove: store.remove,
  storeSetAside: store.setAside,
  storeUsable: store.usable,
  storeHolding: tabs.holding,
  // Whether a pause of `ms` must wait at all (see sleep).
  mustWait(ms) {
    return ms > 0 || newGame || stopped() || performance.now() - lastYield >= WORK_SLICE_MS;
  },
  sleep(ms) {
    if (takeNewGame()) return NEW_GAME;
    return new Promise((resolve) => {
      sleeping = { until: gameNow() + ms, resolve, timer: 0 };
      armSleep();
    });
  },
};

Object.assign(page, gifCalls);

// The computer's keys, as the terminal reads them; F2, F3, F4 and Home are
// the session's, kept from the browser (F3 would find in the page).
const namedKeys = {
  ArrowLeft: 'LEFT', ArrowRight: 'RIGHT', ArrowUp: 'UP', ArrowDown: 'DOWN',
  Enter: 'EXE', Escape: 'ESC', F6: 'F6', F2: 'SAVE', F3: 'REWIND', F4: 'LOAD', Home: 'HOME',
};
const controlKeys = { Backspace: 8, Delete: 127 };

// A focused control takes the keys it acts on, as on any page: a text field
// every key, a button, link or file input Enter and Space. Every other key
// goes to the game; Esc on a control gives the keys back to the game.
const typingField = (el) => el.matches('input:not([type]), input[type=text], input[type=search], textarea');
function ownKey(el, event) {
  if (!(el instanceof HTMLElement) || el === document.body) return false;
  if (typingField(el)) return true;
  if (el.matches('input[type=range]') && /^(Arrow|Home|End|Page)/.test(event.key)) return true;
  return (event.key === 'Enter' || event.key === ' ') && el.matches('button, a[href], input, select, summary');
}
function keysToGame() {
  const el = document.activeElement;
  if (el instanceof HTMLElement && el !== document.body) el.blur();
}

document.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey) return;  // the browser's shortcuts
  if (asking && event.key === 'Escape') {
    event.preventDefault();
    answer(false);
    return;
  }
  const focused = document.activeElement;
  if (event.key === 'Escape' && focused instanceof HTMLElement && focused !== document.body) {
    event.preventDefault();
    // A panel that Esc closes (the link's) goes with it.
    const panel = focused.closest('[data-escape-closes]');
    if (panel) panel.hidden = true;
    keysToGame();
    return;
  }
  if (ownKey(focused, event)) {
    // A file input opens on Enter as a button does, and on Space at once,
    // not on the key's release, which Chromium does not always act on.
    if (focused.matches('input[type=file]')) {
      event.preventDefault();
      if (!event.repeat) focused.click();
    }
    return;
  }
  let value;
  const name = namedKeys[event.key];
  if (name) value = keyValues.get(name);
  else if (event.key.length === 1 && event.key.charCodeAt(0) <= 255) value = event.key.charCodeAt(0);
  else value = controlKeys[event.key];
  if (value === undefined) return;
  event.preventDefault();
  push(value);
});

// The pointer never takes the keys from the game: a press anywhere but in a
// text field leaves nothing focused (a click on the LCD gives the keys back).
document.addEventListener('pointerdown', (event) => {
  if (event.target instanceof Element && event.target.closest('input, textarea, #lcd-text')) return;
  event.preventDefault();
  keysToGame();
});

// A keypad key held by mouse or touch repeats as a held keyboard key does:
// after 0.4 s, ten times a second, until it is released or the pointer
// leaves it or is lost.
const REPEAT_AFTER_MS = 400, REPEAT_EVERY_MS = 100;
let held = null;  // { button, pointer, timer }
function release() {
  if (held) clearTimeout(held.timer);
  held = null;
}
// The two players' keypads of a versus match hold their keys on their own (versus.js).
for (const button of document.querySelectorAll('[data-key]:not(.hand [data-key])')) {
  const value = () => keyValues.get(button.dataset.key);
  button.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || value() === undefined) return;
    // A touch holds the key it began on; without this it would not leave it.
    if (button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
    release();
    push(value());
    const repeat = () => { push(value()); held.timer = setTimeout(repeat, REPEAT_EVERY_MS); };
    held = { button, pointer: event.pointerId, timer: setTimeout(repeat, REPEAT_AFTER_MS) };
  });
  const end = (event) => { if (held?.button === button && held.pointer === event.pointerId) release(); };
  for (const type of ['pointerup', 'pointerleave', 'pointercancel']) button.addEventListener(type, end);
  button.addEventListener('contextmenu', (event) => event.preventDefault());  // a long touch
  // Enter or Space on a focused key: the key, once (the pointer's press has
  // already been given above).
  button.addEventListener('click', (event) => {
    if (event.detail === 0 && value() !== undefined) push(value());
  });
}
addEventListener('blur', release);
setUpGifButtons(push, (name) => keyValues.get(name));

// A playback's timeline: dragged or moved by its keys, the playback goes to
// that key press.
const playback = $('playback'), timelineRow = $('timeline-row'), timeline = $('timeline'), position = $('position');
const MAX_SEEK = 32767;  // the key presses a seek can name
timeline.addEventListener('input', () => {
  const seek = keyValues.get('SEEK');
  if (seek !== undefined) push(seek + Math.min(Number(timeline.value), MAX_SEEK) * 65536);
});

// A new game (New game, 2 players, Play online) would leave the game in
// progress behind: the page asks first, in its own panel, the game's clock
// stopped meanwhile; "Continue the game" (or Esc) leaves all as it was, the
// button that asked (its label again) goes on. No game in progress (the
// intro, the menu, a game over): no question.
const askPanel = $('ask-panel'), askGo = $('ask-go'), askStay = $('ask-stay');
function answer(go) {
  const then = asking;
  asking = null;
  askPanel.hidden = true;
  followLifecycle();
  keysToGame();
  if (go) then?.();
}
let askedBy = null;
function askFirst(button, then) {
  if (!game?._gronak_in_progress()) { then(); return; }
  asking = then;
  askedBy = button;
  askGo.textContent = button.textContent;
  askPanel.hidden = false;
  followLifecycle();
  askStay.focus();
}
askGo.addEventListener('click', () => answer(true));
onLanguage(() => { if (askedBy) askGo.textContent = askedBy.textContent; });
askStay.addEventListener('click', () => answer(false));
askPanel.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape') return;
  event.stopPropagation();
  event.preventDefault();
  answer(false);
});

// "New game": the kept game goes, and the intro starts.
$('new-game').addEventListener('click', (event) => {
  keysToGame();
  askFirst(event.currentTarget, () => {
    game?._gronak_new_games_versus(0);
    if (game) requestNewGame();
  });
});

// The page going away (a reload, a closed tab, a phone's home screen): the
// kept game is written to its last poll.
const keepNow = () => game?._gronak_keep_now();
addEventListener('pagehide', keepNow);
document.addEventListener('visibilitychange', () => { if (document.hidden) keepNow(); });

// One tab keeps the game (tabs.js): the one it is taken from writes what it
// has first; the one taking it plays on from there.
tabs.attach({
  letGo() {
    keepNow();
    return store.get('gronak.game');
  },
  taken(text) {
    keysToGame();
    if (text !== null) store.set('gronak.game', text, false);
    if (!game) return;
    game._gronak_continue_kept();
    requestNewGame();
  },
});

// ------------------------------------------------------------- recordings
let game = null;
const encoder = new TextEncoder();

function recording() {
  return game.UTF8ToString(game._gronak_recording());
}

// The game's own limit, the same for a file, a dropped file and a link.
let maxBytes = 0;
const tooLarge = (name) => fill(t('%s : plus de %s Mio, la taille maximale d\'une partie'), name, maxBytes / 1048576);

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
  if (error) page.message(error);
  return error;
}

function playAndRestart(name, bytes) {
  if (play(name, bytes) === '') requestNewGame();
}

// A file given or dropped: refused by its size before a byte is read.
async function playFile(file) {
  if (!game) return;
  if (file.size > maxBytes) { page.message(tooLarge(file.name)); return; }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    page.message(fill(t('%s : pas un fichier'), file.name));  // a folder, or a file gone meanwhile
    return;
  }
  playAndRestart(file.name, bytes);
}

const TooLarge = Symbol('too large');

// Inflates (or deflates) `bytes`; inflating stops as soon as the output
// passes the limit, so that a small link cannot fill the memory.
async function deflate(bytes, back) {
  const stream = new Blob([bytes]).stream().pipeThrough(
    back ? new DecompressionStream('deflate') : new CompressionStream('deflate'));
  const reader = stream.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (back && size > maxBytes) {
      reader.cancel().catch(() => {});
      throw TooLarge;
    }
    parts.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const part of parts) { out.set(part, at); at += part.length; }
  return out;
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
  } catch (error) {
    page.message(error === TooLarge ? tooLarge(t('lien'))
      : fill(t('%s : pas une partie de GRONAK (son fragment ne se décode pas)'), t('lien')));
    return null;
  }
}

$('download').addEventListener('click', (event) => {
  if (!game) { event.preventDefault(); return; }
  const link = event.currentTarget;
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([recording()], { type: 'text/plain' }));
});

$('play-file').addEventListener('change', (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  keysToGame();
  if (file) playFile(file);
});
$('play-file').addEventListener('cancel', keysToGame);

// An empty touch listener lets mobile browsers show a pressed key (:active).
document.addEventListener('touchstart', () => {}, { passive: true });

const glassBox = $('glass');
glassBox.addEventListener('dragover', (event) => { event.preventDefault(); glassBox.classList.add('drop'); });
glassBox.addEventListener('dragleave', () => glassBox.classList.remove('drop'));
glassBox.addEventListener('drop', (event) => {
  event.preventDefault();
  glassBox.classList.remove('drop');
  const item = event.dataTransfer.items[0];
  const file = event.dataTransfer.files[0];
  if (!file) return;
  if (item?.webkitGetAsEntry?.()?.isDirectory) page.message(fill(t('%s : pas un fichier'), file.name));
  else playFile(file);
});

// The link to the game so far: copied where the page may use the clipboard;
// otherwise shown selected, with its own Copy and Close, and it keeps the
// keys until it is left or closed.
const linkPanel = $('link-panel'), linkField = $('link');
async function copyToClipboard(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
function closeLink() {
  linkPanel.hidden = true;
  keysToGame();
}

$('copy-link').addEventListener('click', async () => {
  const packed = base64url(await deflate(encoder.encode(recording()), false));
  const url = location.href.split('#')[0] + LINK + packed;
  linkField.value = url;
  linkPanel.hidden = false;
  if (await copyToClipboard(url)) {
    page.message(t('Lien copié : il rejoue cette partie.'));
  } else {
    linkField.focus();
    linkField.select();
    page.message(t('Copie le lien ci-dessous : il rejoue cette partie.'));
  }
});
$('link-copy').addEventListener('click', async (event) => {
  const button = event.currentTarget, byKeyboard = document.activeElement === button;
  // Without the clipboard's permission the selection is copied the old way.
  let copied = await copyToClipboard(linkField.value);
  if (!copied) {
    linkField.select();
    copied = document.execCommand('copy');
  }
  if (byKeyboard) button.focus();
  else keysToGame();
  page.message(copied ? t('Lien copié : il rejoue cette partie.') : t('Sélectionne le lien et copie-le avec Ctrl+C.'));
});
$('link-close').addEventListener('click', closeLink);

// A link pasted into the same tab changes only the fragment.
addEventListener('hashchange', async () => {
  if (!location.hash.startsWith(LINK) || !game) return;
  const bytes = await fromLink(location.hash);
  if (bytes) playAndRestart(t('lien'), bytes);
});

const showText = $('show-text');
const labelShowText = () => {
  showText.textContent = showText.getAttribute('aria-pressed') === 'true' ? t('Masquer le texte') : t('Afficher le texte');
};
showText.addEventListener('click', () => {
  const shown = lcdText.classList.toggle('visually-hidden') === false;
  showText.setAttribute('aria-pressed', String(shown));
  labelShowText();
  fit();
});

setUpVersus({ page, push, keyValues, requestNewGame, keysToGame, fit, askFirst, game: () => game });

// --------------------------------------------------------------- language
// The game takes the page's catalogue, then shows its screen again in it.
function tellLanguage() {
  const entries = catalogueBytes();
  const at = game._malloc(entries.length + 1);
  game.HEAPU8.set(entries, at);
  game._gronak_language(at, entries.length);
  game._free(at);
}
labelShowText();
if (chosen.error) page.addressError(chosen.error);
onLanguage(() => {
  labelShowText();
  fit();
  if (!game) return;
  tellLanguage();
  push(keyValues.get('REDRAW'));
});

// ------------------------------------------------------------------ start
await tabs.claim();
game = await createGronak({ page, noInitialRun: true });
maxBytes = game._gronak_max_recording_bytes();
tellLanguage();
const bytes = location.hash.startsWith(LINK) ? await fromLink(location.hash) : null;
if (bytes) play(t('lien'), bytes);
// A network match: "Play online" hosts one, an invitation link joins one
// (at once when the page opens with it, the game's first). Its module is
// fetched only then, off the way to the first frame.
let started = false, net = null;
const netplay = async () => {
  if (!net) {
    const { setUpNet } = await import('./net.js');
    net = setUpNet(page, {
      $, keysToGame, message: (line) => page.message(line),
      start(role) {
        game._gronak_net(role);
        if (started) requestNewGame();
      },
    });
  }
  return net;
};
const invited = () => location.hash.startsWith('#join=') || new URLSearchParams(location.search).has('join');
$('net-play').addEventListener('click', (event) => {
  keysToGame();
  askFirst(event.currentTarget, async () => (await netplay()).host());
});
addEventListener('hashchange', async () => { if (invited()) (await netplay()).invitation(); });
if (invited()) await (await netplay()).invitation();
started = true;
game.callMain([]);

// The service worker keeps the site for offline use; what only some visits
// need (the GIF encoder, the network match) it fetches once the visit has
// settled, never on the way to the first frame.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js');
  navigator.serviceWorker.ready.then((registration) => {
    keepTheRest = () => registration.active?.postMessage('keep-the-rest');
    if (settled) keepTheRest();
  });
}

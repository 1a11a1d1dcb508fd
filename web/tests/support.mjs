// What the browser tests share: the site served on 127.0.0.1 by Python's
// http.server, Debian's Chromium driven by playwright-core, the page's text
// screen and message line, the ways into a bout, and the native game's
// headless trace to compare it with.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { before, after } from 'node:test';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import AxeBuilder from '@axe-core/playwright';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The committed recordings of the native suite.
export const replays = path.join(root, 'tests/replays');
export const siteDir = path.resolve(process.env.GRONAK_SITE ?? path.join(root, 'build-web/site'));
export const nativeBinary = path.resolve(process.env.GRONAK_BINARY ?? path.join(root, 'build/gronak'));
// The real binary of Debian's chromium package (its wrapper on PATH warns).
export const chromiumPath = process.env.GRONAK_CHROMIUM ?? '/usr/lib/chromium/chromium';

// Serves the site on a free port; resolves to { url, close }.
export function serveSite(dir = siteDir) {
  if (!existsSync(path.join(dir, 'index.html'))) throw new Error(`no site in ${dir}: run make web`);
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    const listen = (chunk) => {
      said += chunk;
      const port = /port (\d+)/.exec(said);
      if (port) {
        server.stdout.off('data', listen);
        resolve({ url: `http://127.0.0.1:${port[1]}/`, close: () => server.kill() });
      }
    };
    server.stdout.on('data', listen);
    process.on('exit', () => server.kill());  // even when a test dies early
    server.stderr.resume();
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}): ${said}`)));
  });
}

// The tests' pages speak the game's own French, as the native tests do,
// unless a test asks its context for another locale.
export const locale = 'fr-FR';
export async function launch(args = []) {
  const browser = await chromium.launch({ executablePath: chromiumPath, args });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = (options = {}) => newContext({ locale, ...options });
  return browser;
}

// A test file's site and browser: served and started before its tests,
// with a scratch folder of its own when `scratch` names one, and stopped
// after them. `use` receives { site, browser, dir }.
export function servedSite(use, { args = [], scratch } = {}) {
  let site, browser;
  before(async () => {
    site = await serveSite();
    browser = await launch(args);
    use({ site, browser, dir: scratch ? mkdtempSync(path.join(tmpdir(), `gronak-${scratch}-`)) : undefined });
  });
  after(async () => { await browser?.close(); site?.close(); });
}

// The page's accessibility as axe-core checks it, on the screen shown now:
// fails the test on any violation.
export async function checkAxe(page, what) {
  const { violations } = await new AxeBuilder({ page }).analyze();
  const found = violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  if (found.length) throw new Error(`axe on ${what}:\n${found.join('\n')}`);
}

// What the page hears when it is hidden (another tab, a phone's home
// screen) and shown again.
export function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The recording of the game so far, as "Download recording" saves it.
export async function downloadRecording(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const stream = await download.createReadStream();
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

// A browser with a profile of its own in `dir`, as a player's is: Chromium
// does not install web apps from an incognito context.
export function launchWithProfile(dir) {
  return chromium.launchPersistentContext(dir, { executablePath: chromiumPath, locale });
}

// A page that fails the test on any console error or uncaught exception, and
// on any request that leaves the site's folder.
export async function openPage(browser, url, { context, viewport } = {}) {
  const ctx = context ?? (await browser.newContext({ viewport: viewport ?? { width: 1024, height: 768 } }));
  const page = await ctx.newPage();
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  const site = new URL(url);
  // On the context, so that the service worker's own requests count too.
  ctx.on('request', (r) => {
    const u = new URL(r.url());
    if (u.protocol === 'blob:' || u.protocol === 'data:') return;
    if (u.origin !== site.origin || !u.pathname.startsWith(site.pathname)) page.problems.push(`request: ${r.url()}`);
  });
  await page.goto(url);
  return page;
}

// The text screen as the page shows it: 8 rows.
export async function rows(page) {
  return (await page.locator('#lcd-text').textContent()).split('\n');
}

// Waits until the text screen satisfies `test` (rows => bool).
export async function waitRows(page, test, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await rows(page);
    if (test(last)) return last;
    await page.waitForTimeout(20);
  }
  throw new Error(`timed out waiting for ${what}; the screen reads:\n${last.join('\n')}`);
}

export const pictureLine = 'Logo de QEV studios';
// The intro's first row in each of the page's languages.
export const pictureLines = { fr: pictureLine, en: 'QEV studios logo' };

// The row of a menu's marker (1 to 8; 0 with none).
export const markerRow = (r) => r.findIndex((line) => line.includes('\u2588')) + 1;
// The column of mon_perso's head, on row 4 (0 with none).
export const fighterColumn = (r) => (r[3] ?? '').indexOf('O') + 1;

// The page's message line, and a wait until it reads `expected` (a text, or
// a pattern it matches).
export const message = (page) => page.locator('#message').textContent();
export async function waitMessage(page, expected, timeout = 10000) {
  const pattern = expected instanceof RegExp ? { source: expected.source, flags: expected.flags } : null;
  try {
    await page.waitForFunction(([text, p]) => {
      const line = document.getElementById('message').textContent;
      return p ? new RegExp(p.source, p.flags).test(line) : line === text;
    }, [pattern ? null : expected, pattern], { timeout });
  } catch (error) {
    throw new Error(`timed out waiting for the message ${expected}; it reads: ${await message(page)}`, { cause: error });
  }
}

// Counts the timers the pages of `context` set from now on (a game waiting
// for a key sets none); `timers(page)` reads the count.
export function countTimers(context) {
  return context.addInitScript(() => {
    const set = window.setTimeout;
    window.timers = 0;
    window.setTimeout = (...args) => { ++window.timers; return set(...args); };
  });
}
export const timers = (page) => page.evaluate(() => window.timers);

// Keeps every text screen the page shows from now on, however briefly, in
// window.screens (a strike's pose may last a single tick).
export function recordScreens(page) {
  return page.evaluate(() => {
    const text = document.getElementById('lcd-text');
    window.screens = [];
    // Each text the page set, from the records: the callback may come after
    // several, at speed 0 where the game runs for milliseconds at a time.
    new MutationObserver((records) => {
      for (const r of records) for (const node of r.addedNodes) window.screens.push(node.data);
    }).observe(text, { childList: true });
  });
}

// From the intro to the main menu: the logo, then a key. The intro cannot
// be skipped: a key typed during it is read after it.
export async function toMenu(page, lang = 'fr') {
  await waitRows(page, (r) => r[0] === pictureLines[lang], `the intro in ${lang}`);
  await page.keyboard.press('Enter');
  return waitRows(page, (r) => r[0] === '////// GRONAK ///////', 'the menu', 15000);
}

// Waits until a playback's pause key shows it paused (pressed) or playing.
export function waitPaused(page, paused, timeout = 10000) {
  return page.waitForSelector(`#pause[aria-pressed="${paused}"]`, { state: 'attached', timeout });
}

// From the menu into the first bout: Fight !, the level screen, its key.
export async function toFight(page) {
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen');
  await page.keyboard.press('Enter');
  return waitRows(page, (r) => r[0].startsWith('***** Level 1') && r[3].includes('O'), 'the fight');
}

// The intro, 40 s at ?speed=1000, skipped as a player's kept game skips it:
// the page is given one that ends where a bout begins (the intro's key,
// Fight !, the level screen's key, the bout's seed) and reloaded. At that
// speed the opponent acts on the bout's first tick, then every 3.6 s: the
// bout stands still meanwhile. Resolves to the bout's rows.
export const boutBegins = 'gronak-replay 1\nkey 120\nkey 28\nkey 13\nseed 11\n';
export async function intoABout(page) {
  await page.evaluate((text) => localStorage.setItem('gronak.game', text), boutBegins);
  await page.reload();
  return waitRows(page, (r) => r[0].startsWith('***** Level 1') && r[3].includes('O'), 'the fight');
}

// The native game's headless trace of a recording: its last screen (8 rows),
// in the language of the tests' pages.
export function nativeLastScreen(recordingFile, lang = 'fr') {
  const trace = execFileSync(nativeBinary, ['--replay', recordingFile, '--headless', '--lang', lang], { encoding: 'utf8' });
  const lines = trace.split('\n');
  const end = lines.lastIndexOf('end');
  if (end < 0) throw new Error(`no end in the trace of ${recordingFile}`);
  if (lines[end + 1] === '[lcd]') return [pictureLine];
  return lines.slice(end + 1, end + 9).map((l) => l.slice(1, -1));
}

// A terminal's screen in tmux: the rows of its 21-column frame (none while
// the frame holds the LCD's pictures).
export const terminalRows = (socket) => execFileSync('tmux', ['-L', socket, 'capture-pane', '-p', '-t', 'host'], { encoding: 'utf8' })
  .split('\n').map((line) => /\u2502(.{21})\u2502/u.exec(line)?.[1]).filter((row) => row !== undefined);
export async function terminalShows(socket, test, what) {
  let screen = '';
  for (const end = Date.now() + 15000; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
    screen = execFileSync('tmux', ['-L', socket, 'capture-pane', '-p', '-t', 'host'], { encoding: 'utf8' });
    if (test(screen)) return screen;
  }
  assert.fail(`the terminal never showed ${what}:\n${screen}`);
}

// "Save GIF": the page's GIF of the game so far, and during a playback of
// the recording, is the native `gronak --gif` of the same recording frame
// for frame (rectangles, delays, pixels); the playback goes on where it was;
// the button is on one line beside New game, on a phone as on a desktop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  servedSite, openPage, toMenu, waitRows, downloadRecording, nativeBinary, checkAxe, rows,
} from './support.mjs';

const { GifReader } = createRequire(import.meta.url)('omggif');
const replays = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../tests/replays');

let site, browser, dir;
servedSite((s) => ({ site, browser, dir } = s), { scratch: 'gif' });

// A GIF as its frames say it: size, loop, and each frame's rectangle, delay,
// disposal and the whole picture once it is drawn (palette indices).
function frames(bytes) {
  const reader = new GifReader(new Uint8Array(bytes));
  const canvas = new Uint8Array(reader.width * reader.height * 4);
  const out = { width: reader.width, height: reader.height, loops: reader.loopCount(), frames: [] };
  for (let i = 0; i < reader.numFrames(); ++i) {
    const info = reader.frameInfo(i);
    reader.decodeAndBlitFrameRGBA(i, canvas);
    const dark = [];
    for (let p = 0; p < canvas.length; p += 4) dark.push(canvas[p] === 0x22 ? 1 : 0);
    out.frames.push({ x: info.x, y: info.y, width: info.width, height: info.height, delay: info.delay,
      disposal: info.disposal, picture: dark.join('') });
  }
  return out;
}

async function saveGif(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator(button).click()]);
  assert.equal(download.suggestedFilename(), 'gronak.gif');
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  return Buffer.concat(chunks);
}

function nativeGif(recording, name) {
  const gif = path.join(dir, `${name}.gif`);
  execFileSync(nativeBinary, ['--replay', recording, '--gif', gif, '--force']);
  return readFileSync(gif);
}

function assertSameGif(page, native, what) {
  const a = frames(page), b = frames(native);
  assert.equal(a.width, 256, `${what}: 2 x 2 pixels an LCD pixel`);
  assert.deepEqual([a.width, a.height, a.loops, a.frames.length], [b.width, b.height, b.loops, b.frames.length], what);
  for (let i = 0; i < a.frames.length; ++i) assert.deepEqual(a.frames[i], b.frames[i], `${what}: frame ${i}`);
  assert.ok(a.frames.length > 10 && a.frames.slice(1).every((f) => f.width * f.height < 256 * 128),
    `${what}: the frames after the first hold only what changed`);
}

test('Save GIF downloads the game so far, the very GIF that gronak --gif makes of its recording', async () => {
  const page = await openPage(browser, site.url);
  await toMenu(page);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen');
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the fight');
  for (const key of ['ArrowRight', 'ArrowRight', 'o', 'c']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(150);
  }
  // On the menu the game waits for a key, so that the recording downloaded
  // next is the one the GIF was made of.
  await page.keyboard.press('Escape');
  const menu = await waitRows(page, (r) => r[2].includes('Retour au jeu'), 'the menu, the game kept');
  const gif = await saveGif(page, '.brand [data-gif]');
  assert.match(await page.locator('#message').textContent(), /GIF enregistre : gronak\.gif/);
  const file = path.join(dir, 'game.rec');
  writeFileSync(file, await downloadRecording(page));
  assertSameGif(gif, nativeGif(file, 'game'), 'the game so far');
  // The game is where it was: the same menu, and its bout goes on.
  assert.deepEqual(await rows(page), menu);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen again');
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the bout again');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('during a playback Save GIF downloads the whole recording, and the playback goes on where it was', async () => {
  // Pauses at a third of their length: the GIF keeps the game's own pace.
  const page = await openPage(browser, `${site.url}?speed=33`);
  await toMenu(page);
  const recording = path.join(replays, 'special_moves.rec');
  await page.locator('#play-file').setInputFiles(recording);
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the playback in its bout');
  const before = await rows(page);
  const gif = await saveGif(page, '.brand [data-gif]');
  assertSameGif(gif, nativeGif(recording, 'special_moves'), 'the recording played back');
  assert.match(await page.locator('#message').textContent(), /GIF enregistre : gronak\.gif/);
  // Still in the bout it was in, and on to the recording's end.
  assert.ok((await rows(page))[0].startsWith('***** Level 1'), `the playback went elsewhere: ${before.join('\n')}`);
  const trace = execFileSync(nativeBinary, ['--replay', recording, '--headless']).toString();
  const last = trace.split('\nend\n')[1].split('\n').slice(0, 8).map((r) => r.slice(1, -1));
  await waitRows(page, (r) => r.join('\n') === last.join('\n'), 'the end of the recording', 60000);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('Save GIF is beside New game at 320, 360 and 390 px wide, on one line, and the page still fits', async () => {
  for (const width of [320, 360, 390]) {
    const context = await browser.newContext({ viewport: { width, height: 640 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    const page = await openPage(browser, site.url, { context });
    await toMenu(page);
    // What the header shows: on a phone the version number makes room for "2 players".
    const boxes = await page.evaluate(() => [...document.querySelectorAll('.brand, .brand > *')]
      .filter((e) => e.getClientRects().length > 0).map((e) => {
        const r = e.getBoundingClientRect();
        return { what: e.textContent, left: r.left, right: r.right, height: r.height };
      }));
    const [brand, ...inside] = boxes;
    assert.deepEqual(inside.map((b) => b.what), ['GRONAK', 'Nouvelle partie', '2 joueurs', 'En GIF', 'FREN']);
    // One row of keys a finger's size (40 px on a touch screen).
    for (const b of inside)
      assert.ok(b.left >= brand.left && b.right <= brand.right + 0.5 && b.height <= 40, `${width} px: ${JSON.stringify(b)}`);
    assert.ok(brand.height <= 40, `${width} px: the header takes ${brand.height} px`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth &&
      document.documentElement.scrollHeight <= innerHeight), `${width} px: the page fits`);
    if (width === 360) await checkAxe(page, 'the menu with Save GIF');
    assert.deepEqual(page.problems, []);
    await context.close();
  }
});

// The page by keyboard alone, the link without the clipboard, and the keypad
// held by mouse and by touch; axe-core on every screen these tests visit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { servedSite, openPage, rows, waitRows, toMenu, checkAxe, downloadRecording, replays, markerRow, waitMessage }
  from './support.mjs';

let site, browser;
// gronak.test is this machine, under a name that is not a secure origin:
// there the page has no clipboard, as on any plain-http host.
servedSite((s) => ({ site, browser } = s), { args: ['--host-resolver-rules=MAP gronak.test 127.0.0.1'] });

const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return el === document.body ? 'the game' : el.id || el.dataset.key || el.textContent.trim();
});
// The focus ring as drawn: at least 2 px of a visible outline.
const ringed = (page) => page.evaluate(() => {
  const style = getComputedStyle(document.activeElement.matches('input[type=file]')
    ? document.activeElement.parentElement : document.activeElement);
  return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
});
async function tabTo(page, name) {
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press('Tab');
    if ((await focused(page)) === name) return;
  }
  throw new Error(`Tab never reached ${name}`);
}

test('by keyboard alone: Tab reaches every control with its ring, a control takes Enter and Space, every other key and Esc go to the game', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const page = await openPage(browser, `${site.url}?speed=20`, { context });
  await checkAxe(page, 'the intro');
  const menu = await toMenu(page);
  await checkAxe(page, 'the menu');

  const seen = [];
  for (let i = 0; i < 30; ++i) {
    await page.keyboard.press('Tab');
    const name = await focused(page);
    if (seen.includes(name) || name === 'the game') break;  // round to the start
    assert.ok(await ringed(page), `${name} shows its focus`);
    seen.push(name);
  }
  for (const name of ['new-game', 'two-players', 'FR', 'EN', 'CTRL', 'OPTN', 'VARS', 'CARET', 'F6', 'ESC', 'UP', 'LEFT',
    'RIGHT', 'DOWN', 'EXE', 'download', 'play-file', 'copy-link', 'show-text']) assert.ok(seen.includes(name), `Tab reaches ${name}: ${seen}`);

  // "Show text" takes Enter and Space; the game keeps its menu.
  await tabTo(page, 'show-text');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#show-text', 'aria-pressed'), 'true');
  await page.keyboard.press(' ');
  assert.equal(await page.getAttribute('#show-text', 'aria-pressed'), 'false');
  assert.deepEqual(await rows(page), menu);
  // An arrow goes to the game; Esc only gives the keys back (the menu does
  // not take it as its own Esc, which would quit).
  await page.keyboard.press('ArrowDown');
  await waitRows(page, (r) => markerRow(r) === 4, 'the marker on Aide');
  await page.keyboard.press('Escape');
  assert.equal(await focused(page), 'the game');
  await page.keyboard.press('ArrowUp');
  await waitRows(page, (r) => markerRow(r) === 3, 'the marker back on Fight !');
  // A click on the LCD gives the keys back too.
  await tabTo(page, 'show-text');
  await page.click('#lcd');
  assert.equal(await focused(page), 'the game');

  // Play a recording by Space, Copy link and Download recording by Enter.
  // The chooser is awaited before the keys are pressed, so that Playwright
  // has taken the file choosers over by then (under load it may not have,
  // when both start together).
  const choosing = page.waitForEvent('filechooser');
  await page.waitForTimeout(200);
  await tabTo(page, 'play-file');
  await page.keyboard.press(' ');
  const chooser = await choosing;
  assert.deepEqual(await rows(page), menu);
  await tabTo(page, 'copy-link');
  await page.keyboard.press('Enter');
  await waitMessage(page, /^Lien copié/);
  await checkAxe(page, 'the link shown');
  await tabTo(page, 'download');
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  assert.equal(download.suggestedFilename(), 'gronak.rec');

  // A keypad key focused: Enter gives the game that key, once.
  await page.keyboard.press('Escape');
  await tabTo(page, 'DOWN');
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => markerRow(r) === 4, 'one step down');
  await page.keyboard.press('Escape');

  // The file chosen: its playback says so until it ends, in the line kept
  // for messages, and nothing under that line moves.
  const keypad = await page.locator('#keypad').boundingBox();
  await chooser.setFiles(path.join(replays, 'won_bout.rec'));
  await waitMessage(page, 'Lecture : won_bout.rec \u2014 q pour arrêter');
  assert.equal(await focused(page), 'the game');
  assert.deepEqual(await page.locator('#keypad').boundingBox(), keypad);
  await checkAxe(page, 'a playback');
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('without the clipboard, the link is shown selected and keeps the keys until it is left or closed', async () => {
  const url = site.url.replace('127.0.0.1', 'gronak.test');
  const page = await openPage(browser, `${url}?speed=20`);
  assert.equal(await page.evaluate(() => isSecureContext), false);
  await toMenu(page);
  await tabTo(page, 'copy-link');
  await page.keyboard.press('Enter');
  await waitMessage(page, /^Copie le lien ci-dessous/);
  assert.equal(await focused(page), 'link');
  const link = await page.inputValue('#link');
  assert.match(link, /^http:\/\/gronak\.test:\d+\/\?speed=20#rec=[A-Za-z0-9_-]+$/);
  assert.deepEqual(await page.evaluate(() => {
    const f = document.getElementById('link');
    return [f.selectionStart, f.selectionEnd];
  }), [0, link.length]);
  await checkAxe(page, 'the link field');
  await page.keyboard.press('ArrowDown');
  await page.waitForTimeout(300);
  assert.equal(markerRow(await rows(page)), 3, 'an arrow in the field does not reach the game');

  // Left for its Copy button: the arrows are the game's again.
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'link-copy');
  await page.keyboard.press('ArrowDown');
  await waitRows(page, (r) => markerRow(r) === 4, 'the marker moving');
  await page.keyboard.press('Enter');
  await waitMessage(page, /^(Lien copié|Sélectionne le lien)/);
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'link-close');
  await page.keyboard.press('Enter');
  assert.equal(await page.isHidden('#link-panel'), true);
  assert.equal(await focused(page), 'the game');
  await page.keyboard.press('ArrowDown');
  await waitRows(page, (r) => markerRow(r) === 5, 'the marker moving on');

  // Esc in the field closes it too, and only that: the menu keeps its place.
  await tabTo(page, 'copy-link');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement.id === 'link');
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#link-panel'), true);
  assert.equal(await focused(page), 'the game');
  await page.waitForTimeout(300);
  assert.equal(markerRow(await rows(page)), 5, 'Esc did not reach the game');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// How many [▼] presses the game has read so far.
const downs = async (page) => (await downloadRecording(page)).split('\n').filter((l) => l === 'key 80').length;

test('a held keypad key repeats after 0.4 s, ten times a second, by mouse and by touch, until released, left or lost', async () => {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, hasTouch: true });
  const page = await openPage(browser, site.url, { context });
  await toMenu(page);
  const box = await page.locator('#keypad [data-key="DOWN"]').boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  const cdp = await context.newCDPSession(page);
  const touch = (type, points = [{ x, y }]) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchStart' ? points : [] });
  const ways = [
    ['a mouse released', () => page.mouse.move(x, y).then(() => page.mouse.down()), () => page.mouse.up()],
    ['a mouse leaving the key', () => page.mouse.move(x, y).then(() => page.mouse.down()),
      async () => { await page.mouse.move(x, y - 200); await page.mouse.up(); }],
    ['a touch lifted', () => touch('touchStart'), () => touch('touchEnd')],
    ['a touch lost', () => touch('touchStart'), () => touch('touchCancel')],
  ];
  for (const [way, press, stop] of ways) {
    const before = await downs(page);
    await press();
    const start = Date.now();
    await page.waitForTimeout(1250);
    await stop();
    const held = Date.now() - start;
    await page.waitForTimeout(400);
    const pressed = (await downs(page)) - before;
    // One at once, then one every 0.1 s from 0.4 s on: 10 in 1.25 s, fewer
    // if the machine is slow to deliver the timers, never more.
    const most = 1 + Math.floor((held - 400) / 100) + 1;
    assert.ok(pressed >= 5 && pressed <= most, `${way}: ${pressed} presses in ${held} ms`);
    await page.waitForTimeout(500);
    assert.equal((await downs(page)) - before, pressed, `${way}: no press after the key was let go`);
  }
  assert.deepEqual(page.problems, []);
  await context.close();
});

// What strangers and bad luck hand the page: recordings past the size limit,
// a folder, a flood of keys, a hidden tab, a storm of resizes; and a speed-0
// playback, which waits for no timer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, openSync, closeSync, ftruncateSync } from 'node:fs';
import path from 'node:path';
import { deflateSync } from 'node:zlib';
import { servedSite, openPage, rows, waitRows, toMenu, toFight, pictureLine, nativeLastScreen, recordScreens,
  setHidden, downloadRecording, checkAxe, replays, markerRow, waitMessage, countTimers, timers } from './support.mjs';

let site, browser, dir;
servedSite((s) => ({ site, browser, dir } = s), { scratch: 'hostile' });

const tooLarge = (name) => `${name} : plus de 1 Mio, la taille maximale d'une partie`;
const base64url = (bytes) => bytes.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

test('a link holding more than the limit is refused while it inflates, and the intro plays as before', async () => {
  const links = {
    '2 MB of idle polls': Buffer.from('gronak-replay 1\n' + 'idle 1\n'.repeat(285715)),
    'a 64 MB bomb': Buffer.concat([Buffer.from('gronak-replay 1\n'), Buffer.alloc(64 << 20, 0x20)]),
  };
  for (const [what, text] of Object.entries(links)) {
    const page = await openPage(browser, `${site.url}?speed=20#rec=${base64url(deflateSync(text, { level: 9 }))}`);
    await waitMessage(page, tooLarge('lien'));
    await toMenu(page);
    assert.deepEqual(page.problems, [], what);
    await page.context().close();
  }
});

test('a file over the limit is refused before it is read, a folder is not a file, and the game goes on', async () => {
  const big = path.join(dir, 'big.rec');
  const fd = openSync(big, 'w');
  ftruncateSync(fd, 50 * 1000 * 1000);
  closeSync(fd);
  const folder = path.join(dir, 'folder.rec');
  mkdirSync(folder);

  const page = await openPage(browser, `${site.url}?speed=20`);
  await toMenu(page);
  const cdp = await page.context().newCDPSession(page);
  const glass = await page.locator('#glass').boundingBox();
  const drop = async (file) => {
    const at = { x: glass.x + glass.width / 2, y: glass.y + glass.height / 2 };
    const data = { items: [], files: [file], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, ...at, data });
  };
  const ways = [
    ['a file given', () => page.setInputFiles('#play-file', big), tooLarge('big.rec')],
    ['a file dropped', () => drop(big), tooLarge('big.rec')],
    ['a folder dropped', () => drop(folder), 'folder.rec : pas un fichier'],
  ];
  let marker = 3;
  for (const [what, give, said] of ways) {
    await give();
    await waitMessage(page, said);
    marker = marker === 3 ? 4 : 3;
    await page.keyboard.press(marker === 4 ? 'ArrowDown' : 'ArrowUp');
    await waitRows(page, (r) => markerRow(r) === marker, `the menu going on after ${what}`);
  }
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a flood of keys: 15 wait, the rest are dropped, and the game reads exactly those', async () => {
  const page = await openPage(browser, site.url);
  await toMenu(page);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen');
  // 300 kicks at once: the level screen takes the first, 15 wait for the bout.
  await page.evaluate(() => {
    for (let i = 0; i < 300; ++i) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'v', bubbles: true }));
  });
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the fight');
  await page.waitForTimeout(2000);  // 15 ticks and their strikes' pauses
  await page.keyboard.press('Escape');
  await waitRows(page, (r) => r[2].includes('Retour au jeu'), 'the menu, at once');
  const kicks = (await downloadRecording(page)).split('\n').filter((l) => l === 'key 70').length;
  assert.equal(kicks, 16);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('q during a playback\'s intro stops it at once, with its message', async () => {
  const page = await openPage(browser, site.url);
  await toMenu(page);
  await page.setInputFiles('#play-file', path.join(replays, 'won_bout.rec'));
  await waitMessage(page, 'Lecture : won_bout.rec \u2014 q pour arrêter');
  await waitRows(page, (r) => r[0] === pictureLine, 'the playback\'s intro');
  const start = Date.now();
  await page.keyboard.press('q');
  await waitMessage(page, 'won_bout.rec : lecture arrêtée (q)');
  // The intro lasts 4 s; stopped at its next 20 ms step.
  assert.ok(Date.now() - start < 2000, `stopped after ${Date.now() - start} ms`);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('at speed 0 a whole playback sets no timer, reaches the native game\'s last screen, and gives the player the game', async () => {
  const context = await browser.newContext();
  await countTimers(context);
  const page = await openPage(browser, `${site.url}?speed=0`, { context });
  await toMenu(page);
  const before = await timers(page);
  await page.setInputFiles('#play-file', path.join(replays, 'won_bout.rec'));
  await waitMessage(page, 'won_bout.rec rejoué jusqu\'au bout : à toi de jouer');
  assert.equal(await timers(page), before);
  assert.deepEqual(await rows(page), nativeLastScreen(path.join(replays, 'won_bout.rec')));
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a hidden page stops the bout where it stands; shown again, it goes on', async () => {
  const page = await openPage(browser, site.url);
  await toMenu(page);
  await toFight(page);
  const polls = async () => (await downloadRecording(page)).split('\n')
    .filter((l) => l.startsWith('idle ')).reduce((n, l) => n + Number(l.slice(5)), 0);

  await setHidden(page, true);
  const screen = await rows(page);
  const hiddenAt = await polls();
  await recordScreens(page);
  await page.waitForTimeout(3000);  // 100 ticks; the opponent would act 8 times
  assert.deepEqual(await page.evaluate(() => window.screens), [], 'nothing drawn while hidden');
  assert.deepEqual(await rows(page), screen);
  assert.ok((await polls()) - hiddenAt <= 1, 'no tick while hidden');

  await setHidden(page, false);
  await page.waitForTimeout(1000);
  assert.ok((await polls()) - hiddenAt > 10, 'the bout goes on');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the LCD\'s scale depends on the viewport alone, and the whole page fits it', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 770 } });
  const scaleAt = async (page) => page.evaluate(() => ({
    scale: document.getElementById('lcd').getBoundingClientRect().width * devicePixelRatio / 128,
    fits: document.documentElement.scrollHeight <= innerHeight && document.documentElement.scrollWidth <= innerWidth,
  }));
  const fresh = {};
  for (const size of [[1024, 770], [1024, 768], [800, 600], [1920, 1080], [360, 640], [640, 360]]) {
    const page = await openPage(null, `${site.url}?speed=20`, { context });
    await page.setViewportSize({ width: size[0], height: size[1] });
    await page.reload();
    await toMenu(page);
    fresh[size] = await scaleAt(page);
    assert.ok(fresh[size].fits && fresh[size].scale >= 1, `${size}: ${JSON.stringify(fresh[size])}`);
    await page.close();
  }
  const page = await openPage(null, `${site.url}?speed=20`, { context });
  await toMenu(page);
  const histories = [[[3000, 1], [1024, 768], [1024, 770]], [[1920, 1080], [360, 640], [800, 600]]];
  const storm = Array.from({ length: 60 }, (_, i) => [200 + ((i * 397) % 1800), 100 + ((i * 211) % 1000)]);
  histories.push([...storm, [1024, 770]], [...storm, [640, 360]]);
  for (const history of histories) {
    for (const [width, height] of history) await page.setViewportSize({ width, height });
    const last = history[history.length - 1];
    await page.waitForTimeout(100);
    assert.deepEqual(await scaleAt(page), fresh[last], `after ${JSON.stringify(history.slice(-3))}`);
  }
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('"Show text": the text beside the LCD on a desktop, under it on a 360 × 640 phone, the keypad still on the screen', async () => {
  const sizes = [
    ['a desktop', { viewport: { width: 1024, height: 700 } }, 'beside'],
    ['a phone', { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true }, 'under'],
  ];
  for (const [what, options, where] of sizes) {
    const context = await browser.newContext(options);
    const page = await openPage(browser, `${site.url}?speed=20`, { context });
    await toMenu(page);
    await page.locator('#show-text').click();
    const [text, glass, keypad, tools] = await Promise.all(['#lcd-text', '#glass', '#keypad', '.tools']
      .map((s) => page.locator(s).boundingBox()));
    const placed = where === 'beside' ? text.x >= glass.x + glass.width : text.y >= glass.y + glass.height;
    assert.ok(placed && text.width > 150, `${what}: the text ${where} the LCD: ${JSON.stringify({ text, glass })}`);
    const bottom = options.viewport.height;
    assert.ok(keypad.y + keypad.height <= bottom && tools.y + tools.height <= bottom, `${what}: the keypad and the tools on the screen`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight <= innerHeight), `${what}: the page does not scroll`);
    const scale = await page.evaluate(() => document.getElementById('lcd').getBoundingClientRect().width * devicePixelRatio / 128);
    assert.ok(Math.abs(scale - Math.round(scale)) < 1e-3 && scale >= 2, `${what}: scale ${scale}`);
    await checkAxe(page, `the text shown on ${what}`);
    assert.deepEqual(page.problems, []);
    await context.close();
  }
});

// Recordings out of the page and back in: the download plays natively, a
// damaged file is refused with the parser's message, and a link carries a game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { servedSite, openPage, rows, waitRows, toMenu, toFight, pictureLine, nativeLastScreen, nativeBinary, fighterColumn,
  waitMessage } from './support.mjs';

let site, browser, dir;
servedSite((s) => ({ site, browser, dir } = s), { scratch: 'recordings' });

test('a downloaded recording plays back natively to the page\'s screen; a damaged one shows the parser\'s message', async () => {
  const page = await openPage(browser, `${site.url}?speed=50`);
  await toMenu(page);
  const fight = await toFight(page);
  // Steps with the bout running between them, so that idle polls are recorded.
  for (let i = 1; i <= 3; ++i) {
    await page.waitForTimeout(150);
    await page.keyboard.press('ArrowRight');
    await waitRows(page, (r) => fighterColumn(r) === fighterColumn(fight) + i, `step ${i}`);
  }
  await page.keyboard.press('Escape');
  const shown = await waitRows(page, (r) => r[2].includes('Retour au jeu'), 'the menu, the game kept');

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const file = path.join(dir, 'played.rec');
  await download.saveAs(file);
  assert.match(readFileSync(file, 'utf8'), /^gronak-replay 1\n(.*\n)*idle \d+\n/);
  assert.deepEqual(nativeLastScreen(file), shown);
  // And pixel for pixel: the native game's screenshot of its last screen
  // against the page's canvas.
  execFileSync(nativeBinary, ['--replay', file, '--headless', '--screenshot', path.join(dir, 'played.png')], { stdio: 'ignore' });
  const png = readFileSync(path.join(dir, 'played.png')).toString('base64');
  const differing = await page.evaluate(async (data) => {
    const picture = new Image();
    picture.src = `data:image/png;base64,${data}`;
    await picture.decode();
    const lcd = document.getElementById('lcd');
    const native = new OffscreenCanvas(lcd.width, lcd.height).getContext('2d');
    native.drawImage(picture, 0, 0);
    const a = native.getImageData(0, 0, lcd.width, lcd.height).data;
    const b = lcd.getContext('2d').getImageData(0, 0, lcd.width, lcd.height).data;
    let count = 0;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++count;
    return count;
  }, png);
  assert.equal(differing, 0, 'the canvas and the native screenshot differ');

  // A key code out of range on line 3: the native game's message, word for word.
  const lines = readFileSync(file, 'utf8').split('\n');
  lines[2] = 'key 300';
  writeFileSync(path.join(dir, 'damaged.rec'), lines.join('\n'));
  let native = '';
  try {
    execFileSync(nativeBinary, ['--replay', 'damaged.rec', '--headless'], { cwd: dir, stdio: 'pipe' });
  } catch (e) {
    native = e.stderr.toString().trim().replace(/^gronak: /, '');
  }
  assert.match(native, /^damaged\.rec:3: /);
  await page.setInputFiles('#play-file', path.join(dir, 'damaged.rec'));
  await waitMessage(page, native);
  // The game goes on as before.
  assert.deepEqual(await rows(page), shown);
  await page.keyboard.press('ArrowDown');
  await waitRows(page, (r) => r[3] === '* \u2588 Aide            |', 'the marker moving on');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a "Copy link" URL opened in a fresh page plays the game to the same screen, then the player goes on', async () => {
  const context = await browser.newContext();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const page = await openPage(browser, `${site.url}?speed=20`, { context });
  await toMenu(page);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[1] === '******* Aide ********', 'the help menu');
  await page.keyboard.press('ArrowDown');
  const shown = await waitRows(page, (r) => r[3] === '* \u2588 Coups speciaux  |', 'the marker on the second line');
  await page.click('#copy-link');
  await waitMessage(page, /^Lien copié/);
  const url = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(url, await page.inputValue('#link'));
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/\?speed=20#rec=[A-Za-z0-9_-]+$/);
  await context.close();

  const fresh = await openPage(browser, url);
  await waitRows(fresh, (r) => r[0] === pictureLine, 'the intro, played back');
  assert.deepEqual(await waitRows(fresh, (r) => r.join('\n') === shown.join('\n'), 'the linked screen'), shown);
  await fresh.keyboard.press('ArrowUp');
  await waitRows(fresh, (r) => r[2] === '* \u2588 Commandes       X', 'the player\'s own key');
  assert.deepEqual(fresh.problems, []);

  const broken = await openPage(browser, url.replace(/#rec=.*/, '#rec=not-a-game'));
  await waitMessage(broken, /^lien : /);
  await waitRows(broken, (r) => r[0] === pictureLine, 'the intro, played live');
  assert.deepEqual(broken.problems, []);
  await fresh.context().close();
  await broken.context().close();
});

// The game in the page, played with the keyboard, the keypad and by seed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { servedSite, openPage, waitRows, toMenu, toFight, pictureLine, nativeLastScreen, nativeBinary, recordScreens, checkAxe,
  markerRow, fighterColumn } from './support.mjs';

let site, browser;
servedSite((s) => ({ site, browser } = s));

const menu = [
  '////// GRONAK ///////',
  '******* v1.0 ********',
  '* \u2588 Fight !         X',
  '*   Aide            |',
  '*   Credits         |',
  '*   Quitter         X',
  '*********************',
  '                     ',
];
const helpMenu = [
  '////// GRONAK ///////',
  '******* Aide ********',
  '* \u2588 Commandes       X',
  '*   Coups speciaux  |',
  '*   Retour          |',
  '*                   X',
  '*********************',
  '                     ',
];

// Every colour the canvas holds, as 0xRRGGBB numbers, and how many dark ones.
function canvasColours(page) {
  return page.evaluate(() => {
    const c = document.getElementById('lcd');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const seen = new Map();
    for (let i = 0; i < d.length; i += 4) {
      const rgb = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
      seen.set(rgb, (seen.get(rgb) ?? 0) + 1);
    }
    return Object.fromEntries(seen);
  });
}

test('the intro shows the logo, a key opens the menu, and the keyboard plays the menus and a fight', async () => {
  const page = await openPage(browser, site.url);
  await waitRows(page, (r) => r[0] === pictureLine, 'the intro');
  const logo = await canvasColours(page);
  assert.ok(logo[0x222e31] > 300, `the logo's dark pixels on the canvas: ${JSON.stringify(logo)}`);
  const turning = await page.evaluate(() => document.getElementById('lcd').toDataURL());
  await page.waitForFunction((first) => document.getElementById('lcd').toDataURL() !== first, turning);

  await page.keyboard.press('Enter');
  assert.deepEqual(await waitRows(page, (r) => r[0] === menu[0], 'the menu'), menu);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(markerRow(await waitRows(page, (r) => markerRow(r) === 5, 'the marker on Credits')), 5);
  await page.keyboard.press('ArrowUp');
  await waitRows(page, (r) => markerRow(r) === 4, 'the marker on Aide');
  await page.keyboard.press('Enter');
  assert.deepEqual(await waitRows(page, (r) => r[1] === helpMenu[1], 'the help menu'), helpMenu);
  await checkAxe(page, 'the help menu');
  await page.keyboard.press('Escape');
  assert.deepEqual(await waitRows(page, (r) => r[0] === menu[0], 'the menu again'), menu);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen');
  await page.keyboard.press('Enter');
  const start = fighterColumn(await waitRows(page, (r) => r[0].startsWith('***** Level 1') && r[3].includes('O'), 'the fight'));
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await waitRows(page, (r) => fighterColumn(r) === start + 2, 'two steps right');
  await page.keyboard.press('ArrowLeft');
  await waitRows(page, (r) => fighterColumn(r) === start + 1, 'a step back');
  await checkAxe(page, 'the fight');
  assert.deepEqual(page.problems, []);
});

test('the keypad plays as the keys do, by touch on a phone', async () => {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await openPage(browser, `${site.url}?speed=20`, { context });
  const key = (name) => page.locator(`#keypad [data-key="${name}"]`);
  const body = await page.locator('.calculator').boundingBox();
  assert.ok(body.x >= 0 && body.x + body.width <= 360, 'the calculator fits the phone');
  for (const name of ['LEFT', 'RIGHT', 'UP', 'DOWN', 'EXE', 'ESC', 'CTRL', 'OPTN', 'VARS', 'CARET', 'F6']) {
    const box = await key(name).boundingBox();
    const edge = 6;  // the case shows around every key
    assert.ok(box.x >= body.x + edge && box.x + box.width <= body.x + body.width - edge && box.width >= 44 && box.height >= 44,
      `${name} is on the calculator and fits a thumb: ${JSON.stringify(box)}`);
  }
  await waitRows(page, (r) => r[0] === pictureLine, 'the intro');
  await key('EXE').tap();
  await waitRows(page, (r) => r[0] === menu[0], 'the menu');
  await key('EXE').tap();
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen');
  await key('EXE').tap();
  const fight = await waitRows(page, (r) => r[0].startsWith('***** Level 1') && r[3].includes('O'), 'the fight');
  await key('RIGHT').tap();
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(fight) + 1, 'a step right');
  await recordScreens(page);
  await key('OPTN').tap();
  // The punch: mon_perso's fist beside his head, for as long as the strike's pause.
  await page.waitForFunction(() => window.screens.some((s) => s.split('\n')[3].includes('O_')));
  await key('ESC').tap();
  await waitRows(page, (r) => r[2] === '* \u2588 Retour au jeu   X', 'the menu, the game kept');
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('the canvas holds only the palette, at a whole scale, on a desktop and on a phone', async () => {
  const sizes = [
    { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 },
    { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2.625 },
  ];
  for (const size of sizes) {
    const context = await browser.newContext(size);
    const page = await openPage(browser, `${site.url}?speed=20`, { context });
    await toMenu(page);
    const colours = await canvasColours(page);
    assert.deepEqual(Object.keys(colours).map(Number).sort(), [0x222e31, 0xcfe0cc].sort(), JSON.stringify(size));
    const scale = await page.evaluate(() => {
      const box = document.getElementById('lcd').getBoundingClientRect();
      return [box.width * devicePixelRatio / 128, box.height * devicePixelRatio / 64, box.right <= innerWidth];
    });
    assert.ok(Number.isInteger(Math.round(scale[0] * 1000) / 1000) && scale[0] >= 2, `scale ${scale[0]} at ${JSON.stringify(size)}`);
    // The same in both directions, to the 1/64 px to which the page lays out
    // a box (at 2.625 device pixels to the px, 128 × 5 of them are 243.81 px).
    assert.ok(Math.abs(scale[0] - scale[1]) < 0.002, `scales ${scale[0]} and ${scale[1]}`);
    assert.ok(scale[2], 'the LCD fits the width');
    assert.deepEqual(page.problems, []);
    await context.close();
  }
});

// The page seeds as the native game does (N, then N + 1, ...), and what it
// then plays with that seed, idle polls and all, is what the native game
// plays back from the page's own recording.
test('?seed= seeds the bout as --seed does, and the native game plays the same fight', async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'gronak-seed-'));
  const shown = {};
  for (const seed of [1, 2]) {
    const page = await openPage(browser, `${site.url}?seed=${seed}&speed=50`);
    await toMenu(page);
    await toFight(page);
    for (const key of [...Array(12).fill('ArrowRight'), ...Array(12).fill('c')]) {
      await page.keyboard.press(key);
      await page.waitForTimeout(60);
    }
    await page.keyboard.press('Escape');
    shown[seed] = await waitRows(page, (r) => r[2].includes('Retour au jeu'), 'the menu, the game kept');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const file = path.join(dir, `seed${seed}.rec`);
    await download.saveAs(file);
    const seeds = readFileSync(file, 'utf8').split('\n').filter((l) => l.startsWith('seed '));
    assert.deepEqual(seeds, [`seed ${seed}`]);
    // Natively, the same recording reaches the same screen with the fight
    // kept: the player has stepped towards the opponent.
    assert.deepEqual(nativeLastScreen(file), shown[seed]);
    const state = execFileSync(nativeBinary, ['--replay', file, '--headless'], { encoding: 'utf8' })
      .trim().split('\n').find((l) => l.startsWith('mon_perso '));
    assert.ok(Number(/ posx (\d+) /.exec(state)[1]) > 2, state);
    assert.deepEqual(page.problems, []);
    await page.context().close();
  }
});

// Two players in the page: "2 players" and ?versus=1 start a versus match;
// a keypad for each player, one each side of the LCD, pressed at the same
// time (two fingers) moves both fighters; the computer's keyboard is read
// by the one keyboard's table; the recording is a versus match's, and plays
// back natively to the page's screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { servedSite, openPage, waitRows, toMenu, downloadRecording, nativeLastScreen, checkAxe } from './support.mjs';

let site, browser;
servedSite((s) => ({ site, browser } = s));

// The columns of player 1's head (O) and player 2's (0) on row 4.
const columns = (r) => [r[3].indexOf('O') + 1, r[3].indexOf('0') + 1];
const inBout = (r) => r[0] === '***** Manche 1 ***** ' && r[3].includes('O') && r[3].includes('0');

async function intoTheBout(page) {
  await toMenu(page);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0] === '      Manche : 1     ' && r[3] === '    Score : 0 - 0    ', 'the bout screen');
  await page.keyboard.press('Enter');
  return waitRows(page, inBout, 'the bout');
}

// The middle of a key of one player's keypad.
async function centre(page, player, key) {
  const box = await page.locator(`#hand-${player} [data-key="${key}"]`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

test('"2 players" starts a versus match with a keypad for each player, and "New game" one against the computer', async () => {
  const page = await openPage(browser, site.url);
  await toMenu(page);
  assert.equal(await page.locator('#keypad').isVisible(), true);
  await page.click('#two-players');
  const fight = await intoTheBout(page);
  assert.deepEqual(columns(fight), [2, 20]);
  for (const hand of ['#hand-1', '#hand-2']) assert.equal(await page.locator(hand).isVisible(), true, hand);
  assert.equal(await page.locator('#keypad').isVisible(), false);
  // Player 1's keypad on the left of the LCD, player 2's on its right.
  const [one, lcd, two] = await Promise.all(['#hand-1', '#lcd', '#hand-2'].map((s) => page.locator(s).boundingBox()));
  assert.ok(one.x + one.width <= lcd.x && lcd.x + lcd.width <= two.x, JSON.stringify({ one, lcd, two }));
  await checkAxe(page, 'a versus bout');

  await page.click('#new-game');
  await page.click('#ask-go');
  await toMenu(page);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0] === '      Level : 1      ', 'the level screen of a game against the computer');
  assert.equal(await page.locator('#keypad').isVisible(), true);
  assert.equal(await page.locator('#hand-2').isVisible(), false);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('two fingers on the two keypads at once move both fighters, each held key repeating on its own', async () => {
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await openPage(browser, `${site.url}?versus=1&seed=4`, { context });
  await intoTheBout(page);
  const cdp = await context.newCDPSession(page);
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  const right = await centre(page, 1, 'RIGHT'), left = await centre(page, 2, 'LEFT');

  // Both pressed in the same instant, and let go before they repeat.
  await touch('touchStart', [{ ...right, id: 1 }, { ...left, id: 2 }]);
  await page.waitForTimeout(150);
  await touch('touchEnd', []);
  assert.deepEqual(columns(await waitRows(page, (r) => columns(r)[0] === 3 && columns(r)[1] === 19, 'a step each')), [3, 19]);

  // Both held: each repeats, neither stops the other.
  await touch('touchStart', [{ ...right, id: 3 }, { ...left, id: 4 }]);
  await page.waitForTimeout(900);
  await touch('touchEnd', []);
  await page.waitForTimeout(300);
  const [one, two] = columns(await waitRows(page, inBout, 'the bout'));
  assert.ok(one >= 5, `player 1 held right: at column ${one}`);
  assert.ok(two <= 17, `player 2 held left: at column ${two}`);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('the keyboard plays both hands, the recording is a versus match and plays back natively to the same screen', async () => {
  const page = await openPage(browser, `${site.url}?versus=1&seed=9`);
  await intoTheBout(page);
  await page.keyboard.press('f');
  await page.keyboard.press('j');
  await page.keyboard.press('j');
  await waitRows(page, (r) => columns(r)[0] === 3 && columns(r)[1] === 18, 'f, j, j');
  await page.keyboard.press('ArrowLeft');  // player 2's too
  const last = await waitRows(page, (r) => columns(r)[1] === 17, 'the left arrow');

  const recording = await downloadRecording(page);
  assert.match(recording, /^gronak-replay 2\nversus\n/);
  assert.match(recording, /\nkey2 0\nkey2 75\n/);
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'gronak-versus-')), 'versus.rec');
  writeFileSync(file, recording);
  assert.deepEqual(nativeLastScreen(file), last);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('both keypads fit on phones held either way and on a desktop, the text shown or not, every key 40 px or more, in both languages', async () => {
  const sizes = [[320, 568], [360, 640], [390, 844], [640, 360], [844, 390], [1024, 768]];
  for (const [width, height] of sizes) {
    // The LCD's scale in French, which English must keep: a label's
    // translation, wider or narrower, never costs the LCD its scale.
    const scales = {};
    for (const locale of ['fr-FR', 'en-US']) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 2, hasTouch: width < 900, locale });
      const page = await openPage(browser, `${site.url}?versus=1`, { context });
      await page.locator('#hand-2').waitFor();
      for (const text of [false, true]) {
        if (text) await page.click('#show-text');
        const fit = await page.evaluate(() => {
          const box = (el) => el.getBoundingClientRect();
          const calculator = box(document.querySelector('.calculator'));
          const hands = [...document.querySelectorAll('.hand')].map(box);
          const keys = [...document.querySelectorAll('.hand [data-key]')].map(box);
          return {
            sideways: document.documentElement.scrollWidth > innerWidth,
            outside: hands.some((h) => h.left < calculator.left || h.right > calculator.right),
            smallest: Math.min(...keys.map((k) => Math.min(k.width, k.height))),
            scale: document.getElementById('lcd').getBoundingClientRect().width * devicePixelRatio / 128,
          };
        });
        const what = `${width}x${height} in ${locale}${text ? ', the text shown' : ''}`;
        assert.equal(fit.sideways, false, `${what}: the page scrolls sideways`);
        assert.equal(fit.outside, false, `${what}: a keypad sticks out of the calculator`);
        assert.ok(fit.smallest >= 40, `${what}: a key of ${fit.smallest} px`);
        scales[text] ??= fit.scale;
        assert.equal(fit.scale, scales[text], `${what}: the LCD at ${fit.scale}, at ${scales[text]} in French`);
      }
      assert.deepEqual(page.problems, []);
      await context.close();
    }
  }
});

test('a phone held sideways too short for both keypads keeps the LCD at the calculator\'s own 128 CSS pixels', async () => {
  // The page scrolls up and down a little whatever the LCD's scale: a
  // smaller LCD would make it no shorter, only harder to read.
  for (const ratio of [2, 3]) {
    const context = await browser.newContext({ viewport: { width: 568, height: 320 }, deviceScaleFactor: ratio, hasTouch: true, isMobile: true });
    const page = await openPage(browser, `${site.url}?versus=1`, { context });
    await page.locator('#hand-2').waitFor();
    const seen = await page.evaluate(() => ({
      lcd: document.getElementById('lcd').getBoundingClientRect().width,
      sideways: document.documentElement.scrollWidth > innerWidth,
    }));
    assert.equal(seen.lcd, 128, `at ${ratio} device pixels a CSS pixel`);
    assert.equal(seen.sideways, false, `at ${ratio} device pixels a CSS pixel: the page scrolls sideways`);
    assert.deepEqual(page.problems, []);
    await context.close();
  }
});

test('a bad ?versus= is named, and the game is one against the computer', async () => {
  const page = await openPage(browser, `${site.url}?versus=yes`);
  await page.waitForFunction(() => document.getElementById('message').textContent !== '');
  assert.equal(await page.locator('#message').textContent(),
    "valeur refusée pour versus : 'yes' (1 pour deux joueurs, 0 pour un seul) ; partie contre l'ordinateur");
  await toMenu(page);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0] === '      Level : 1      ', 'the level screen');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// The kept game in the page's storage when the storage says no: a full
// localStorage, the limit of a recording, and a kept game that does not play
// set aside (or, where it cannot be, left as it is and said so), never lost
// and never turned into a game that was not played.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { servedSite, openPage, rows, waitRows, intoABout, fighterColumn, waitMessage, downloadRecording, boutBegins,
  toMenu, pictureLine } from './support.mjs';

let site, browser;
servedSite((s) => ({ site, browser } = s));

const kept = (page) => page.evaluate(() => localStorage.getItem('gronak.game'));
const keptLength = (page) => page.evaluate(() => localStorage.getItem('gronak.game')?.length ?? -1);
// Whether `part` is the first whole lines of `whole`.
const linesPrefix = (part, whole) => part.endsWith('\n') && whole.startsWith(part);
// What IndexedDB holds of the games set aside: [number, length of its text].
const setAside = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const opening = indexedDB.open('gronak', 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore('set-aside', { autoIncrement: true });
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const db = opening.result;
    const found = [];
    const reading = db.transaction('set-aside').objectStore('set-aside').openCursor();
    reading.onsuccess = () => {
      const at = reading.result;
      if (!at) { db.close(); resolve(found); return; }
      found.push([at.key, at.value.text.length, at.value.text.slice(0, 16)]);
      at.continue();
    };
  };
}));

// A localStorage with `window.room` characters left, as a full one refuses:
// a longer write throws, a shorter one after it is taken.
function fullStorage() {
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    if (window.room !== undefined) {
      const grows = String(value).length - (this.getItem(key)?.length ?? 0);
      if (grows > window.room) throw new DOMException('the quota is used up', 'QuotaExceededError');
      window.room -= grows;
    }
    return setItem.call(this, key, value);
  };
}

test('a full localStorage: the kept game stops at the last line it took, the player is told at once, and a reload plays that', async () => {
  const context = await browser.newContext();
  await context.addInitScript(fullStorage);
  const page = await openPage(browser, `${site.url}?speed=1000`, { context });
  const fight = await intoABout(page);
  await page.waitForTimeout(1000);  // idle polls, whose line comes before the key's
  // Room for "key 0" (6 characters) but not for the idle line before it. What
  // was kept until then is read in the same turn: the page may have written
  // an idle run already (it writes the polls so far whenever it is hidden).
  const before = await page.evaluate(() => { window.room = 6; return localStorage.getItem('gronak.game'); });
  assert.ok(linesPrefix(boutBegins, before), `the bout's beginning is not kept:\n${before}`);
  await page.keyboard.press('ArrowRight');
  await waitMessage(page, 'Partie non gardee : plus de place');
  await page.keyboard.press('ArrowRight');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(fight) + 2, 'two steps, played on');
  const played = await downloadRecording(page);
  const left = await kept(page);
  assert.ok(linesPrefix(left, played), `the kept game is not the first lines of the game:\n${left}`);
  assert.equal(left, before);
  await page.evaluate(() => { window.room = undefined; });
  await page.reload();
  const back = await waitRows(page, (r) => r[0].startsWith('***** Level 1') && r[3].includes('O'), 'the bout again');
  assert.equal(fighterColumn(back), fighterColumn(fight));
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a kept game at the limit of a recording keeps no more, says so, and still continues', async () => {
  const page = await openPage(browser, `${site.url}?speed=1000`);
  // 1 MiB less 30 bytes of menu keys the game ignores, then into a bout.
  const head = 'gronak-replay 1\nkey 120\n', tail = 'key 28\nkey 13\nseed 11\n';
  const near = head + 'key 255\n'.repeat(Math.floor((1048576 - 30 - head.length - tail.length) / 8)) + tail;
  await page.evaluate((text) => localStorage.setItem('gronak.game', text), near);
  await page.reload();
  const fight = await waitRows(page, (r) => r[0].startsWith('***** Level 1') && r[3].includes('O'), 'the bout', 20000);
  for (let i = 1; i <= 3; ++i) {
    await page.waitForTimeout(400);
    await page.keyboard.press('ArrowRight');
    await waitRows(page, (r) => fighterColumn(r) === fighterColumn(fight) + i, `step ${i}`);
  }
  await waitMessage(page, 'Partie trop longue pour en garder plus');
  const left = await kept(page);
  assert.ok(left.length <= 1048576 && left.length > near.length, `${left.length} bytes kept`);
  assert.ok(linesPrefix(left, await downloadRecording(page)));
  await page.reload();
  const back = await waitRows(page, (r) => r[0].startsWith('***** Level 1') && r[3].includes('O'), 'the bout again', 20000);
  assert.ok(fighterColumn(back) > fighterColumn(fight), 'continued past the start of the bout');
  assert.doesNotMatch(await page.locator('#message').textContent(), /larger than|ne se rejoue pas/);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('kept games that do not play are set aside, a 5 MB one included, each under a number of its own, and a new game is kept', async () => {
  const page = await openPage(browser, `${site.url}?speed=20`);
  const huge = 'x'.repeat(5000000);
  await page.evaluate((text) => localStorage.setItem('gronak.game', text), huge);
  await page.reload();
  await waitMessage(page, 'the kept game: larger than 1 MiB, the limit of a recording ; mise de cote dans la réserve de la page (n° 1), nouvelle partie');
  await waitRows(page, (r) => r[0] === pictureLine, 'a new game');
  assert.equal(await keptLength(page), -1);
  assert.deepEqual(await setAside(page), [[1, 5000000, 'x'.repeat(16)]]);

  // A second one, cut short: beside the first, which stays whole.
  await page.evaluate(() => localStorage.setItem('gronak.game', 'gronak-replay 1\nkey 300\n'));
  await page.reload();
  await waitMessage(page, /^the kept game:2: .* ; mise de cote dans la réserve de la page \(n° 2\), nouvelle partie$/);
  assert.deepEqual(await setAside(page), [[1, 5000000, 'x'.repeat(16)], [2, 24, 'gronak-replay 1\n']]);
  // The new game is kept from its first bout.
  await toMenu(page);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen');
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the bout');
  await page.waitForFunction(() => localStorage.getItem('gronak.game')?.includes('seed '));
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a kept game that does not play and cannot be set aside is said so with the reason, left as it is, and never written over', async () => {
  const context = await browser.newContext();
  // A browser that keeps the page from IndexedDB.
  await context.addInitScript(() => {
    IDBFactory.prototype.open = () => { throw new DOMException('not here', 'SecurityError'); };
  });
  const page = await openPage(browser, `${site.url}?speed=20`, { context });
  const bad = 'gronak-replay 1\nkey 28\nkey 300\n';
  await page.evaluate((text) => localStorage.setItem('gronak.game', text), bad);
  await page.reload();
  await waitMessage(page, "the kept game:3: '300' is out of range: a key code is a whole number from 0 to 255 ; impossible de la mettre de cote (le navigateur n'a pas laissé la page en garder une copie) : nouvelle partie, sans la remplacer");
  await toMenu(page);
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen');
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the bout, not kept');
  await page.keyboard.press('ArrowRight');
  await page.waitForTimeout(300);
  assert.equal(await kept(page), bad);
  // Nor dropped by a new game.
  await page.click('#new-game');
  await page.click('#ask-go');
  await waitRows(page, (r) => r[0] === pictureLine, 'the new game');
  assert.equal(await kept(page), bad);
  assert.deepEqual(page.problems, []);
  await context.close();
});

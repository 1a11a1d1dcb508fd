// The page keeps the game: a reload, or a page closed and opened again,
// comes back to the same screen; rewind, quick save and load by button and
// by key; a playback's timeline seeks; and what is downloaded afterwards
// plays natively to the page's last screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { servedSite, openPage, rows, waitRows, pictureLine, nativeLastScreen, downloadRecording, checkAxe,
  fighterColumn, waitMessage, waitPaused, intoABout } from './support.mjs';

let site, browser, dir;
servedSite((s) => ({ site, browser, dir } = s), { scratch: 'session' });

const canvas = (page) => page.evaluate(() => document.getElementById('lcd').toDataURL());
// The page's recording so far, played natively: its last screen.
async function nativeScreenOf(page, name) {
  const file = path.join(dir, name);
  writeFileSync(file, await downloadRecording(page));
  return nativeLastScreen(file);
}

// Into the first bout (at ?speed=1000, where it stands still), two steps taken.
async function twoStepsIn(page) {
  const fight = await intoABout(page);
  for (let i = 1; i <= 2; ++i) {
    await page.keyboard.press('ArrowRight');
    await waitRows(page, (r) => fighterColumn(r) === fighterColumn(fight) + i, `step ${i}`);
  }
  return rows(page);
}

test('a reload mid-bout, or the page closed and opened again, shows the same screen and canvas', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await openPage(browser, `${site.url}?speed=1000`, { context });
  const left = await twoStepsIn(page);
  const pixels = await canvas(page);
  await page.reload();
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the bout again', 5000);
  assert.deepEqual(await rows(page), left);
  assert.equal(await canvas(page), pixels);
  assert.deepEqual(page.problems, []);

  await page.close();
  const again = await openPage(browser, `${site.url}?speed=1000`, { context });
  await waitRows(again, (r) => r[0].startsWith('***** Level 1'), 'the bout in a new page', 5000);
  assert.deepEqual(await rows(again), left);
  assert.equal(await canvas(again), pixels);
  // "New game" drops it: the intro, and a reload then starts afresh too.
  await again.click('#new-game');
  await again.click('#ask-go');
  await waitRows(again, (r) => r[0] === pictureLine, 'the intro after New game');
  await again.reload();
  await waitRows(again, (r) => r[0] === pictureLine, 'the intro after a reload');
  assert.deepEqual(again.problems, []);
  await context.close();
});

test('rewind, quick save and load, by button and by key, leave a recording that plays natively to the screen', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await openPage(browser, `${site.url}?speed=1000`, { context });
  const start = await twoStepsIn(page);

  // F2 and F4 never reach the browser (nor F3, its "find").
  await page.keyboard.press('F2');
  await waitMessage(page, 'Sauvegarde faite');
  await page.keyboard.press('ArrowLeft');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(start) - 1, 'a step back');
  await page.keyboard.press('F4');
  await waitMessage(page, 'Sauvegarde reprise');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(start), 'the saved place');
  assert.deepEqual(await nativeScreenOf(page, 'loaded.rec'), await rows(page));

  // Rewind by its button, then by F3: each takes one key press back.
  await page.keyboard.press('ArrowLeft');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(start) - 1, 'a step back');
  await page.click('[data-key="REWIND"]');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(start), 'rewound by the button');
  await page.keyboard.press('F3');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(start) - 1, 'rewound by F3');
  assert.deepEqual(await nativeScreenOf(page, 'rewound.rec'), await rows(page));

  // The buttons for the save and the load, as F2 and F4.
  await page.click('[data-key="SAVE"]');
  await waitMessage(page, 'Sauvegarde faite');
  await page.keyboard.press('ArrowRight');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(start), 'a step');
  await page.click('[data-key="LOAD"]');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(start) - 1, 'loaded by the button');
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a playback shows its timeline and controls; dragged, the timeline seeks; taken over, the game goes on', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await openPage(browser, `${site.url}?speed=1000`, { context });
  await twoStepsIn(page);
  await page.keyboard.press('Escape');
  const menu = await waitRows(page, (r) => r[2].includes('Retour au jeu'), 'the menu, the game kept');
  const file = path.join(dir, 'played.rec');
  writeFileSync(file, await downloadRecording(page));

  await page.setInputFiles('#play-file', file);
  await waitMessage(page, 'Lecture : played.rec \u2014 q pour arrêter');
  assert.ok(await page.locator('#timeline').isVisible() && await page.locator('#playback').isVisible());
  assert.ok(await page.locator('.tools').isHidden(), 'the controls take the tools\' place');
  await page.click('[data-key="PAUSE"]');
  await waitPaused(page, true);
  await checkAxe(page, 'a playback\'s timeline and controls');
  const keys = Number(await page.getAttribute('#timeline', 'max'));
  assert.ok(keys >= 6, `${keys} key presses`);
  // To the level screen's key (the intro's, Fight !, then it): the level screen.
  await page.waitForFunction(() => Number(document.getElementById('timeline').max) > 0);
  await page.locator('#timeline').fill('2');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen, sought');
  assert.equal(await page.locator('#position').textContent(), `2 / ${keys}`);
  // Back to the end: the menu as it was left.
  await page.locator('#timeline').fill(String(keys));
  await waitRows(page, (r) => r[2].includes('Retour au jeu'), 'the end, sought');
  assert.deepEqual(await rows(page), menu);
  // Taken over at the level screen: the player plays on from it.
  await page.locator('#timeline').fill('2');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen again');
  await page.click('[data-key="TAKEOVER"]');
  await waitMessage(page, 'A toi de jouer');
  assert.ok(await page.locator('#timeline').isHidden() && await page.locator('.tools').isVisible());
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the bout, live');
  await page.keyboard.press('Escape');
  const live = await waitRows(page, (r) => r[2].includes('Retour au jeu'), 'the menu');
  assert.deepEqual(await nativeScreenOf(page, 'branch.rec'), live);
  assert.deepEqual(page.problems, []);
  await context.close();
});

// When each click on a keypad key and each message came, on the page's clock.
const timeAnswers = (page) => page.evaluate(() => {
  window.said = [];
  window.pressed = [];
  const line = document.getElementById('message');
  new MutationObserver(() => window.said.push([performance.now(), line.textContent]))
    .observe(line, { childList: true, characterData: true, subtree: true });
  document.addEventListener('pointerdown', (e) => {
    const key = e.target.closest('[data-key]');
    if (key) window.pressed.push([performance.now(), key.dataset.key]);
  }, true);
});

test('Save, Rewind and Load act within 100 ms of the click, in the intro\'s long pictures too, and behind a flood of keys', async () => {
  const page = await openPage(browser, site.url);
  await waitRows(page, (r) => r[0] === pictureLine, 'the intro');
  await timeAnswers(page);
  // The intro shows its pictures for 4 s and reads no key until its end.
  for (const [key, answer] of [['SAVE', 'Sauvegarde faite'], ['REWIND', 'Rien a rembobiner'], ['LOAD', 'Sauvegarde reprise']]) {
    await page.click(`[data-key="${key}"]`);
    await waitMessage(page, answer);
    const [[pressedAt]] = await page.evaluate(() => window.pressed.splice(0));
    const [saidAt] = (await page.evaluate(() => window.said)).find(([, text]) => text === answer);
    assert.ok(saidAt - pressedAt < 100, `${key}: ${answer} ${Math.round(saidAt - pressedAt)} ms after the click`);
    assert.deepEqual(await rows(page), [pictureLine], `${key} in the intro`);
    await page.evaluate(() => { window.said = []; });
  }
  // 30 keys at once fill the 15 places the game's keys have; F2 after them
  // is still taken.
  await page.evaluate(() => {
    for (let i = 0; i < 30; ++i) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'v', bubbles: true }));
    document.getElementById('message').textContent = '';
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'F2', bubbles: true }));
  });
  await waitMessage(page, 'Sauvegarde faite', 1000);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('New game, 2 players and Play online ask first where a game is in progress, the game standing still meanwhile', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await openPage(browser, `${site.url}?speed=100`, { context });
  const asked = () => page.evaluate(() => {
    const panel = document.getElementById('ask-panel');
    return panel.hidden ? null
      : `${document.getElementById('ask-text').textContent} [${document.getElementById('ask-stay').textContent}] [${document.getElementById('ask-go').textContent}]`;
  });
  const question = (go) => `Une partie est en cours : la laisser ? [Continuer la partie] [${go}]`;
  // The recording so far, downloaded from under the question's panel.
  const recordingNow = async () => {
    const [download] = await Promise.all([page.waitForEvent('download'),
      page.evaluate(() => document.getElementById('download').click())]);
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    return Buffer.concat(chunks).toString('utf8');
  };
  await intoABout(page);
  for (const [button, label, stay] of [['#new-game', 'Nouvelle partie', 'click'], ['#two-players', '2 joueurs', 'Escape'],
    ['#net-play', 'Jouer en ligne', 'click']]) {
    await page.click(button);
    assert.equal(await asked(), question(label), button);
    await checkAxe(page, `the question of ${button}`);
    // No time passes for the game while it is asked (its idle polls stop),
    // and its keys wait for the answer.
    const before = await recordingNow();
    await page.keyboard.press('ArrowRight');
    await page.waitForTimeout(500);
    assert.equal(await recordingNow(), before, `${button}: the game went on while asked`);
    // Continue the game, by its button or Esc: all as it was, and it goes on.
    if (stay === 'click') await page.click('#ask-stay');
    else await page.keyboard.press('Escape');
    assert.equal(await asked(), null, button);
    const columnBefore = fighterColumn(await rows(page));
    await page.keyboard.press('ArrowRight');
    await waitRows(page, (r) => fighterColumn(r) === columnBefore + 1, `${button}: a step after the answer`);
    // The same game, its last run of idle polls longer now.
    assert.ok((await recordingNow()).startsWith(before.replace(/idle \d+\n$/, '')), button);
    assert.equal(await page.locator('#net-panel').isVisible(), false, button);
  }
  // Said and done: the game goes, a new one starts, and a reload starts afresh.
  await page.click('#new-game');
  await page.click('#ask-go');
  await waitRows(page, (r) => r[0] === pictureLine, 'the intro after New game');
  await page.reload();
  await waitRows(page, (r) => r[0] === pictureLine, 'the intro after a reload');
  // No game in progress (the intro, the menu): no question.
  await page.click('#two-players');
  assert.equal(await asked(), null, 'in the intro');
  assert.deepEqual(page.problems, []);
  await context.close();
});

// A playback in the page: its pause key and state shown for as long as they
// last; stopped, it gives the game in progress back as it was; ended
// mid-bout, it holds its last screen until the player's first key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { servedSite, openPage, rows, waitRows, intoABout, fighterColumn, waitMessage, waitPaused, replays,
  downloadRecording, boutBegins, checkAxe, countTimers, timers } from './support.mjs';

let site, browser, dir;
servedSite((s) => ({ site, browser, dir } = s), { scratch: 'playback' });

const controlsShown = (page) => page.evaluate(() =>
  !document.getElementById('playback').hidden || !document.getElementById('timeline-row').hidden);
// The pause key as the player sees it, and the playback's state beside the timeline.
const pauseKey = (page) => page.evaluate(() => {
  const key = document.getElementById('pause');
  return [key.getAttribute('aria-pressed'), key.querySelector('b').textContent,
    document.getElementById('playback-state').textContent];
});
// A recording up to its last key: the idle polls after it go on growing.
const throughLastKey = (text) => text.slice(0, text.indexOf('\n', text.lastIndexOf('\nkey ') + 1) + 1);

test('the pause key shows whether the playback is paused, by its symbol and aria-pressed, and its state stays while it lasts', async () => {
  const page = await openPage(browser, site.url);
  await page.setInputFiles('#play-file', path.join(replays, 'won_bout.rec'));
  await waitMessage(page, 'Lecture : won_bout.rec \u2014 q pour arrêter');
  assert.deepEqual(await pauseKey(page), ['false', '\u25ae\u25ae', 'Lecture 1x']);
  await page.keyboard.press(' ');
  await waitPaused(page, true);
  assert.deepEqual(await pauseKey(page), ['true', '\u25b6', 'Pause 1x']);
  await checkAxe(page, 'a paused playback');
  // A change of pace leaves it paused, and says so, for as long as it is.
  await page.keyboard.press('+');
  await page.waitForFunction(() => document.getElementById('playback-state').textContent === 'Pause 2x');
  await page.waitForTimeout(3500);
  assert.deepEqual(await pauseKey(page), ['true', '\u25b6', 'Pause 2x']);
  await page.click('#pause');
  await waitPaused(page, false);
  assert.deepEqual(await pauseKey(page), ['false', '\u25ae\u25ae', 'Lecture 2x']);
  await page.keyboard.press('q');
  await waitMessage(page, 'won_bout.rec : lecture arrêtée (q)');
  assert.equal(await controlsShown(page), false);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('q on a playback gives back the game in progress as it was, at once, and it goes on and stays kept', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await openPage(browser, `${site.url}?speed=1000`, { context });
  const fight = await intoABout(page);
  await page.keyboard.press('ArrowRight');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(fight) + 1, 'a step');
  const recording = throughLastKey(await downloadRecording(page));

  const left = await rows(page);
  await page.setInputFiles('#play-file', path.join(replays, 'won_bout.rec'));
  await waitMessage(page, 'Lecture : won_bout.rec \u2014 q pour arrêter');
  assert.ok(await controlsShown(page));
  await page.keyboard.press('q');
  await waitMessage(page, 'won_bout.rec : lecture arrêtée (q)');
  // The bout as it was left, the playback's bar gone with the playback.
  assert.deepEqual(await waitRows(page, (r) => r.join('\n') === left.join('\n'), 'the bout as it was', 2000), left);
  assert.equal(await controlsShown(page), false);
  assert.ok((await downloadRecording(page)).startsWith(recording), 'the game goes on from where it was');
  await page.keyboard.press('ArrowRight');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(fight) + 2, 'a step on');
  const after = await rows(page);
  await page.reload();
  assert.deepEqual(await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the bout after a reload', 5000), after);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a playback that ends mid-bout holds its last screen until the player\'s first key, which the game then takes', async () => {
  const file = path.join(dir, 'mid_bout.rec');
  writeFileSync(file, `${boutBegins}idle 3\n`);
  // A bout that runs sets a timer for every tick's pause, about 160 a second
  // at this speed; one that waits for a key sets none.
  const context = await browser.newContext();
  await countTimers(context);
  const page = await openPage(browser, `${site.url}?speed=20`, { context });
  await page.setInputFiles('#play-file', file);
  await waitMessage(page, 'mid_bout.rec rejoué jusqu\'au bout : à toi de jouer');
  await page.waitForFunction(() => document.getElementById('playback-state').textContent === 'Fin : une touche pour jouer, q pour sortir');
  const last = await rows(page);
  assert.ok(last[0].startsWith('***** Level 1'), last.join('\n'));
  const set = await timers(page);
  await page.waitForTimeout(1000);
  assert.deepEqual(await rows(page), last, 'the last screen stays');
  assert.equal(await timers(page), set, 'the bout waits');
  await page.keyboard.press('ArrowRight');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(last) + 1, 'the first key, a step');
  await page.waitForTimeout(300);
  assert.ok((await timers(page)) > set + 10, 'the bout goes on');
  assert.equal(await controlsShown(page), false);
  // What the player played is the playback, then that step.
  assert.ok((await downloadRecording(page)).startsWith(`${boutBegins}idle 3\nkey 0\nkey 77\n`));
  assert.deepEqual(page.problems, []);
  await context.close();
});

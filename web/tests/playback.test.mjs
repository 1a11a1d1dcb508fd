// A playback in the page around the player's own game: stopped, it gives
// the game in progress back as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { servedSite, openPage, rows, waitRows, intoABout, fighterColumn, waitMessage, replays, downloadRecording } from './support.mjs';

let site, browser;
servedSite((s) => ({ site, browser } = s));

const controlsShown = (page) => page.evaluate(() =>
  !document.getElementById('playback').hidden || !document.getElementById('timeline-row').hidden);
// A recording up to its last key: the idle polls after it go on growing.
const throughLastKey = (text) => text.slice(0, text.indexOf('\n', text.lastIndexOf('\nkey ') + 1) + 1);

test('q on a playback gives back the game in progress as it was, at once, and it goes on and stays kept', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await openPage(browser, `${site.url}?speed=1000`, { context });
  const fight = await intoABout(page);
  await page.keyboard.press('ArrowRight');
  await waitRows(page, (r) => fighterColumn(r) === fighterColumn(fight) + 1, 'a step');
  const recording = throughLastKey(await downloadRecording(page));

  const left = await rows(page);
  await page.setInputFiles('#play-file', path.join(replays, 'won_bout.rec'));
  await waitMessage(page, 'Playing back won_bout.rec \u2014 q stops');
  assert.ok(await controlsShown(page));
  await page.keyboard.press('q');
  await waitMessage(page, 'won_bout.rec: playback stopped (q)');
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

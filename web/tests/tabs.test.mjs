// Two tabs on one kept game: one keeps it; another says so at once, plays on
// without keeping, and offers to take it over, after which the first says so
// in turn. The kept game is always one tab's game, whole, never the two mixed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { servedSite, openPage, rows, waitRows, intoABout, fighterColumn, downloadRecording, checkAxe, recordScreens,
  nativeLastScreen } from './support.mjs';

let site, browser, dir;
servedSite((s) => ({ site, browser, dir } = s), { scratch: 'tabs' });

const kept = (page) => page.evaluate(() => localStorage.getItem('gronak.game'));
const offer = (page) => page.evaluate(() => {
  const panel = document.getElementById('tab-panel');
  return panel.hidden ? null : `${document.getElementById('tab-text').textContent} [${document.getElementById('take-over').textContent}]`;
});
const elsewhere = 'Cette partie est gardée dans un autre onglet : ce que tu joues ici n\'est pas gardé. [La prendre ici]';
const lost = 'Un autre onglet a repris cette partie : ce que tu joues ici n\'est pas gardé. [La reprendre]';
async function step(page, direction, to) {
  await page.keyboard.press(direction > 0 ? 'ArrowRight' : 'ArrowLeft');
  return waitRows(page, (r) => fighterColumn(r) === to, `the fighter at column ${to}`);
}
async function waitOffer(page, text, what) {
  await page.waitForFunction((t) => {
    const panel = document.getElementById('tab-panel');
    return (panel.hidden ? null : `${document.getElementById('tab-text').textContent} [${document.getElementById('take-over').textContent}]`) === t;
  }, text, { timeout: 2000 }).catch(async () => assert.fail(`${what}: the offer reads ${await offer(page)}`));
}

test('a second tab says at once that another keeps the game, keeps nothing, and takes the game over as the first left it', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const first = await openPage(browser, `${site.url}?speed=1000`, { context });
  const start = fighterColumn(await intoABout(first));
  assert.equal(await offer(first), null);
  await step(first, 1, start + 1);

  const second = await openPage(browser, `${site.url}?speed=1000`, { context });
  await waitOffer(second, elsewhere, 'the second tab');
  await waitRows(second, (r) => fighterColumn(r) === start + 1, 'the game as the first tab kept it');
  await checkAxe(second, 'the offer to take the game over');
  // Each plays on; only the first one's game is kept.
  await step(first, 1, start + 2);
  await step(second, -1, start);
  await step(first, 1, start + 3);
  // The second tab's step back (key 75) is nowhere in what is kept.
  const firsts = await downloadRecording(first);
  const before = await kept(second);
  assert.ok(firsts.startsWith(before) && before.includes('key 77\n') && !before.includes('key 75'), before);

  // Taken over: the second tab plays on from where the first one let go
  // (the screen the native game reaches on the recording handed over), the
  // first one says so at once and keeps nothing more.
  await recordScreens(second);
  await second.click('#take-over');
  await waitOffer(first, lost, 'the first tab');
  await waitOffer(second, null, 'the second tab, keeping');
  const handed = path.join(dir, 'handed.rec');
  writeFileSync(handed, await kept(second));
  const there = nativeLastScreen(handed).join('\n');
  await second.waitForFunction((t) => window.screens.includes(t), there)
    .catch(async () => assert.fail(`the second tab never showed\n${there}\nbut\n${(await rows(second)).join('\n')}`));
  await step(second, 1, start + 4);
  await step(first, -1, start + 2);
  // The first tab's game, then the second one's; neither's step back.
  const seconds = await downloadRecording(second);
  const now = await kept(second);
  assert.ok(seconds.startsWith(now) && now.startsWith(firsts.slice(0, firsts.lastIndexOf('key '))) && !now.includes('key 75'),
    now);

  // A reload of the second comes back to its game; the first can take it back.
  await second.reload();
  await waitRows(second, (r) => fighterColumn(r) === start + 4, 'the second tab\'s game after a reload');
  assert.equal(await offer(second), null);
  await first.click('#take-over');
  await waitOffer(second, lost, 'the second tab');
  // The offer follows the page's language.
  await second.click('#languages button[lang=en]');
  await waitOffer(second, 'Another tab has taken this game over: what you play here is not kept. [Take it back]',
    'the second tab, in English');
  await waitRows(first, (r) => fighterColumn(r) === start + 4, 'the game taken back');
  assert.deepEqual(first.problems, []);
  assert.deepEqual(second.problems, []);
  await context.close();
});

test('a second tab still says what is wrong with its address, beside the notice that another tab keeps the game', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const first = await openPage(browser, `${site.url}?speed=20`, { context });
  await intoABout(first);
  const notKept = 'Un autre GRONAK garde la partie : non gardee';
  const cases = [
    ['?seed=abc', "valeur refusée pour seed : 'abc' (un nombre entier de 0 à 4294967295) ; graine tirée de l'horloge"],
    ['?versus=2', "valeur refusée pour versus : '2' (1 pour deux joueurs, 0 pour un seul) ; partie contre l'ordinateur"],
    ['?lang=xx&speed=fast', "valeur refusée pour lang : 'xx' (fr, en) ; français ; "
      + "valeur refusée pour speed : 'fast' (un nombre entier de 0 à 1000) ; vitesse 100"],
  ];
  for (const [query, wrong] of cases) {
    const second = await openPage(browser, `${site.url}${query}`, { context });
    await waitOffer(second, elsewhere, `the second tab, ${query}`);
    const expected = `${wrong} ; ${notKept}`;
    await second.waitForFunction((t) => document.getElementById('message').textContent === t, expected, { timeout: 5000 })
      .catch(async () => assert.fail(`${query}: the message line reads ${await second.locator('#message').textContent()}`));
    // The player's first key: the next notice is the game's alone.
    await second.keyboard.press('Enter');
    await second.keyboard.press('F2');
    await second.waitForFunction(() => !document.getElementById('message').textContent.includes('valeur refusée'), null,
      { timeout: 5000 }).catch(async () => assert.fail(`${query}, after a key and F2: ${await second.locator('#message').textContent()}`));
    assert.deepEqual(second.problems, []);
    await second.close();
  }
  await context.close();
});

// The page in the player's language: the browser's (navigator.languages),
// the FR / EN switch, which the page remembers and which shows the game's
// screen again in the new language where it stands, and ?lang=; the switch
// fits a phone's width.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { servedSite, openPage, waitRows, checkAxe, downloadRecording, toMenu, pictureLines as logo } from './support.mjs';

let site, browser;
servedSite((s) => ({ site, browser } = s));

const menuRow = { fr: '* \u2588 Fight !         X', en: '* \u2588 Fight!          X' };
const labels = (page) => page.evaluate(() => ({
  lang: document.documentElement.lang,
  newGame: document.getElementById('new-game').textContent,
  download: document.getElementById('download').textContent,
  arrows: document.querySelector('.pad').getAttribute('aria-label'),
  showText: document.getElementById('show-text').textContent,
  pressed: [...document.querySelectorAll('#languages button')].map((b) => `${b.textContent}:${b.getAttribute('aria-pressed')}`),
}));
const french = { lang: 'fr', newGame: 'Nouvelle partie', download: 'Télécharger la partie', arrows: 'flèches',
  showText: 'Afficher le texte', pressed: ['FR:true', 'EN:false'] };
const english = { lang: 'en', newGame: 'New game', download: 'Download recording', arrows: 'arrows',
  showText: 'Show text', pressed: ['FR:false', 'EN:true'] };

// A page in a browser that asks for `locale` (or for several, parted by
// commas, as navigator.languages lists them), at a fifth of the pauses.
async function pageIn(locale, query = '', viewport = { width: 1024, height: 768 }) {
  const tags = locale.split(',');
  const context = await browser.newContext({ locale: tags[0], viewport });
  if (tags.length > 1) {
    await context.addInitScript((list) => Object.defineProperty(navigator, 'languages', { get: () => list }), tags);
  }
  return openPage(browser, `${site.url}?speed=20${query}`, { context });
}

test('the page and the game speak the browser\'s first language that the game speaks, French where none', async () => {
  const cases = [
    ['fr-FR', french, 'fr'], ['en-US', english, 'en'], ['en-GB', english, 'en'],
    // As gettext reads LANGUAGE: the first that has a catalogue.
    ['de-DE,en-US', english, 'en'], ['de-DE', french, 'fr'], ['pt-BR,fr-CA,en', french, 'fr'],
  ];
  for (const [locale, expected, game] of cases) {
    const page = await pageIn(locale);
    assert.deepEqual(await labels(page), expected, locale);
    assert.equal((await toMenu(page, game))[2], menuRow[game], locale);
    assert.deepEqual(page.problems, [], locale);
    await page.context().close();
  }
});

test('the switch turns the page and the screen shown to the other language at once, and is remembered', async () => {
  const page = await pageIn('en-US');
  await toMenu(page, 'en');
  await page.keyboard.press('ArrowDown');
  await waitRows(page, (r) => r[3] === '* \u2588 Help            |', 'the marker on Help');
  await checkAxe(page, 'the English page');

  await page.click('#languages button[lang=fr]');
  // The same screen, marker where it was, in French: the game restored where it stood.
  await waitRows(page, (r) => r[3] === '* \u2588 Aide            |' && r[2] === '*   Fight !         X', 'the menu in French');
  assert.deepEqual(await labels(page), french);
  await checkAxe(page, 'the French page');
  // The game goes on from there, in French.
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[1] === '******* Aide ********', 'the help in French');

  await page.click('#languages button[lang=en]');
  await waitRows(page, (r) => r[1] === '******* Help ********', 'the help in English');
  assert.deepEqual(await labels(page), english);
  await page.click('#languages button[lang=fr]');

  // Reloaded (no bout begun: a new game), the page keeps the choice over
  // the browser's English.
  await page.reload();
  await waitRows(page, (r) => r[0] === logo.fr, 'the intro, in French', 15000);
  assert.deepEqual(await labels(page), french);
  await page.click('#languages button[lang=en]');
  // Shown, the text's key keeps its state in the new language.
  await page.click('#show-text');
  await page.click('#languages button[lang=fr]');
  assert.equal(await page.locator('#show-text').textContent(), 'Masquer le texte');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('?lang= comes before the switch and the browser; a language the game lacks is named on the message line', async () => {
  const page = await pageIn('en-US', '&lang=fr');
  assert.deepEqual(await labels(page), french);
  await toMenu(page, 'fr');
  // The switch follows the address, so that a reload keeps what it shows.
  await page.click('#languages button[lang=en]');
  await waitRows(page, (r) => r[2] === menuRow.en, 'the menu in English');
  assert.match(page.url(), /[?&]lang=en(&|$)/);
  await page.context().close();

  const bad = await pageIn('en-US', '&lang=xx');
  assert.deepEqual(await labels(bad), english);
  assert.equal(await bad.locator('#message').textContent(), "bad value for lang: 'xx' (fr, en); English");
  await bad.context().close();
  const badFrench = await pageIn('fr-FR', '&lang=de');
  assert.equal(await badFrench.locator('#message').textContent(), "valeur refusée pour lang : 'de' (fr, en) ; français");
  await badFrench.context().close();
});

test('during a playback the switch shows the same screen, paused where it was, in the other language', async () => {
  const page = await pageIn('fr-FR');
  await toMenu(page, 'fr');
  await page.keyboard.press('ArrowDown');
  await waitRows(page, (r) => r[3] === '* \u2588 Aide            |', 'the marker on Aide');
  const recording = await downloadRecording(page);
  await page.setInputFiles('#play-file', { name: 'menu.rec', mimeType: 'text/plain', buffer: Buffer.from(recording) });
  // Paused in its intro, then stepped to the menu, the marker not moved yet.
  await waitRows(page, (r) => r[0] === logo.fr, 'the playback\'s intro');
  await page.keyboard.press(' ');
  for (let step = 0; step < 3 && (await waitRows(page, () => true, 'a screen'))[2] !== menuRow.fr; ++step) {
    await page.keyboard.press('ArrowRight');
    await page.waitForTimeout(300);
  }
  await waitRows(page, (r) => r[2] === menuRow.fr, 'the playback paused on the menu');
  const position = await page.locator('#position').textContent();
  const state = () => page.locator('#playback-state').textContent();
  assert.equal(await state(), 'Pause 1x');
  await page.click('#languages button[lang=en]');
  await waitRows(page, (r) => r[2] === menuRow.en, 'the same screen in English');
  await page.waitForFunction(() => document.getElementById('playback-state').textContent === 'Paused 1x');
  await page.waitForTimeout(500);
  assert.equal((await waitRows(page, () => true, 'the screen'))[2], menuRow.en, 'still paused');
  assert.equal(await page.locator('#position').textContent(), position);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the switch fits beside New game at 320, 360 and 390 pixels wide, in both languages', async () => {
  for (const width of [320, 360, 390]) {
    for (const locale of ['fr-FR', 'en-US']) {
      const page = await pageIn(locale, '', { width, height: 640 });
      const fit = await page.evaluate(() => {
        const brand = document.querySelector('.brand');
        // What the header shows: on a phone the version number makes room for the buttons.
        const boxes = [...brand.children].filter((el) => el.getClientRects().length > 0).map((el) => el.getBoundingClientRect());
        const switchBox = document.getElementById('languages').getBoundingClientRect();
        return {
          overflows: brand.scrollWidth > brand.clientWidth,
          oneRow: boxes.every((b) => b.top === boxes[0].top || Math.abs(b.top + b.height / 2 - (boxes[0].top + boxes[0].height / 2)) < 4),
          newGameOneLine: document.getElementById('new-game').getBoundingClientRect().height <= 26,
          switchInside: switchBox.left >= 0 && switchBox.right <= innerWidth,
        };
      });
      assert.deepEqual(fit, { overflows: false, oneRow: true, newGameOneLine: true, switchInside: true }, `${locale} at ${width}`);
      await page.context().close();
    }
  }
});

test('the page is painted in the browser\'s language at its size: nothing moves once painted, on a phone and a desktop', async () => {
  for (const [locale, labelsThere] of [['en-US', english], ['fr-FR', french]]) {
    for (const [viewport, scale] of [[{ width: 412, height: 823 }, 1.75], [{ width: 1024, height: 768 }, 1]]) {
      const context = await browser.newContext({ locale, viewport, deviceScaleFactor: scale, isMobile: scale > 1 });
      // Every layout shift from the first paint on, and the language and
      // the New game button as the first paint showed them.
      await context.addInitScript(() => {
        window.shifts = [];
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) window.shifts.push(`${e.value.toFixed(4)} ${e.sources.map((x) => x.node?.nodeName).join(' ')}`);
        }).observe({ type: 'layout-shift', buffered: true });
      });
      const page = await openPage(browser, `${site.url}?speed=20`, { context });
      await waitRows(page, (r) => r[0] === logo[labelsThere.lang], `the intro in ${labelsThere.lang}`);
      await page.waitForTimeout(300);
      const what = `${locale} at ${viewport.width} x ${viewport.height}`;
      assert.deepEqual(await page.evaluate(() => window.shifts), [], `${what}: layout shifts`);
      assert.deepEqual(await labels(page), labelsThere, what);
      await context.close();
    }
  }
});

// Phones from 320 px wide, upright and on their side: no sideways scroll,
// the LCD at the largest whole scale that fits, every key and tool (Play
// online among them) and every button of the header (the language switch's
// too) the size of a thumb, the header on one row in the case, in a game, during a playback and
// in a versus match, in French and in English.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { servedSite, openPage, toMenu, replays, waitMessage } from './support.mjs';

let site, browser;
servedSite((s) => ({ site, browser } = s));

// Width and height in CSS pixels, device pixels per CSS pixel, and the LCD's
// scale in device pixels per LCD pixel: the largest whose 128 pixels, with
// the glass, the case and the page's margins around them (48 CSS pixels),
// fit the width, and at which the page still fits the height; on a phone
// too short for the page with the LCD at its own 128 CSS pixels (320 × 480),
// the width's alone. Last, the scale in a versus match, whose two keypads
// under the LCD take more of the height: a step smaller on a 320 × 568 phone,
// and on a phone on its side, where they stand beside it above the tools.
// On its side the keypad stands beside the LCD, the tools on one row under
// both.
const phones = [
  [320, 568, 1, 2, 1],
  [320, 568, 2, 4, 3],
  [320, 480, 2, 4, 4],
  [360, 640, 3, 7, 7],
  [390, 844, 3, 8, 8],
  [640, 360, 2, 3, 3],
  [844, 390, 3, 10, 9],
];
const playOnline = { fr: 'Jouer en ligne', en: 'Play online' };
const locales = { fr: 'fr-FR', en: 'en-US' };
const playing = { fr: 'Lecture : won_bout.rec \u2014 q pour arrêter', en: 'Playing back won_bout.rec \u2014 q stops' };

const layout = (page) => page.evaluate(() => {
  const box = (el) => { const b = el.getBoundingClientRect(); return { x: b.x, y: b.y, width: b.width, height: b.height }; };
  const shown = (el) => el.getClientRects().length > 0;
  return {
    innerWidth, innerHeight,
    scrollWidth: document.documentElement.scrollWidth,
    scrollHeight: document.documentElement.scrollHeight,
    scale: document.getElementById('lcd').getBoundingClientRect().width * devicePixelRatio / 128,
    calculator: box(document.querySelector('.calculator')),
    keys: [...document.querySelectorAll('[data-key]')].filter(shown)
      .map((el) => ({ name: `${el.closest('[id]').id} ${el.dataset.key}`, ...box(el) })),
    header: [...document.querySelectorAll('.brand > *')].filter(shown)
      .map((el) => ({ name: el.id || (el.hasAttribute('data-gif') ? 'gif' : el.textContent), ...box(el) })),
    headerButtons: [...document.querySelectorAll('.brand button')].filter(shown).map((el) => ({ name: el.textContent, ...box(el) })),
    tools: [...document.querySelectorAll('.tools > *')].filter(shown)
      .map((el) => ({ name: el.id || el.querySelector('[id]')?.id, text: el.textContent.trim(), ...box(el) })),
  };
});

function check(seen, [width, height, ratio, scale], what, lang) {
  const at = `${width} × ${height} at ${ratio}, ${what}`;
  // A phone's browser widens its viewport to take in a page that overflows.
  assert.equal(seen.innerWidth, width, `${at}: the viewport was widened`);
  assert.ok(seen.scrollWidth <= width, `${at}: ${seen.scrollWidth} px wide`);
  if (height > 480) assert.ok(seen.scrollHeight <= height, `${at}: ${seen.scrollHeight} px high`);
  assert.ok(Math.abs(seen.scale - scale) < 1e-3, `${at}: the LCD at ${seen.scale}, not ${scale}`);
  const { x, width: w } = seen.calculator;
  assert.ok(x >= 0 && x + w <= width, `${at}: the calculator sticks out: ${JSON.stringify(seen.calculator)}`);
  assert.ok(seen.keys.length >= 11, `${at}: ${seen.keys.length} keys shown`);
  for (const key of seen.keys) {
    assert.ok(key.width >= 40 && key.height >= 40, `${at}: ${key.name} is ${key.width} × ${key.height}`);
    assert.ok(key.x >= x + 4 && key.x + key.width <= x + w - 4, `${at}: ${key.name} sticks out of the case`);
  }
  // The tools, where a playback's controls do not stand in their place: all
  // five, Play online in the page's language, each a finger's height, in
  // the case and on the screen, none over another.
  if (seen.tools.length) {
    assert.deepEqual(seen.tools.map((b) => b.name), ['download', 'play-file', 'copy-link', 'show-text', 'net-play'], at);
    assert.equal(seen.tools[4].text, playOnline[lang], at);
    for (const b of seen.tools) {
      assert.ok(b.height >= 40, `${at}: ${b.text} is ${b.width} × ${b.height}`);
      assert.ok(b.x >= x + 4 && b.x + b.width <= x + w - 4, `${at}: ${b.text} sticks out of the case`);
      if (height > 480) assert.ok(b.y + b.height <= height, `${at}: ${b.text} is below the screen`);
    }
    for (const [i, a] of seen.tools.entries())
      for (const b of seen.tools.slice(i + 1))
        assert.ok(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y,
          `${at}: ${a.text} and ${b.text} overlap`);
  }
  // The name, New game, 2 players, Save GIF and the switch (and the version,
  // where a phone on its side has room for it): one row, in the case.
  assert.deepEqual(seen.header.map((b) => b.name).filter((n) => !/^v\d+\.\d+$/.test(n)),
    ['GRONAK', 'new-game', 'two-players', 'gif', 'languages'], at);
  const middle = (b) => b.y + b.height / 2;
  for (const b of seen.header) {
    assert.ok(b.x >= x + 4 && b.x + b.width <= x + w - 4, `${at}: ${b.name} sticks out of the case: ${JSON.stringify(b)}`);
    assert.ok(Math.abs(middle(b) - middle(seen.header[0])) < 4 && b.height <= 42, `${at}: ${b.name} is not on the name's row`);
  }
  for (let i = 1; i < seen.header.length; ++i)
    assert.ok(seen.header[i].x >= seen.header[i - 1].x + seen.header[i - 1].width, `${at}: ${seen.header[i].name} overlaps`);
  // A finger's target, as the keys are: 40 px each way at the least.
  for (const b of seen.headerButtons) assert.ok(b.width >= 40 && b.height >= 40, `${at}: ${b.name} is ${b.width} × ${b.height}`);
}

test('on phones 320, 360 and 390 px wide and on their side nothing scrolls sideways, the LCD takes the largest scale that fits, every key and tool is 40 px high or more', async () => {
  for (const phone of phones) {
    const [width, height, ratio, scale, versusScale] = phone;
    for (const lang of ['fr', 'en']) {
      const open = (query) => browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio, isMobile: true,
        hasTouch: true, locale: locales[lang] }).then((context) => openPage(browser, `${site.url}?speed=20${query}`, { context }));
      const page = await open('');
      await toMenu(page, lang);
      const menu = await layout(page);
      assert.equal(menu.tools.length, 5, `${width} × ${height}: the tools are not shown`);
      check(menu, phone, `the menu in ${lang}`, lang);
      // A playback's controls take the tools' place.
      await page.setInputFiles('#play-file', path.join(replays, 'won_bout.rec'));
      await waitMessage(page, playing[lang]);
      check(await layout(page), phone, `a playback in ${lang}`, lang);
      assert.deepEqual(page.problems, []);
      await page.context().close();

      // Two keypads instead of one.
      const versus = await open('&versus=1');
      await toMenu(versus, lang);
      check(await layout(versus), [width, height, ratio, versusScale], `a versus match in ${lang}`, lang);
      assert.deepEqual(versus.problems, []);
      await versus.context().close();
    }
  }
});

// Upright phones from 320 px wide: no sideways scroll, the LCD at the
// largest whole scale that fits, and every key the size of a thumb, in a
// game and during a playback.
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
// the width's alone.
const phones = [
  [320, 568, 1, 2],
  [320, 568, 2, 4],
  [320, 480, 2, 4],
  [360, 640, 3, 7],
  [390, 844, 3, 8],
];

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
  };
});

function check(seen, [width, height, ratio, scale], what) {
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
}

test('on phones 320, 360 and 390 px wide nothing scrolls sideways, the LCD takes the largest scale that fits, every key is 40 px or more', async () => {
  for (const phone of phones) {
    const [width, height, ratio] = phone;
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
    const page = await openPage(browser, `${site.url}?speed=20`, { context });
    await toMenu(page);
    check(await layout(page), phone, 'the menu');
    // A playback's controls take the tools' place.
    await page.setInputFiles('#play-file', path.join(replays, 'won_bout.rec'));
    await waitMessage(page, 'Lecture : won_bout.rec \u2014 q pour arrêter');
    check(await layout(page), phone, 'a playback');
    assert.deepEqual(page.problems, []);
    await context.close();
  }
});

// Takes the README's screenshots of the page: docs/page-desktop.png
// (1280 x 800) and docs/page-phone.png (360 x 640 at 3 device pixels a CSS
// pixel), both on the same seeded bout.
//
//   node web/screenshots.mjs        (after make web)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveSite, launch, openPage, toMenu, toFight } from './tests/support.mjs';

const docs = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../docs');
const shots = [
  ['page-desktop.png', { viewport: { width: 1280, height: 800 } }],
  ['page-phone.png', { viewport: { width: 360, height: 640 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
];

const site = await serveSite();
const browser = await launch();
try {
  for (const [name, options] of shots) {
    const context = await browser.newContext(options);
    const page = await openPage(browser, `${site.url}?seed=3&speed=20`, { context });
    await toMenu(page);
    await toFight(page);
    for (let i = 0; i < 8; ++i) await page.keyboard.press('ArrowRight');
    await page.keyboard.press('o');
    await page.waitForTimeout(1500);
    await page.screenshot({ path: path.join(docs, name) });
    if (page.problems.length) throw new Error(page.problems.join('\n'));
    await context.close();
  }
} finally {
  await browser.close();
  site.close();
}

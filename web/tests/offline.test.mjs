// After one visit the page loads and plays with no network at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serveSite, launch, openPage, toMenu } from './support.mjs';

test('after one visit, offline and with the server gone, a reload still loads and plays the game', async () => {
  const site = await serveSite();
  const browser = await launch();
  try {
    const page = await openPage(browser, `${site.url}?speed=20`);
    await toMenu(page);
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller !== null);
    site.close();
    await page.context().setOffline(true);
    await page.reload();
    await toMenu(page);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => document.getElementById('lcd-text').textContent.split('\n')[3].includes('\u2588'));
    assert.deepEqual(page.problems, []);
  } finally {
    await browser.close();
    site.close();
  }
});

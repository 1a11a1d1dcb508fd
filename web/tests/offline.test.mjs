// Installable, and after one visit the page loads and plays with no network.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { serveSite, launchWithProfile, openPage, toMenu } from './support.mjs';

test('the page is installable, and after one visit, offline with the server gone, a reload still plays', async () => {
  const site = await serveSite();
  const context = await launchWithProfile(mkdtempSync(path.join(tmpdir(), 'gronak-profile-')));
  try {
    const page = await openPage(null, `${site.url}?speed=20`, { context });
    await toMenu(page);
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller !== null);
    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

    site.close();
    await context.setOffline(true);
    await page.reload();
    await toMenu(page);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => document.getElementById('lcd-text').textContent.split('\n')[3].includes('\u2588'));
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
    site.close();
  }
});

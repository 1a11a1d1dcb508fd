// Installable, and after one visit the page loads and plays with no network.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { serveSite, launchWithProfile, openPage, toMenu, siteDir } from './support.mjs';

test('the page is installable, and after one visit, offline with the server gone, a reload still plays', async () => {
  const site = await serveSite();
  const context = await launchWithProfile(mkdtempSync(path.join(tmpdir(), 'gronak-profile-')));
  try {
    const page = await openPage(null, `${site.url}?speed=20`, { context });
    await toMenu(page);
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller !== null);
    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

    // Visits with a dozen different parameters keep one copy of each file.
    for (let seed = 1; seed <= 12; ++seed) await page.goto(`${site.url}?seed=${seed}&speed=20`);
    const kept = await page.evaluate(async () => (await (await caches.open('gronak-site')).keys()).map((r) => r.url));
    const files = kept.map((u) => new URL(u).pathname.slice(1)).sort();
    assert.deepEqual(files, [...new Set(files)], `one entry per file: ${kept.join(' ')}`);
    const site_files = readdirSync(siteDir);
    assert.ok(kept.every((u) => new URL(u).search === '') && files.includes('index.html') &&
      files.every((f) => site_files.includes(f)), kept.join(' '));

    site.close();
    await context.setOffline(true);
    await page.goto(`${site.url}?seed=99&speed=20`);
    await toMenu(page);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => document.getElementById('lcd-text').textContent.split('\n')[3].includes('\u2588'));
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
    site.close();
  }
});

// Installable, and after one visit the page loads and plays with no network;
// what only some visits need (the GIF encoder, the network match) is not
// fetched on the way to the first frame, and works offline all the same.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { serveSite, launchWithProfile, openPage, toMenu, waitRows, pictureLine, siteDir } from './support.mjs';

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

test('the first visit fetches neither the GIF encoder nor the network match; once the player has pressed a key, both work offline', async () => {
  const site = await serveSite();
  const context = await launchWithProfile(mkdtempSync(path.join(tmpdir(), 'gronak-profile-')));
  const fetched = [];
  context.on('request', (r) => fetched.push(new URL(r.url()).pathname.slice(1)));
  try {
    const page = await openPage(null, `${site.url}?speed=20`, { context });
    await waitRows(page, (r) => r[0] === pictureLine, 'the intro');
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller !== null);
    await page.waitForTimeout(500);
    const lazy = ['omggif.js', 'net.js', 'online.js'];
    assert.deepEqual(lazy.filter((f) => fetched.includes(f)), [], `fetched before any key: ${fetched.join(' ')}`);
    assert.ok(['gronak.wasm', 'page.js', 'gif.js'].every((f) => fetched.includes(f)), fetched.join(' '));

    // The player's first key: the service worker keeps the rest.
    await toMenu(page);
    await page.waitForFunction(async (files) => {
      const cache = await caches.open('gronak-site');
      return (await Promise.all(files.map((f) => cache.match(new URL(f, location.href).href)))).every(Boolean);
    }, lazy);

    site.close();
    await context.setOffline(true);
    await page.goto(`${site.url}?speed=20`);
    await toMenu(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.brand [data-gif]').click()]);
    assert.equal(download.suggestedFilename(), 'gronak.gif');
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    assert.equal(Buffer.concat(chunks).subarray(0, 6).toString('latin1'), 'GIF89a');
    // The network match's panel opens offline too (its module kept).
    await page.click('#net-play');
    await page.waitForSelector('#net-panel:not([hidden])');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
    site.close();
  }
});

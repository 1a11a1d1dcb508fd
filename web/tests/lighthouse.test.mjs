// Lighthouse (mobile, its default settings) on the site as `make serve`
// serves it: accessibility and best practices 100, performance 95 or more.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { serveSite, chromiumPath } from './support.mjs';

test('Lighthouse scores the page 100 in accessibility and best practices, 95 or more in performance', { timeout: 240000 }, async () => {
  const site = await serveSite();
  // Headless, and quiet: no sign-in, no updates, no background requests of
  // the browser's own that could reach the network or slow the run.
  const chrome = await chromeLauncher.launch({
    chromePath: chromiumPath,
    chromeFlags: ['--headless=new', '--no-sandbox', '--disable-background-networking', '--disable-component-update',
      '--disable-default-apps', '--disable-sync', '--disable-extensions', '--no-first-run', '--metrics-recording-only'],
  });
  try {
    const { lhr } = await lighthouse(site.url, {
      port: chrome.port, logLevel: 'error', onlyCategories: ['accessibility', 'best-practices', 'performance'],
    });
    const score = (id) => Math.round(lhr.categories[id].score * 100);
    // What cost points, for the message.
    const lost = Object.values(lhr.audits)
      .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'manual')
      .map((a) => `${a.id} ${a.score}`).join(', ');
    assert.equal(score('accessibility'), 100, lost);
    assert.equal(score('best-practices'), 100, lost);
    assert.ok(score('performance') >= 95, `performance ${score('performance')}: ${lost}`);
    assert.equal(lhr.runtimeError, undefined);
  } finally {
    await chrome.kill();
    site.close();
  }
});

// Lighthouse (mobile, its default settings) on the site as `make serve`
// serves it, with an English and with a French browser: accessibility and
// best practices 100, performance 98 or more, and nothing that moves once
// painted (the page in the browser's language from its first paint).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { serveSite, chromiumPath } from './support.mjs';

for (const language of ['en-US', 'fr-FR']) {
  test(`Lighthouse, a ${language} browser: 100 in accessibility and best practices, 98 or more in performance, CLS under 0.02`,
    { timeout: 240000 }, async () => {
      const site = await serveSite();
      // Headless, and quiet: no sign-in, no updates, no background requests
      // of the browser's own that could reach the network or slow the run.
      const chrome = await chromeLauncher.launch({
        chromePath: chromiumPath,
        chromeFlags: ['--headless=new', '--no-sandbox', '--disable-background-networking', '--disable-component-update',
          '--disable-default-apps', '--disable-sync', '--disable-extensions', '--no-first-run', '--metrics-recording-only',
          `--lang=${language}`, `--accept-lang=${language}`],
      });
      try {
        const { lhr } = await lighthouse(site.url, {
          port: chrome.port, logLevel: 'error', onlyCategories: ['accessibility', 'best-practices', 'performance'],
        });
        const score = (id) => Math.round(lhr.categories[id].score * 100);
        const cls = lhr.audits['cumulative-layout-shift'].numericValue;
        // What cost points, for the message.
        const lost = Object.values(lhr.audits)
          .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'manual')
          .map((a) => `${a.id} ${a.score}`).join(', ');
        console.log(`${language}: performance ${score('performance')}, accessibility ${score('accessibility')}, `
          + `best practices ${score('best-practices')}, CLS ${cls.toFixed(3)}, `
          + `FCP ${lhr.audits['first-contentful-paint'].numericValue.toFixed(0)} ms, `
          + `LCP ${lhr.audits['largest-contentful-paint'].numericValue.toFixed(0)} ms, `
          + `TBT ${lhr.audits['total-blocking-time'].numericValue.toFixed(0)} ms; lost: ${lost || 'nothing'}`);
        assert.equal(lhr.runtimeError, undefined);
        assert.equal(score('accessibility'), 100, lost);
        assert.equal(score('best-practices'), 100, lost);
        assert.ok(cls < 0.02, `CLS ${cls}: ${lost}`);
        assert.ok(score('performance') >= 98, `performance ${score('performance')}: ${lost}`);
      } finally {
        await chrome.kill();
        site.close();
      }
    });
}

// The page's figures: what it loads (gzipped), how soon the first frame is
// drawn, and how much main-thread script it runs while it waits on the menu
// and while a bout runs. Headless Debian Chromium, the site on 127.0.0.1.
//
//   node web/bench.mjs        (make bench-web builds the site first)
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { serveSite, launch, openPage, toMenu, waitRows, siteDir } from './tests/support.mjs';

const site = await serveSite();
const browser = await launch();
const row = (what, value, target = '') => console.log(`${what.padEnd(52)} ${value.padEnd(22)} ${target}`);

try {
  // What a first visit fetches, page and service worker together.
  const context = await browser.newContext();
  const fetched = new Set();
  context.on('request', (r) => fetched.add(new URL(r.url()).pathname.replace(/^\/$/, '/index.html')));
  const first = await openPage(browser, site.url, { context });
  await toMenu(first);
  await first.waitForFunction(async () => (await navigator.serviceWorker.ready) !== null);
  await first.waitForTimeout(500);
  const files = readdirSync(siteDir);
  let total = 0;
  const sizes = [];
  for (const file of files) {
    const gz = gzipSync(readFileSync(path.join(siteDir, file)), { level: 9 }).length;
    if (fetched.has(`/${file}`)) total += gz;
    sizes.push(`${file} ${(gz / 1024).toFixed(1)}`);
  }
  const notFetched = files.filter((f) => !fetched.has(`/${f}`));
  row('everything the page loads, gzipped', `${(total / 1024).toFixed(1)} kB`, '< 150 kB');
  console.log(`  per file, kB gzipped: ${sizes.join(', ')}${notFetched.length ? `; not fetched: ${notFetched.join(', ')}` : ''}`);
  await context.close();

  // First frame, from a cold start each time (a new context: no cache, no
  // service worker), as milliseconds after navigation began.
  const times = [];
  for (let i = 0; i < 10; ++i) {
    const ctx = await browser.newContext();
    const page = await ctx.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => document.documentElement.dataset.firstFrame);
    times.push(Number(await page.evaluate(() => document.documentElement.dataset.firstFrame)));
    await ctx.close();
  }
  times.sort((a, b) => a - b);
  row('first frame after navigation, median (min-max) of 10', `${times[5].toFixed(0)} ms (${times[0].toFixed(0)}-${times[9].toFixed(0)})`, '< 300 ms');

  // Main-thread script time over 10 s, from the DevTools protocol.
  const page = await openPage(browser, `${site.url}`);
  await toMenu(page);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { script: get('ScriptDuration'), task: get('TaskDuration'), at: performance.now() };
  };
  const share = async (what, target) => {
    const a = await metric();
    await page.waitForTimeout(10000);
    const b = await metric();
    const seconds = (b.at - a.at) / 1000;
    row(what, `${(100 * (b.script - a.script) / seconds).toFixed(3)} % (tasks ${(100 * (b.task - a.task) / seconds).toFixed(2)} %)`, target);
  };
  await share('main-thread script, idle on the menu, over 10 s', '< 1 %');
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].includes('Level : 1'), 'the level screen');
  await page.keyboard.press('Enter');
  await waitRows(page, (r) => r[0].startsWith('***** Level 1'), 'the fight');
  await share('main-thread script, a level-1 bout with no key, 10 s', '');
} finally {
  await browser.close();
  site.close();
}

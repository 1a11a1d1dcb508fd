// The page's figures: what it loads (gzipped), how soon the first frame is
// drawn, and how much main-thread script it runs while it waits on the menu
// and while a bout runs; a playback at speed 0 against the native game's in
// a terminal, and how soon a click is handled meanwhile; a kept game
// continued after a reload. Headless Debian
// Chromium, the site on 127.0.0.1. kB are 1000 bytes.
//
//   node web/bench.mjs        (make bench-web builds the site first)
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { serveSite, launch, openPage, toMenu, waitRows, siteDir, nativeBinary } from './tests/support.mjs';

const site = await serveSite();
const browser = await launch();
const row = (what, value, target = '') => console.log(`${what.padEnd(52)} ${value.padEnd(22)} ${target}`);

try {
  // What a first visit fetches, page and service worker together: up to
  // the intro, with no key pressed (the budget), then what the service
  // worker fetches for offline use once the player's first key has come.
  const context = await browser.newContext();
  const fetched = new Set();
  context.on('request', (r) => fetched.add(new URL(r.url()).pathname.replace(/^\/$/, '/index.html')));
  const first = await openPage(browser, site.url, { context });
  await waitRows(first, (r) => r[0] === 'Logo de QEV studios', 'the intro');
  await first.waitForFunction(async () => (await navigator.serviceWorker.ready) !== null);
  await first.waitForTimeout(500);
  const files = readdirSync(siteDir);
  const gzipped = new Map(files.map((f) => [f, gzipSync(readFileSync(path.join(siteDir, f)), { level: 9 }).length]));
  const sum = (list) => list.reduce((total, f) => total + gzipped.get(f), 0);
  const firstVisit = files.filter((f) => fetched.has(`/${f}`));
  row('everything the first visit loads, gzipped', `${(sum(firstVisit) / 1000).toFixed(1)} kB`, '< 150 kB');
  console.log(`  per file, kB gzipped: ${files.map((f) => `${f} ${(gzipped.get(f) / 1000).toFixed(1)}`).join(', ')}`);
  await toMenu(first);
  await first.waitForTimeout(1000);
  const later = files.filter((f) => fetched.has(`/${f}`) && !firstVisit.includes(f));
  const never = files.filter((f) => !fetched.has(`/${f}`));
  row('  kept for offline use after the first key', `${(sum(later) / 1000).toFixed(1)} kB`, '');
  console.log(`  that is: ${later.join(', ') || 'nothing'}; never fetched: ${never.join(', ') || 'nothing'}`);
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

  // A recording played back at ?speed=0, which waits for nothing: the page
  // against the native game in a terminal (a pseudo-terminal from script(1)),
  // best of 3 each; and meanwhile, how long a click on a button takes to be
  // handled (the page yields to the browser every few milliseconds).
  // The whole game is bench/whole_game.cpp's (make bench-web writes it);
  // each recording ends the program, so that the native playback ends too.
  const recordings = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../tests/replays');
  const games = [path.join(recordings, 'lost_game.rec')];
  if (process.env.GRONAK_WHOLE_GAME) games.unshift(process.env.GRONAK_WHOLE_GAME);
  for (const file of games) {
    const name = path.basename(file);
    const native = [];
    for (let i = 0; i < 3; ++i) {
      const start = performance.now();
      execFileSync('script', ['-qec', `${nativeBinary} --replay ${file} --speed 0`, '/dev/null'],
        { stdio: 'ignore', env: { ...process.env, TERM: 'xterm-256color' } });
      native.push(performance.now() - start);
    }
    const played = [], clicks = [];
    for (let i = 0; i < 4; ++i) {
      const p = await openPage(browser, `${site.url}?speed=0`);
      await toMenu(p);
      const start = performance.now();
      await p.setInputFiles('#play-file', file);
      const ended = p.waitForFunction(() => /rejoué jusqu'au bout|lecture arrêtée|ne se rejoue pas/.test(document.getElementById('message').textContent),
        null, { timeout: 600000, polling: 50 }).then(() => performance.now() - start);
      // The last run: clicks on the playback's pause while it plays, from the
      // press to what the game says (the game's own answer, not only the
      // page's handler), paused then playing again.
      for (let c = 0; i === 3 && c < 5; ++c) {
        for (const paused of ['true', 'false']) {
          const box = await p.locator('[data-key="PAUSE"]').boundingBox();
          if (!box) break;  // over already
          const t = performance.now();
          await p.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
          await p.waitForFunction((a) => document.getElementById('pause').getAttribute('aria-pressed') === a, paused, { polling: 'raf' });
          clicks.push(performance.now() - t);
        }
      }
      const time = await ended;
      if (i < 3) played.push(time);
      await p.context().close();
    }
    const best = (list) => Math.min(...list);
    row(`${name} at speed 0: page / native terminal, best of 3`, `${(best(played) / 1000).toFixed(2)} s / ${(best(native) / 1000).toFixed(2)} s = ${(best(played) / best(native)).toFixed(1)} x`, '< 5 x');
    if (clicks.length) row('  a click on its pause, answered after (worst of 10)', `${Math.max(...clicks).toFixed(0)} ms`, '< 100 ms');
  }

  // Save GIF during a playback of the whole game (the whole recording),
  // from the click to the download: the game's playback at 1x on a virtual
  // clock (C++) and omggif's encoding (JS), best of 3; its size against the
  // native --gif of the same recording.
  if (process.env.GRONAK_WHOLE_GAME) {
    const file = process.env.GRONAK_WHOLE_GAME;
    const runs = [];
    for (let i = 0; i < 3; ++i) {
      const p = await openPage(browser, site.url);
      await toMenu(p);
      await p.setInputFiles('#play-file', file);
      await p.waitForFunction(() => !document.getElementById('playback').hidden);
      const start = performance.now();
      const [download] = await Promise.all([p.waitForEvent('download'), p.locator('.brand [data-gif]').click()]);
      const took = performance.now() - start;
      await download.path();
      const [film, encode, bytes] = (await p.evaluate(() => document.documentElement.dataset.gifTimes)).split(',').map(Number);
      runs.push({ took, film, encode, bytes });
      await p.context().close();
    }
    const best = runs.reduce((a, b) => (b.took < a.took ? b : a));
    const native = path.join(path.dirname(file), 'whole_game_bench.gif');
    execFileSync(nativeBinary, ['--replay', file, '--gif', native, '--force']);
    const nativeBytes = readFileSync(native).length;
    row(`Save GIF of ${path.basename(file)}, click to download, best of 3`, `${(best.took / 1000).toFixed(2)} s`, '');
    console.log(`  of which the game's playback ${(best.film / 1000).toFixed(2)} s, omggif ${(best.encode / 1000).toFixed(2)} s;` +
      ` ${best.bytes} bytes, native --gif ${nativeBytes} (${(best.bytes / nativeBytes).toFixed(3)} x)`);
  }

  // The game kept from the last visit, continued after a reload: the whole
  // game played back unseen to the menu after it, from navigation to the
  // first frame, which is that screen (nothing is drawn on the way), median
  // of 5.
  if (process.env.GRONAK_WHOLE_GAME_AT_END) {
    const kept = readFileSync(process.env.GRONAK_WHOLE_GAME_AT_END, 'utf8');
    const times = [];
    const p = await openPage(browser, site.url);
    for (let i = 0; i < 5; ++i) {
      await p.evaluate((text) => localStorage.setItem('gronak.game', text), kept);
      await p.reload();
      await p.waitForFunction(() => document.getElementById('lcd-text').textContent.includes('Fight !'), null, { polling: 'raf' });
      times.push(Number(await p.evaluate(() => document.documentElement.dataset.firstFrame)));
    }
    await p.context().close();
    times.sort((a, b) => a - b);
    row(`a reload continuing ${path.basename(process.env.GRONAK_WHOLE_GAME_AT_END)}, to its screen`, `${times[2].toFixed(0)} ms (${times[0].toFixed(0)}-${times[4].toFixed(0)})`, '< 500 ms');
  }
  // A network match's rollback at the end of a 3-bout match, the page's game
  // under a bench of its own (bench/netplay_bench.cpp, built into
  // build-web/bench): what it prints.
  if (process.env.GRONAK_NETPLAY_BENCH) {
    const bench = await serveSite(process.env.GRONAK_NETPLAY_BENCH);
    const p = await (await browser.newContext()).newPage();
    const said = [];
    p.on('console', (m) => said.push(m.text()));
    await p.goto(bench.url);
    const end = Date.now() + 60000;
    while (!said.some((l) => l.startsWith('rollback of 8')) && Date.now() < end) await p.waitForTimeout(200);
    const long = said.find((l) => l.startsWith('rollback of 8')) ?? 'no figure';
    const figures = /median ([\d.]+) ms, most ([\d.]+) ms/.exec(long);
    row('one rollback of 8 ticks or more, end of a 3-bout match', figures ? `${figures[1]} ms (most ${figures[2]})` : long, '< 8 ms');
    console.log(`  ${said.join('\n  ')}`);
    await p.context().close();
    bench.close();
  }
} finally {
  await browser.close();
  site.close();
}

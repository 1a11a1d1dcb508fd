// Two pages of one Chromium play a network match over WebRTC: the first makes
// an invitation link, the second opens it and gives an answer code, the first
// pastes it; both then play one game and end with the same screens and the
// same downloaded recording, which the native game plays back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { deflateSync, inflateSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { servedSite, openPage, rows, waitRows, downloadRecording, nativeBinary, checkAxe } from './support.mjs';

let site, browser;
// Both pages on this machine: their addresses as they are, not mDNS names
// that a machine without a resolver for them could not follow.
servedSite((s) => ({ site, browser } = s), { args: ['--disable-features=WebRtcHideLocalIpsWithMdns'] });

// Both pages show the same screen, and go on showing it for longer than the
// longest pause of a special move: every key has come and every strike under
// way has been thrown.
const same = async (a, b, what) => {
  const end = Date.now() + 15000;
  let last = null;
  for (;;) {
    const [x, y] = [await rows(a), await rows(b)];
    const both = JSON.stringify(x) === JSON.stringify(y) ? JSON.stringify(x) : null;
    if (both && both === last) return x;
    last = both;
    if (Date.now() > end) assert.fail(`${what}: the two screens differ:\n${x.join('\n')}\n--\n${y.join('\n')}`);
    await a.waitForTimeout(1500);
  }
};
const showsOnBoth = (a, b, test, what) => Promise.all([waitRows(a, test, `${what} (host)`), waitRows(b, test, `${what} (guest)`)]);

test('two pages meet by an invitation link and an answer code, and play one match to the same end', async () => {
  const host = await openPage(browser, site.url);
  await host.click('#net-play');
  await host.waitForFunction(() => document.getElementById('net-invite').value.includes('#join='));
  const invitation = await host.inputValue('#net-invite');
  await waitRows(host, (r) => r.some((l) => l.includes("En attente d'un")), 'the host waits');
  await checkAxe(host, 'the invitation');

  const guest = await openPage(browser, invitation);
  await guest.waitForFunction(() => document.getElementById('net-answer').value.length > 100);
  const answer = await guest.inputValue('#net-answer');
  await host.fill('#net-answer-in', answer);
  await host.click('#net-connect');

  // Met: the panels go, and both show the round trip and the input delay.
  // Rewind, Save, Load and the GIF, which do nothing in a network match,
  // are disabled while it lasts.
  const sessionButtons = '[data-key="REWIND"], [data-key="SAVE"], [data-key="LOAD"], [data-gif]';
  const disabled = (page) => page.$$eval(sessionButtons, (all) => all.map((b) => b.disabled));
  for (const page of [host, guest]) {
    await page.waitForFunction(() => document.getElementById('net-panel').hidden);
    await page.waitForFunction(() => /^ping:\d+ms retard:2$/.test(document.getElementById('net-ping').textContent));
    const off = await disabled(page);
    assert.ok(off.length >= 4 && off.every(Boolean), `the session's buttons are disabled in a network match: ${off}`);
  }
  // The intro, then the menu, "Fight !" and the bout: either player's keys.
  await host.waitForTimeout(4500);
  await host.keyboard.press('x');
  await showsOnBoth(host, guest, (r) => r[2]?.includes('Fight !'), 'the menu');
  await host.keyboard.press('Enter');
  await showsOnBoth(host, guest, (r) => r[0]?.includes('Manche : 1'), 'the bout screen');
  await guest.keyboard.press('Enter');
  await showsOnBoth(host, guest, (r) => r[0]?.includes('Manche 1'), 'the bout');
  // Each side plays its own fighter with the keys of a game against the
  // computer: the host O on the left, the guest 0 on the right.
  for (let i = 0; i < 8; ++i) {
    await host.keyboard.press('ArrowRight');
    await guest.keyboard.press('ArrowLeft');
    await host.waitForTimeout(60);
  }
  for (const key of ['c', 'o', 'v', 'c', 'o', 'u']) {
    await host.keyboard.press(key);
    await guest.keyboard.press('o');
    await host.waitForTimeout(200);
  }
  const bout = await same(host, guest, 'the bout');
  assert.notEqual(bout[1], ' 100 <<Health>>  100 ', `strikes landed:\n${bout.join('\n')}`);

  await guest.keyboard.press('Escape');
  await showsOnBoth(host, guest, (r) => r[2]?.includes('Retour au jeu'), 'the menu');
  await host.keyboard.press('ArrowUp');
  await showsOnBoth(host, guest, (r) => r[5]?.includes('\u2588 Quitter'), 'Quitter');
  await host.keyboard.press('Enter');
  await showsOnBoth(host, guest, (r) => r[0]?.includes('GRONAK version'), 'the exit screen');
  const [hostRecording, guestRecording] = [await downloadRecording(host), await downloadRecording(guest)];
  await guest.keyboard.press('Enter');
  await same(host, guest, 'after the exit screen');
  // The match over, they work again.
  for (const page of [host, guest])
    await page.waitForFunction((which) => [...document.querySelectorAll(which)].every((b) => !b.disabled), sessionButtons);

  assert.equal(hostRecording, guestRecording, 'the two pages hold the same recording');
  assert.match(hostRecording, /^gronak-replay 2\nversus\n/);
  assert.match(hostRecording, /\nkey2 /);
  const dir = mkdtempSync(path.join(tmpdir(), 'gronak-netplay-'));
  writeFileSync(path.join(dir, 'match.rec'), hostRecording);
  const trace = execFileSync(nativeBinary, ['--replay', path.join(dir, 'match.rec'), '--headless'], { encoding: 'utf8' });
  assert.ok(trace.includes(`|${bout[1]}|`), `the native playback shows the bout as the pages did:\n${bout.join('\n')}`);
  for (const page of [host, guest]) assert.deepEqual(page.problems, []);
});

// The page's own texts of a network match, in each language.
const said = {
  fr: { button: 'Jouer en ligne', invite: 'Lien d\'invitation', answerIn: 'Sa réponse', answer: 'Ta réponse',
    sendInvite: /^Envoie ce lien à l'autre joueur/, sendAnswer: /^Renvoie ce code de réponse/, ping: /^ping:\d+ms retard:2$/,
    damaged: 'Ce lien d\'invitation est abîmé', menu: 'Fight !', bout: 'Manche 1' },
  en: { button: 'Play online', invite: 'Invitation link', answerIn: 'Their answer', answer: 'Your answer',
    sendInvite: /^Send this link to the other player/, sendAnswer: /^Send this answer code back/, ping: /^ping:\d+ms delay:2$/,
    damaged: 'This invitation link is damaged', menu: 'Fight!', bout: 'Round 1' },
};
const inLanguage = (lang) => browser.newContext({ locale: lang === 'en' ? 'en-US' : 'fr-FR' });
const labelOf = (page, id) => page.locator(`label:has(#${id}) span`).textContent();

test('a French page and an English page meet, each in its own language, and play the same game', async () => {
  const host = await openPage(browser, site.url, { context: await inLanguage('fr') });
  assert.equal((await host.locator('#net-play').textContent()).trim(), said.fr.button);
  await host.click('#net-play');
  await host.waitForFunction(() => document.getElementById('net-invite').value.includes('#join='));
  assert.match(await host.locator('#net-status').textContent(), said.fr.sendInvite);
  assert.deepEqual([await labelOf(host, 'net-invite'), await labelOf(host, 'net-answer-in')], [said.fr.invite, said.fr.answerIn]);

  const guest = await openPage(browser, await host.inputValue('#net-invite'), { context: await inLanguage('en') });
  await guest.waitForFunction(() => document.getElementById('net-answer').value.length > 100);
  assert.equal((await guest.locator('#net-play').textContent()).trim(), said.en.button);
  assert.match(await guest.locator('#net-status').textContent(), said.en.sendAnswer);
  assert.equal(await labelOf(guest, 'net-answer'), said.en.answer);
  await checkAxe(guest, 'the answer, in English');
  await host.fill('#net-answer-in', await guest.inputValue('#net-answer'));
  await host.click('#net-connect');

  // Each says the round trip in its own language, and the two games, whose
  // screens read differently, stay one game: no desync through the bout.
  for (const [page, lang] of [[host, 'fr'], [guest, 'en']]) {
    await page.waitForFunction(() => document.getElementById('net-panel').hidden);
    await page.waitForFunction((p) => new RegExp(p).test(document.getElementById('net-ping').textContent), said[lang].ping.source);
  }
  await host.waitForTimeout(4500);
  await host.keyboard.press('x');
  await waitRows(host, (r) => r[2]?.includes(said.fr.menu), 'the menu (host)');
  await waitRows(guest, (r) => r[2]?.includes(said.en.menu), 'the menu (guest)');
  await host.keyboard.press('Enter');
  await guest.waitForTimeout(1000);
  await guest.keyboard.press('Enter');
  await waitRows(host, (r) => r[0]?.includes(said.fr.bout), 'the bout (host)');
  await waitRows(guest, (r) => r[0]?.includes(said.en.bout), 'the bout (guest)');
  for (let i = 0; i < 6; ++i) {
    await host.keyboard.press('ArrowRight');
    await guest.keyboard.press('ArrowLeft');
    await host.waitForTimeout(60);
  }
  // The arena, drawn in no language, alike on both once every step has come.
  const arena = (r) => JSON.stringify(r.slice(3, 6));
  const end = Date.now() + 15000;
  for (let last = null; ;) {
    const [a, b] = [await rows(host), await rows(guest)];
    const both = arena(a) === arena(b) && a[0].includes(said.fr.bout) && b[0].includes(said.en.bout) ? arena(a) : null;
    if (both && both === last) break;
    last = both;
    if (Date.now() > end) assert.fail(`the two arenas differ:\n${a.join('\n')}\n--\n${b.join('\n')}`);
    await host.waitForTimeout(1500);
  }
  assert.notEqual((await rows(host))[3].indexOf('O'), 1, 'the host stepped');
  // To the exit screen, where both games wait and hold the same recording.
  await guest.keyboard.press('Escape');
  await waitRows(guest, (r) => r[2]?.includes('Resume game'), 'the menu (guest)');
  await waitRows(host, (r) => r[2]?.includes('Retour au jeu'), 'the menu (host)');
  await guest.keyboard.press('ArrowUp');
  await waitRows(host, (r) => r[5]?.includes('\u2588 Quitter'), 'Quitter');
  await host.keyboard.press('Enter');
  await showsOnBoth(host, guest, (r) => r[0]?.includes('GRONAK version'), 'the exit screen');
  assert.equal(await downloadRecording(host), await downloadRecording(guest), 'the two pages hold the same recording');
  for (const page of [host, guest]) {
    assert.deepEqual(page.problems, []);
    await page.context().close();
  }
});

test('a damaged invitation says so in the page\'s language, and the page plays on', async () => {
  // Not a code at all; and a well-formed code whose description is no
  // browser's offer, which the page must not take for a host gone silent.
  const code = (text) => deflateSync(Buffer.from(text)).toString('base64url');
  const links = ['not-an-offer', code('v=0\r\nthis is no offer\r\n<img src=x onerror=alert(1)>\r\n')];
  for (const lang of ['fr', 'en']) {
    for (const link of links) {
      const page = await openPage(browser, `${site.url}#join=${link}`, { context: await inLanguage(lang) });
      await page.waitForFunction((text) => document.getElementById('message').textContent.startsWith(text), said[lang].damaged);
      assert.equal(await page.isHidden('#net-panel'), true);
      await page.waitForFunction(() => !location.hash);
      // Still said a while later, with the game's intro going on.
      await page.waitForTimeout(1500);
      assert.ok((await page.textContent('#message')).startsWith(said[lang].damaged), `${link}: ${await page.textContent('#message')}`);
      assert.equal(await page.isHidden('#net-ping'), true);
      assert.deepEqual(page.problems, []);
      await page.context().close();
    }
  }
});

// Two pages met by an invitation and an answer, each code passed through
// `change` on its way (as a network would make it useless).
async function meet({ change = (code) => code, met = true } = {}) {
  const host = await openPage(browser, site.url);
  await host.click('#net-play');
  await host.waitForFunction(() => document.getElementById('net-invite').value.includes('#join='));
  const invitation = await host.inputValue('#net-invite');
  const [base, code] = invitation.split('#join=');
  const guest = await openPage(browser, `${base}#join=${change(code)}`);
  await guest.waitForFunction(() => document.getElementById('net-answer').value.length > 100);
  await host.fill('#net-answer-in', change(await guest.inputValue('#net-answer')));
  await host.click('#net-connect');
  if (met) {
    for (const page of [host, guest])
      await page.waitForFunction(() => /^ping:\d+ms/.test(document.getElementById('net-ping').textContent));
  }
  return { host, guest, invitation };
}
const messageOf = (page) => page.textContent('#message');
async function waitMessage(page, start, timeout) {
  try {
    await page.waitForFunction((text) => document.getElementById('message').textContent.startsWith(text), start, { timeout });
  } catch {
    assert.fail(`the message line reads ${JSON.stringify(await messageOf(page))}, not ${JSON.stringify(start)}`);
  }
}

test('pages that cannot reach each other both give up within 15 s, in the same words, with what to try', async () => {
  // Codes with no address in them: neither page has one of the other's to
  // try, as with names only the other network resolves.
  const noAddresses = (code) => deflateSync(Buffer.from(inflateSync(Buffer.from(code, 'base64url')).toString()
    .split('\r\n').filter((line) => !line.startsWith('a=candidate')).join('\r\n'))).toString('base64url');
  const started = Date.now();
  const { host, guest } = await meet({ change: noAddresses, met: false });
  const words = 'La connexion entre les deux pages ne s\'est pas faite : jouez depuis le même réseau, ou passez par un point de rencontre.';
  for (const page of [host, guest]) {
    await waitMessage(page, words, 25000);
    assert.equal(await messageOf(page), words);
    assert.equal(await page.isHidden('#net-panel'), true);
  }
  const took = (Date.now() - started) / 1000;
  assert.ok(took >= 14 && took < 22, `given up after ${took} s`);
  for (const page of [host, guest]) {
    assert.deepEqual(page.problems, []);
    await page.context().close();
  }
});

test('an invited page that can reach the other waits on, however long its answer takes to be pasted', async () => {
  const host = await openPage(browser, site.url);
  await host.click('#net-play');
  await host.waitForFunction(() => document.getElementById('net-invite').value.includes('#join='));
  const guest = await openPage(browser, await host.inputValue('#net-invite'));
  await guest.waitForFunction(() => document.getElementById('net-answer').value.length > 100);
  await guest.waitForTimeout(17000);
  assert.equal(await guest.isHidden('#net-panel'), false);
  assert.equal(await messageOf(guest), '');
  await host.fill('#net-answer-in', await guest.inputValue('#net-answer'));
  await host.click('#net-connect');
  for (const page of [host, guest]) {
    await page.waitForFunction(() => /^ping:\d+ms/.test(document.getElementById('net-ping').textContent));
    assert.deepEqual(page.problems, []);
    await page.context().close();
  }
});

test('a guest whose tab closes is told to the host as gone, not as a lost line', async () => {
  const { host, guest } = await meet();
  // At the menu, past the intro, whose pictures play on what has come.
  await host.waitForTimeout(4500);
  await host.keyboard.press('x');
  await showsOnBoth(host, guest, (r) => r[2]?.includes('Fight !'), 'the menu');
  const closed = Date.now();
  await guest.close();
  // The screen that ends the match, long before 5 s of silence would, then
  // the message line once it is passed.
  await waitRows(host, (r) => r[2]?.includes("L'AUTRE JOUEUR") && r[3]?.includes('EST PARTI.'), 'the other player left', 4000);
  assert.ok(Date.now() - closed < 4000);
  await host.keyboard.press('Enter');
  await waitMessage(host, 'L\'autre joueur a quitté la partie.', 2000);
  assert.deepEqual(host.problems, []);
  await host.context().close();
});

test('an invitation opened again once its match has started is said to be used', async () => {
  // In the browser of the guest, once its tab has closed (while it is
  // open, that tab keeps the game, and the new one says so).
  const { host, guest, invitation } = await meet();
  const browserOfGuest = guest.context();
  await guest.close();
  const again = await openPage(browser, invitation, { context: browserOfGuest });
  await waitMessage(again, 'Cette invitation a déjà servi à une partie', 5000);
  assert.equal(await again.isHidden('#net-panel'), true);
  assert.equal(await again.inputValue('#net-answer'), '');
  await again.waitForTimeout(1000);
  assert.ok((await messageOf(again)).startsWith('Cette invitation a déjà servi'), await messageOf(again));
  for (const page of [host, again]) assert.deepEqual(page.problems, []);
  await host.context().close();
  await browserOfGuest.close();
});

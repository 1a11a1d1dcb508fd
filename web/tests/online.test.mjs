// Two pages meet by a short code through a meeting point of the test's own
// (mosquitto with a WebSockets listener, on 127.0.0.1) and play one match
// over WebRTC, directly or through a TURN relay of the test's own (coturn);
// and every way a meeting fails is told on the message line, in both
// languages, while hostile messages on the code's topics change nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import mqtt from 'mqtt';
import { serveSite, siteDir, launch, openPage, rows, waitRows, waitMessage, downloadRecording, nativeBinary, markerRow, checkAxe,
  terminalRows, terminalShows } from './support.mjs';

const have = (command) => { try { execFileSync('sh', ['-c', `command -v ${command}`]); return true; } catch { return false; } };
const skip = !have('mosquitto') || !have('turnserver') ? 'mosquitto and coturn are not installed (make deps)' : false;

const dir = mkdtempSync(path.join(tmpdir(), 'gronak-online-'));
const children = [];
process.on('exit', () => { for (const c of children) c.kill('SIGKILL'); });

// A port nobody listens on now: the kernel's pick, let go at once.
const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.once('error', reject);
  server.listen(0, '127.0.0.1', () => { const { port } = server.address(); server.close(() => resolve(port)); });
});
const accepts = (port) => new Promise((resolve) => {
  const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
  socket.once('error', () => resolve(false));
});
// Starts `command` with `args` and waits until every port of `ports`
// accepts; a port taken meanwhile ends the child, and the caller tries
// others.
async function serve(command, args, ports) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '', ended = false;
  child.stdout.on('data', (d) => { said += d; });
  child.stderr.on('data', (d) => { said += d; });
  child.on('exit', () => { ended = true; });
  children.push(child);
  for (const end = Date.now() + 5000; Date.now() < end && !ended;) {
    const up = await Promise.all(ports.map(accepts));
    if (up.every(Boolean)) return child;
    await new Promise((r) => setTimeout(r, 50));
  }
  child.kill('SIGKILL');
  throw new Error(`${command} did not start: ${said}`);
}
async function withFreePorts(count, start) {
  for (let tries = 0; ; ++tries) {
    const ports = [];
    while (ports.length < count) {
      const port = await freePort();
      if (!ports.includes(port)) ports.push(port);
    }
    try {
      return await start(ports);
    } catch (error) {
      if (tries === 4) throw error;
    }
  }
}

// The meeting point: MQTT for the test's own messages, WebSockets for the pages.
async function startBroker(ports) {
  const start = async ([mqttPort, wsPort]) => {
    const conf = path.join(dir, `mosquitto-${wsPort}.conf`);
    writeFileSync(conf, [`listener ${mqttPort} 127.0.0.1`, 'protocol mqtt', `listener ${wsPort} 127.0.0.1`,
      'protocol websockets', 'socket_domain ipv4', 'allow_anonymous true', 'persistence false',
      // As a public meeting point would: no message is worth more than a
      // description, and a larger one is not passed on.
      'message_size_limit 262144', ''].join('\n'));
    const child = await serve('mosquitto', ['-c', conf], [mqttPort, wsPort]);
    return { child, ports: [mqttPort, wsPort], mqtt: `mqtt://127.0.0.1:${mqttPort}`, ws: `ws://127.0.0.1:${wsPort}` };
  };
  return ports ? start(ports) : withFreePorts(2, start);
}
// The relay: one user, on this machine's loopback, which coturn refuses
// unless told.
const turnUser = 'player', turnPassword = 'not-a-secret';
async function startTurn() {
  return withFreePorts(1, async ([port]) => {
    const conf = path.join(dir, `turn-${port}.conf`);
    writeFileSync(conf, [`listening-port=${port}`, 'listening-ip=127.0.0.1', 'relay-ip=127.0.0.1',
      `min-port=${40000 + (port % 20000)}`, `max-port=${40100 + (port % 20000)}`, 'lt-cred-mech',
      `user=${turnUser}:${turnPassword}`, 'realm=example.org', 'no-tls', 'no-dtls', 'no-cli', 'allow-loopback-peers',
      'fingerprint', `userdb=${path.join(dir, `turndb-${port}`)}`, `pidfile=${path.join(dir, `turn-${port}.pid`)}`,
      'no-stdout-log', `log-file=${path.join(dir, `turn-${port}.log`)}`, ''].join('\n'));
    const child = await serve('turnserver', ['-c', conf], [port]);
    return { child, url: `turn:127.0.0.1:${port}` };
  });
}

let broker, turn, site, relaySite, browser;
before(async () => {
  if (skip) return;
  broker = await startBroker();
  turn = await startTurn();
  site = await serveSite();
  // A site whose online.json names the meeting point and the relay, and
  // sends every match through the relay.
  const relayDir = path.join(dir, 'site');
  cpSync(siteDir, relayDir, { recursive: true });
  writeFileSync(path.join(relayDir, 'online.json'), JSON.stringify({
    meet: broker.ws, turn: turn.url, turnUser, turnPassword, relayOnly: true }));
  relaySite = await serveSite(relayDir);
  browser = await launch(['--disable-features=WebRtcHideLocalIpsWithMdns']);
});
after(async () => {
  await browser?.close();
  site?.close();
  relaySite?.close();
  for (const c of children) c.kill('SIGKILL');
  rmSync(dir, { recursive: true, force: true });
});

// The test's own client of the meeting point, to read and write the code's
// topics as a stranger could.
async function stranger() {
  const client = mqtt.connect(broker.mqtt, { protocolVersion: 4, reconnectPeriod: 0 });
  await new Promise((resolve, reject) => { client.once('connect', resolve); client.once('error', reject); });
  return client;
}
const topic = (code, leaf) => `gronak/1/${code.replace('-', '')}/${leaf}`;
// The retained message of a topic, '' when there is none (within 1 s).
async function retained(code) {
  const client = await stranger();
  const got = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve(''), 1000);
    client.on('message', (_, payload) => { clearTimeout(timer); resolve(payload.toString()); });
    client.subscribe(topic(code, 'offer'), { qos: 1 });
  });
  client.end(true);
  return got;
}

const inLanguage = (lang) => browser.newContext({ locale: lang === 'en' ? 'en-US' : 'fr-FR' });
// Some failures are a WebSocket refused, which Chromium logs as an error.
const problems = (page) => page.problems.filter((p) => !/WebSocket connection to .* failed/.test(p));

// The first player's page: Play online, then the code and the link it shows.
async function hostByCode(url, lang = 'fr') {
  const host = await openPage(browser, url, { context: await inLanguage(lang) });
  await host.click('#net-play');
  await host.waitForFunction(() => document.getElementById('net-link').value.includes('join='), null, { timeout: 15000 });
  return { host, code: await host.inputValue('#net-code'), link: await host.inputValue('#net-link') };
}
// The other player types the code into the panel of its own Play online,
// which has offered a code of its own meanwhile (guest.ownCode).
async function joinByCode(url, code, lang = 'fr') {
  const guest = await openPage(browser, url, { context: await inLanguage(lang) });
  await guest.click('#net-play');
  await guest.waitForFunction(() => document.getElementById('net-code').value !== '', null, { timeout: 15000 });
  guest.ownCode = await guest.inputValue('#net-code');
  await guest.fill('#net-code-in', ` ${code.toLowerCase()} `);
  await guest.click('#net-join');
  return guest;
}
const ping = (lang, relayed) => new RegExp(`^ping:\\d+ms ${lang === 'en' ? 'delay' : 'retard'}:2${relayed ? (lang === 'en' ? ' relay' : ' relais') : ''}$`);
async function met(page, lang, relayed) {
  await page.waitForFunction(() => document.getElementById('net-panel').hidden, null, { timeout: 15000 });
  await page.waitForFunction((p) => new RegExp(p).test(document.getElementById('net-ping').textContent), ping(lang, relayed).source,
    { timeout: 15000 });
}

const showsOnBoth = (a, b, test, what) => Promise.all([waitRows(a, test, `${what} (host)`), waitRows(b, test, `${what} (guest)`)]);
// Both pages show the same screen, and go on showing it: every key has come.
async function same(a, b, what) {
  const end = Date.now() + 15000;
  for (let last = null; ;) {
    const [x, y] = [await rows(a), await rows(b)];
    const both = JSON.stringify(x) === JSON.stringify(y) ? JSON.stringify(x) : null;
    if (both && both === last) return x;
    last = both;
    if (Date.now() > end) assert.fail(`${what}: the two screens differ:\n${x.join('\n')}\n--\n${y.join('\n')}`);
    await a.waitForTimeout(1500);
  }
}
// From the intro into the first bout, either player's keys.
async function intoTheBout(host, guest) {
  await host.waitForTimeout(4500);
  await host.keyboard.press('x');
  await showsOnBoth(host, guest, (r) => r[2]?.includes('Fight !'), 'the menu');
  await host.keyboard.press('Enter');
  await showsOnBoth(host, guest, (r) => r[0]?.includes('Manche : 1'), 'the bout screen');
  await guest.keyboard.press('Enter');
  await showsOnBoth(host, guest, (r) => r[0]?.includes('Manche 1'), 'the bout');
}
async function fight(host, guest) {
  for (let i = 0; i < 8; ++i) {
    await host.keyboard.press('ArrowRight');
    await guest.keyboard.press('ArrowLeft');
    await host.waitForTimeout(60);
  }
  for (const key of ['c', 'o', 'v', 'c']) {
    await host.keyboard.press(key);
    await guest.keyboard.press('o');
    await host.waitForTimeout(200);
  }
  return same(host, guest, 'the bout');
}
const closeAll = async (...pages) => { for (const p of pages) await p.context().close(); };

test('two pages meet by a typed code and play one match to the same screens and the same recording', { skip }, async () => {
  const { host, code, link } = await hostByCode(`${site.url}?meet=${broker.ws}`);
  assert.match(code, /^[A-HJKMNP-Z2-9]{4}-[A-HJKMNP-Z2-9]{4}$/);
  assert.equal(new URL(link).searchParams.get('join'), code.replace('-', ''));
  assert.equal(new URL(link).searchParams.get('meet'), broker.ws, 'the link names the meeting point it came through');
  await waitRows(host, (r) => r.some((l) => l.includes("En attente d'un")), 'the host waits');
  await checkAxe(host, 'the code and its link');
  // The offer waits at the meeting point, in the game's own format.
  assert.match(await retained(code), /^gronak-meet 1\n/);

  const guest = await joinByCode(`${site.url}?meet=${broker.ws}`, code);
  await Promise.all([host, guest].map((page) => met(page, 'fr', false)));
  // The code the guest offered first leads nowhere now.
  assert.equal(await retained(guest.ownCode), '');
  // Met: the code is spent.
  await host.waitForTimeout(500);
  assert.match(await retained(code), /^gronak-meet 1\n(.*\n)*kind full(\n|$)/);

  await intoTheBout(host, guest);
  const bout = await fight(host, guest);
  assert.notEqual(bout[1], ' 100 <<Health>>  100 ', `strikes landed:\n${bout.join('\n')}`);
  await guest.keyboard.press('Escape');
  await showsOnBoth(host, guest, (r) => r[2]?.includes('Retour au jeu'), 'the menu');
  await host.keyboard.press('ArrowUp');
  await showsOnBoth(host, guest, (r) => r[5]?.includes('\u2588 Quitter'), 'Quitter');
  await host.keyboard.press('Enter');
  await showsOnBoth(host, guest, (r) => r[0]?.includes('GRONAK version'), 'the exit screen');
  const [a, b] = [await downloadRecording(host), await downloadRecording(guest)];
  assert.equal(a, b, 'the two pages hold the same recording');
  assert.match(a, /^gronak-replay 2\nversus\n[\s\S]*\nkey2 /);
  writeFileSync(path.join(dir, 'match.rec'), a);
  const trace = execFileSync(nativeBinary, ['--replay', path.join(dir, 'match.rec'), '--headless'], { encoding: 'utf8' });
  assert.ok(trace.includes(`|${bout[1]}|`), 'the native playback shows the bout as the pages did');
  for (const page of [host, guest]) assert.deepEqual(problems(page), []);
  await closeAll(host, guest);
});

test('a terminal hosts by code and a page joins it by its link: both play one match, screen for screen', { skip: skip || (!have('tmux') && 'no tmux') }, async () => {
  const socket = `gronak-online-${process.pid}`;
  const home = mkdtempSync(path.join(dir, 'terminal-'));
  execFileSync('tmux', ['-L', socket, 'new-session', '-d', '-s', 'host', '-x', '80', '-y', '24',
    `env XDG_CONFIG_HOME=${home} XDG_STATE_HOME=${home} ${nativeBinary} --online --meet ${broker.mqtt} --lang fr; sleep 30`]);
  try {
    const code = /[A-HJKMNP-Z2-9]{4}-[A-HJKMNP-Z2-9]{4}/.exec(await terminalShows(socket,
      (screen) => /Code de la partie/.test(screen) && /[A-HJKMNP-Z2-9]{4}-[A-HJKMNP-Z2-9]{4}/.test(screen), 'its code'))[0];
    const guest = await openPage(browser, `${site.url}?meet=${broker.ws}&join=${code.replace('-', '')}`,
      { context: await inLanguage('fr') });
    await met(guest, 'fr', false);
    await terminalShows(socket, (screen) => /ping:\d+ms retard:2$/m.test(screen), 'the round trip');
    // Past the intro (the page's key), to the menu and the bout's screen (the terminal's).
    await guest.waitForTimeout(4500);
    await guest.keyboard.press('x');
    await waitRows(guest, (r) => r[2]?.includes('Fight !'), 'the menu');
    await terminalShows(socket, (screen) => screen.includes('Fight !'), 'the menu');
    assert.deepEqual(terminalRows(socket), await rows(guest), 'the same menu on both');
    execFileSync('tmux', ['-L', socket, 'send-keys', '-t', 'host', 'Enter']);
    await waitRows(guest, (r) => r[0]?.includes('Manche : 1'), 'the bout screen');
    await terminalShows(socket, (screen) => screen.includes('Manche : 1'), 'the bout screen');
    assert.deepEqual(terminalRows(socket), await rows(guest), 'the same bout screen on both');
    assert.deepEqual(problems(guest), []);
    await guest.context().close();
  } finally {
    try { execFileSync('tmux', ['-L', socket, 'kill-server']); } catch { /* gone already */ }
  }
});

test('the link joins by itself; a third page with it is told the match is full', { skip }, async () => {
  const { host, link, code } = await hostByCode(`${site.url}?meet=${broker.ws}`, 'en');
  const guest = await openPage(browser, link, { context: await inLanguage('fr') });
  await met(host, 'en', false);
  await met(guest, 'fr', false);
  // The guest's address forgets the spent code.
  assert.equal(new URL(guest.url()).searchParams.get('join'), null);
  await host.waitForTimeout(4500);
  await guest.keyboard.press('x');
  await waitRows(host, (r) => r[2]?.includes('Fight!'), 'the menu (host, in English)');
  await waitRows(guest, (r) => r[2]?.includes('Fight !'), 'the menu (guest, in French)');

  for (const lang of ['fr', 'en']) {
    const third = await openPage(browser, link, { context: await inLanguage(lang) });
    await waitMessage(third, lang === 'fr' ? `La partie ${code} est complète : demande un nouveau code à l'autre joueur.`
      : `Match ${code} is full: ask the other player for a new code.`);
    assert.equal(await third.isHidden('#net-panel'), true);
    // The third plays on alone; the match is undisturbed.
    await waitRows(third, (r) => r[0] !== '', 'the third page\'s own game');
    assert.deepEqual(problems(third), []);
    await closeAll(third);
  }
  // The match goes on, both ways.
  await guest.keyboard.press('ArrowDown');
  await showsOnBoth(host, guest, (r) => markerRow(r) === 4, 'the marker moved by the guest');
  await host.keyboard.press('ArrowUp');
  await showsOnBoth(host, guest, (r) => markerRow(r) === 3, 'the marker moved by the host');
  for (const page of [host, guest]) assert.deepEqual(problems(page), []);
  await closeAll(host, guest);
});

test('a site that sends every match through its TURN relay: the pages meet there, and say so', { skip }, async () => {
  const { host, code } = await hostByCode(relaySite.url, 'en');
  // The relay's addresses only, in the offer the meeting point keeps.
  const offer = await retained(code);
  const sdp = Buffer.from(/\nsdp (.*)/.exec(offer)[1], 'base64').toString();
  assert.match(sdp, /typ relay/);
  assert.doesNotMatch(sdp, /typ host/);
  const guest = await joinByCode(relaySite.url, code, 'fr');
  await met(host, 'en', true);
  await met(guest, 'fr', true);
  // One game through the relay, each side in its own language.
  await host.waitForTimeout(4500);
  await host.keyboard.press('x');
  await waitRows(host, (r) => r[2]?.includes('Fight!'), 'the menu (host, in English)');
  await waitRows(guest, (r) => r[2]?.includes('Fight !'), 'the menu (guest, in French)');
  await guest.keyboard.press('ArrowDown');
  await showsOnBoth(host, guest, (r) => markerRow(r) === 4, 'the marker moved by the guest');
  assert.equal(await downloadRecording(host), await downloadRecording(guest), 'the two pages hold the same recording');
  for (const page of [host, guest]) assert.deepEqual(problems(page), []);
  await closeAll(host, guest);
});

const said = {
  fr: { unknown: (c) => `Code inconnu : ${c}`, silent: (u) => `Le point de rencontre ${u} ne répond pas.`,
    noMatch: 'La connexion avec l\'autre joueur ne s\'est pas faite en 15 s : essayez sur le même réseau, ou avec un relais (TURN).',
    notACode: 'Ce n\'est pas un code : il a 8 lettres et chiffres, comme K7QX-M2P4.' },
  en: { unknown: (c) => `Unknown code: ${c}`, silent: (u) => `The meeting point ${u} does not answer.`,
    noMatch: 'The connection to the other player did not form within 15 s: try on the same network, or with a relay (TURN).',
    notACode: 'That is not a code: it has 8 letters and digits, like K7QX-M2P4.' },
};

// Told within `seconds` of `since`, on the message line, the panel gone.
async function toldWithin(page, text, since, seconds) {
  await waitMessage(page, text, seconds * 1000);
  const took = (Date.now() - since) / 1000;
  assert.ok(took < seconds, `told after ${took} s`);
  assert.equal(await page.isHidden('#net-panel'), true);
  return took;
}

test('a code nobody offers, or one given up, is unknown within 10 s; what is no code is said to be none', { skip }, async () => {
  for (const lang of ['fr', 'en']) {
    const since = Date.now();
    const page = await openPage(browser, `${site.url}?meet=${broker.ws}&join=K7QXM2P4`, { context: await inLanguage(lang) });
    await toldWithin(page, said[lang].unknown('K7QX-M2P4'), since, 10);
    // The page plays on.
    await waitRows(page, (r) => r[0] !== '', 'the page\'s own game');
    await page.click('#net-play');
    await page.waitForFunction(() => document.getElementById('net-code').value !== '');
    const own = await page.inputValue('#net-code');
    await page.fill('#net-code-in', 'K7QX-M2P0');
    await page.press('#net-code-in', 'Enter');
    await waitMessage(page, said[lang].notACode);
    // A code nobody offers, typed by a page that offered its own: its own
    // is given up, and its game is the player's again.
    await page.fill('#net-code-in', 'k7qx-m2p4');
    await page.press('#net-code-in', 'Enter');
    await toldWithin(page, said[lang].unknown('K7QX-M2P4'), Date.now(), 10);
    assert.equal(await retained(own), '');
    await waitRows(page, (r) => !r.some((l) => /PARTIE EN RESEAU|NETWORK MATCH/.test(l)), 'the page\'s own game again');
    assert.deepEqual(problems(page), []);
    await closeAll(page);
  }
  // A host that gives up (Esc on its meeting screen) clears its offer.
  const { host, code, link } = await hostByCode(`${site.url}?meet=${broker.ws}`);
  await waitRows(host, (r) => r.some((l) => l.includes("En attente d'un")), 'the host waits');
  await host.click('#lcd');
  await host.keyboard.press('Escape');
  await waitRows(host, (r) => !r.some((l) => l.includes("En attente d'un")), 'the host gave up');
  await host.waitForTimeout(300);
  assert.equal(await retained(code), '', 'the offer is cleared');
  const since = Date.now();
  const late = await openPage(browser, link);
  await toldWithin(late, said.fr.unknown(code), since, 10);
  await closeAll(host, late);
  // A host whose page is closed leaves no offer behind either.
  const gone = await hostByCode(`${site.url}?meet=${broker.ws}`);
  assert.notEqual(await retained(gone.code), '');
  await closeAll(gone.host);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await retained(gone.code), '', 'the closed page\'s offer is cleared');
});

test('a meeting point that does not answer is named within 10 s, a silent one as a closed one', { skip }, async () => {
  // One that takes the connection and never says a word; and no one at all.
  const sockets = [];
  const silent = net.createServer((socket) => sockets.push(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  const closed = await freePort();
  try {
    for (const [url, lang] of [[`ws://127.0.0.1:${silent.address().port}`, 'fr'], [`ws://127.0.0.1:${closed}`, 'en']]) {
      let since = Date.now();
      const host = await openPage(browser, `${site.url}?meet=${url}`, { context: await inLanguage(lang) });
      await host.click('#net-play');
      await toldWithin(host, said[lang].silent(url), since, 10);
      // No match was started: the page plays on as before.
      await waitRows(host, (r) => !r.some((l) => l.includes('PARTIE EN RESEAU') || l.includes('ONLINE')), 'no meeting screen');
      since = Date.now();
      const guest = await openPage(browser, `${site.url}?meet=${url}&join=K7QXM2P4`, { context: await inLanguage(lang) });
      await toldWithin(guest, said[lang].silent(url), since, 10);
      for (const page of [host, guest]) assert.deepEqual(problems(page), []);
      await closeAll(host, guest);
    }
  } finally {
    for (const s of sockets) s.destroy();
    silent.close();
  }
});

test('two pages that cannot connect (a relay that refuses them) both say so in the same words within 15 s', { skip }, async () => {
  const badDir = path.join(dir, 'site-bad-relay');
  cpSync(siteDir, badDir, { recursive: true });
  writeFileSync(path.join(badDir, 'online.json'), JSON.stringify({
    meet: broker.ws, turn: turn.url, turnUser, turnPassword: 'wrong', relayOnly: true }));
  const badSite = await serveSite(badDir);
  try {
    const { host, code } = await hostByCode(badSite.url, 'fr');
    const guest = await joinByCode(badSite.url, code, 'fr');
    // From the answer sent: the guest's "Connecting…".
    await guest.waitForFunction(() => document.getElementById('net-status').textContent === 'Connexion…');
    const since = Date.now();
    await Promise.all([toldWithin(host, said.fr.noMatch, since, 17), toldWithin(guest, said.fr.noMatch, since, 17)]);
    // The message stays: the game's own ending does not say another thing.
    await host.waitForTimeout(1000);
    for (const page of [host, guest]) assert.equal(await page.textContent('#message'), said.fr.noMatch);
    await waitRows(host, (r) => !r.some((l) => l.includes("En attente d'un")), 'the host left its meeting screen');
    await closeAll(host, guest);
  } finally {
    badSite.close();
  }
});

test('hostile messages on a code\'s topics change nothing: junk, huge, other versions, a second answer', { skip }, async () => {
  const { host, code } = await hostByCode(`${site.url}?meet=${broker.ws}`);
  const offer = await retained(code);
  const id = /\nid ([0-9a-f]{16})/.exec(offer)[1];
  // A browser's answer, though to another offer of the same shape: a host
  // that took it would try to meet someone who is not there, and never
  // the player.
  const strangerPage = await openPage(browser, site.url);
  const strangerSdp = await strangerPage.evaluate(async () => {
    const [a, b] = [new RTCPeerConnection(), new RTCPeerConnection()];
    for (const pc of [a, b]) {
      pc.createDataChannel('inputs', { negotiated: true, id: 0, ordered: false, maxRetransmits: 0 });
      pc.createDataChannel('control', { negotiated: true, id: 1 });
    }
    await a.setLocalDescription(await a.createOffer());
    await b.setRemoteDescription(a.localDescription);
    await b.setLocalDescription(await b.createAnswer());
    const sdp = b.localDescription.sdp;
    a.close();
    b.close();
    return sdp;
  });
  const answer = ({ head = 'gronak-meet 1', game = '1.0.0', to = id } = {}) =>
    `${head}\nkind answer\ngame ${game}\nid 0123456789abcdef\nto ${to}\nsdp ${Buffer.from(strangerSdp).toString('base64')}\n`;
  const client = await stranger();
  const publish = (topicName, payload, options = { qos: 1 }) => new Promise((resolve) => client.publish(topicName, payload, options, resolve));
  const hostile = [Buffer.from([0, 255, 10, 13, 0x80]), 'gronak-meet 1\n', Buffer.alloc(1024 * 1024, 'A'), Buffer.alloc(200 * 1024, 'B'),
    answer({ game: '0.9.0' }), answer({ to: 'fedcba9876543210' }), answer({ head: 'gronak-meet 2' }),
    answer().replace('\nkind answer', '\nkind answer\nkind offer')];
  for (const payload of hostile) await publish(topic(code, 'answer'), payload);
  await host.waitForTimeout(1000);
  assert.equal(await host.textContent('#net-status'), 'Donne ce code ou ce lien à l\'autre joueur, ou tape ici le sien.');
  assert.match(await retained(code), new RegExp(`\\nid ${id}(\\n|$)`), 'the offer still waits');

  const guest = await joinByCode(`${site.url}?meet=${broker.ws}`, code);
  await Promise.all([host, guest].map((page) => met(page, 'fr', false)));
  // A second answer, well made, after the first: the match goes on.
  await publish(topic(code, 'answer'), answer());
  await host.waitForTimeout(4500);
  await host.keyboard.press('x');
  await showsOnBoth(host, guest, (r) => r[2]?.includes('Fight !'), 'the menu');
  await guest.keyboard.press('ArrowDown');
  await showsOnBoth(host, guest, (r) => markerRow(r) === 4, 'the marker moved by the guest');
  client.end(true);
  for (const page of [host, guest]) assert.deepEqual(problems(page), []);
  await closeAll(host, guest, strangerPage);
});

test('an offer of another GRONAK is told with both versions, and the page plays on', { skip }, async () => {
  const client = await stranger();
  const code = 'M2P4K7QX';
  const sdp = Buffer.from('v=0\r\n').toString('base64');
  await new Promise((resolve) => client.publish(topic(code, 'offer'),
    `gronak-meet 1\nkind offer\ngame 0.9.0\nid 0123456789abcdef\nsdp ${sdp}\n`, { qos: 1, retain: true }, resolve));
  try {
    for (const [lang, text] of [['fr', 'L\'autre joueur a GRONAK 0.9.0 et celui-ci GRONAK 1.0.0 : il faut la même version des deux côtés.'],
      ['en', 'The other player has GRONAK 0.9.0 and this is GRONAK 1.0.0: both need the same version.']]) {
      const since = Date.now();
      const page = await openPage(browser, `${site.url}?meet=${broker.ws}&join=${code}`, { context: await inLanguage(lang) });
      await toldWithin(page, text, since, 10);
      assert.deepEqual(problems(page), []);
      await closeAll(page);
    }
  } finally {
    await new Promise((resolve) => client.publish(topic(code, 'offer'), '', { qos: 1, retain: true }, resolve));
    client.end(true);
  }
});

test('a meeting point restarted while the host waits, its messages lost: the host connects again and offers its code again', { skip }, async () => {
  const { host, code } = await hostByCode(`${site.url}?meet=${broker.ws}`);
  broker.child.kill('SIGKILL');
  await new Promise((resolve) => broker.child.once('exit', resolve));
  // The same ports, a broker that remembers nothing.
  for (let tries = 0; ; ++tries) {
    try {
      broker = await startBroker(broker.ports);
      break;
    } catch (error) {
      if (tries === 20) throw error;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
  const end = Date.now() + 10000;
  while (!(await retained(code))) assert.ok(Date.now() < end, 'the offer is back at the meeting point');
  const guest = await joinByCode(`${site.url}?meet=${broker.ws}`, code);
  await Promise.all([host, guest].map((page) => met(page, 'fr', false)));
  for (const page of [host, guest]) assert.deepEqual(problems(page), []);
  await closeAll(host, guest);
});

test('without a meeting point Play online makes an invitation link as before, and fetches neither the client nor the messages', { skip }, async () => {
  const page = await openPage(browser, site.url);
  const fetched = [];
  page.context().on('request', (r) => fetched.push(new URL(r.url()).pathname));
  await page.click('#net-play');
  await page.waitForFunction(() => document.getElementById('net-invite').value.includes('#join='));
  assert.equal(await page.isHidden('#net-meet'), true);
  assert.deepEqual(fetched.filter((f) => /mqtt|meeting/.test(f)), []);
  assert.deepEqual(problems(page), []);
  await closeAll(page);
});

test('a meeting point that is no WebSockets address is refused by name, and Play online makes an invitation link', { skip }, async () => {
  for (const [lang, text] of [['fr', 'Réglage refusé, meet : http://example.org/'], ['en', 'Setting refused, meet: http://example.org/']]) {
    const page = await openPage(browser, `${site.url}?meet=http://example.org/`, { context: await inLanguage(lang) });
    await page.click('#net-play');
    await waitMessage(page, text);
    await page.waitForFunction(() => document.getElementById('net-invite').value.includes('#join='));
    assert.deepEqual(problems(page), []);
    await closeAll(page);
  }
});

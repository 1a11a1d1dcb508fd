// Two pages in two homes, each behind a router of its own that does NAT
// and drops what nobody asked for, as home routers do, meet by a code
// through a meeting point on the public side: network namespaces of the
// test's own (removed however it ends), a broker, a STUN and TURN server and
// the site on 203.0.113.1, and Chromium started inside each home. Through
// STUN the two pages punch through both NATs and meet directly; with the
// site sending every match through the relay, they meet there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, writeFileSync, rmSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { siteDir, chromiumPath, locale, rows, waitRows, nativeBinary, terminalRows, terminalShows } from './support.mjs';

const run = (command, args, input) => execFileSync(command, args, { stdio: ['pipe', 'pipe', 'pipe'], input });
const can = (() => {
  try {
    run('sh', ['-c', 'command -v mosquitto && command -v turnserver && command -v nft && command -v ip']);
    const probe = `gonprobe${process.pid}`;
    run('ip', ['netns', 'add', probe]);
    run('ip', ['netns', 'del', probe]);
    return true;
  } catch {
    return false;
  }
})();
const skip = can ? false : 'needs root, network namespaces, nftables, mosquitto and coturn';

const tag = `gon${process.pid}`;
const ns = { pub: `${tag}pub`, r1: `${tag}r1`, h1: `${tag}h1`, r2: `${tag}r2`, h2: `${tag}h2` };
const dir = mkdtempSync(path.join(tmpdir(), 'gronak-online-nat-'));
const children = [];
let made = false;
function removeAll() {
  for (const c of children) c.kill('SIGKILL');
  if (!made) return;
  made = false;
  for (const name of Object.values(ns)) {
    try { run('ip', ['netns', 'del', name]); } catch { /* gone already */ }
  }
}
process.on('exit', removeAll);
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => { removeAll(); process.exit(1); });

const inNs = (name, command, args) => run('ip', ['netns', 'exec', name, command, ...args]);
const ip = (name, ...args) => run('ip', ['-n', name, ...args]);

// A home's router: NAT outwards, and nothing in that nobody asked for
// (its own chains, named after no nft keyword).
function routerRules(router) {
  run('ip', ['netns', 'exec', router, 'nft', '-f', '-'], `
table ip homenat {
  chain outward { type nat hook postrouting priority 100; oifname "wan" masquerade; }
}
table inet homefilter {
  chain passing { type filter hook forward priority 0; policy drop; iifname "lan" accept; ct state established,related accept; }
  chain arriving { type filter hook input priority 0; policy drop; iifname "lo" accept; iifname "lan" accept; ct state established,related accept; }
}
`);
}

function start(name, command, args) {
  const child = spawn('ip', ['netns', 'exec', name, command, ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
  child.stderr.resume();
  children.push(child);
  return child;
}
const pub = '203.0.113.1';
const sitePort = 8000, wsPort = 9001, turnPort = 3478;
const origin = `http://${pub}:${sitePort}/`;

// Chromium inside a home, through a wrapper, as Playwright starts it.
async function browserIn(machine) {
  const wrapper = path.join(dir, `chromium-${machine}`);
  writeFileSync(wrapper, `#!/bin/sh\nexec ip netns exec ${machine} ${chromiumPath} "$@"\n`);
  chmodSync(wrapper, 0o755);
  // The site is on a plain-http address: a secure context for the page's
  // Web Locks and service worker all the same.
  return chromium.launch({ executablePath: wrapper, args: [`--unsafely-treat-insecure-origin-as-secure=${origin.slice(0, -1)}`] });
}

let b1, b2;
before(async () => {
  if (skip) return;
  made = true;
  for (const name of Object.values(ns)) run('ip', ['netns', 'add', name]);
  for (const name of Object.values(ns)) ip(name, 'link', 'set', 'lo', 'up');
  ip(ns.pub, 'link', 'add', 'br0', 'type', 'bridge');
  ip(ns.pub, 'addr', 'add', `${pub}/24`, 'dev', 'br0');
  ip(ns.pub, 'link', 'set', 'br0', 'up');
  for (const [router, machine, number] of [[ns.r1, ns.h1, 1], [ns.r2, ns.h2, 2]]) {
    ip(ns.pub, 'link', 'add', `pw${number}`, 'type', 'veth', 'peer', 'name', 'wan', 'netns', router);
    ip(ns.pub, 'link', 'set', `pw${number}`, 'master', 'br0', 'up');
    ip(router, 'addr', 'add', `203.0.113.${10 + number}/24`, 'dev', 'wan');
    ip(router, 'link', 'set', 'wan', 'up');
    ip(router, 'link', 'add', 'lan', 'type', 'veth', 'peer', 'name', 'eth0', 'netns', machine);
    ip(router, 'addr', 'add', `192.168.${number}.1/24`, 'dev', 'lan');
    ip(router, 'link', 'set', 'lan', 'up');
    ip(machine, 'addr', 'add', `192.168.${number}.2/24`, 'dev', 'eth0');
    ip(machine, 'link', 'set', 'eth0', 'up');
    ip(machine, 'route', 'add', 'default', 'via', `192.168.${number}.1`);
    inNs(router, 'sysctl', ['-qw', 'net.ipv4.ip_forward=1']);
    routerRules(router);
  }
  // The public side: the site (its online.json sending every match through
  // the relay, under relay/), the broker and the relay.
  const site = path.join(dir, 'site');
  cpSync(siteDir, site, { recursive: true });
  cpSync(siteDir, path.join(site, 'relay'), { recursive: true });
  writeFileSync(path.join(site, 'relay', 'online.json'), JSON.stringify({
    meet: `ws://${pub}:${wsPort}`, turn: `turn:${pub}:${turnPort}`, turnUser: 'player', turnPassword: 'not-a-secret', relayOnly: true }));
  start(ns.pub, 'python3', ['-m', 'http.server', String(sitePort), '--bind', pub, '--directory', site]);
  writeFileSync(path.join(dir, 'mosquitto.conf'), [`listener 1883 ${pub}`, 'protocol mqtt', `listener ${wsPort} ${pub}`,
    'protocol websockets', 'socket_domain ipv4', 'allow_anonymous true', 'persistence false', ''].join('\n'));
  start(ns.pub, 'mosquitto', ['-c', path.join(dir, 'mosquitto.conf')]);
  writeFileSync(path.join(dir, 'turn.conf'), [`listening-port=${turnPort}`, `listening-ip=${pub}`, `relay-ip=${pub}`,
    'min-port=49152', 'max-port=49252', 'lt-cred-mech', 'user=player:not-a-secret', 'realm=example.org', 'no-tls', 'no-dtls',
    'no-cli', 'fingerprint', `userdb=${path.join(dir, 'turndb')}`, `pidfile=${path.join(dir, 'turn.pid')}`, 'no-stdout-log',
    `log-file=${path.join(dir, 'turn.log')}`, ''].join('\n'));
  start(ns.pub, 'turnserver', ['-c', path.join(dir, 'turn.conf')]);
  // Up once a home reaches the site, the broker's WebSockets and the relay.
  const reached = () => {
    try {
      inNs(ns.h1, 'python3', ['-c', `import socket
for p in (${sitePort}, ${wsPort}, ${turnPort}): socket.create_connection(("${pub}", p), 1).close()`]);
      return true;
    } catch {
      return false;
    }
  };
  for (const end = Date.now() + 10000; !reached(); await new Promise((r) => setTimeout(r, 100)))
    if (Date.now() > end) throw new Error('the public side does not answer from home 1');
  [b1, b2] = [await browserIn(ns.h1), await browserIn(ns.h2)];
});
after(async () => {
  await b1?.close();
  await b2?.close();
  removeAll();
  rmSync(dir, { recursive: true, force: true });
});

const ping = (relayed) => new RegExp(`^ping:\\d+ms retard:2${relayed ? ' relais' : ''}$`);
async function meet(url, relayed) {
  const host = await (await b1.newContext({ locale })).newPage();
  const guest = await (await b2.newContext({ locale })).newPage();
  const problems = [];
  for (const page of [host, guest]) page.on('pageerror', (e) => problems.push(e.message));
  await host.goto(url);
  await host.click('#net-play');
  await host.waitForFunction(() => document.getElementById('net-link').value.includes('join='), null, { timeout: 20000 });
  await guest.goto(await host.inputValue('#net-link'));
  const since = Date.now();
  for (const page of [host, guest]) {
    await page.waitForFunction((p) => new RegExp(p).test(document.getElementById('net-ping').textContent), ping(relayed).source,
      { timeout: 20000 });
  }
  const took = Date.now() - since;
  // One game on both sides: the intro's key, then the menu moved by the guest.
  await host.waitForTimeout(4500);
  await host.keyboard.press('x');
  await Promise.all([host, guest].map((p) => waitRows(p, (r) => r[2]?.includes('Fight !'), 'the menu')));
  await guest.keyboard.press('ArrowDown');
  await Promise.all([host, guest].map((p) => waitRows(p, (r) => r[3]?.includes('\u2588'), 'the marker moved')));
  assert.deepEqual(await rows(host), await rows(guest));
  assert.deepEqual(problems, []);
  await host.context().close();
  await guest.context().close();
  return took;
}

test('two homes behind NATs meet by a code and play directly, through STUN', { skip }, async () => {
  const took = await meet(`${origin}?meet=ws://${pub}:${wsPort}&stun=stun:${pub}:${turnPort}`, false);
  console.log(`from the link opened to the round trip shown on both: ${took} ms`);
});

test('two homes behind NATs meet by a code through the site\'s relay, and say so', { skip }, async () => {
  const took = await meet(`${origin}relay/`, true);
  console.log(`from the link opened to the round trip shown on both, through TURN: ${took} ms`);
});

test('a terminal in one home hosts by a code, a page in the other joins it through STUN: one match on both', { skip }, async () => {
  const socket = `gronak-nat-${process.pid}`;
  const home = mkdtempSync(path.join(dir, 'terminal-'));
  execFileSync('tmux', ['-L', socket, 'new-session', '-d', '-s', 'host', '-x', '80', '-y', '24',
    `ip netns exec ${ns.h1} env XDG_CONFIG_HOME=${home} XDG_STATE_HOME=${home} ${nativeBinary} --online`
    + ` --meet mqtt://${pub}:1883 --stun stun:${pub}:${turnPort} --lang fr; sleep 30`]);
  try {
    const shape = /[A-HJKMNP-Z2-9]{4}-[A-HJKMNP-Z2-9]{4}/;
    const code = shape.exec(await terminalShows(socket, (screen) => /Code de la partie/.test(screen) && shape.test(screen), 'its code'))[0];
    const guest = await (await b2.newContext({ locale })).newPage();
    const problems = [];
    guest.on('pageerror', (e) => problems.push(e.message));
    await guest.goto(`${origin}?meet=ws://${pub}:${wsPort}&stun=stun:${pub}:${turnPort}&join=${code.replace('-', '')}`);
    await guest.waitForFunction((p) => new RegExp(p).test(document.getElementById('net-ping').textContent), ping(false).source,
      { timeout: 20000 });
    await terminalShows(socket, (screen) => /ping:\d+ms retard:2$/m.test(screen), 'the round trip of a direct pair');
    // The intro's key from the page, the menu's marker moved by the terminal.
    await guest.waitForTimeout(4500);
    await guest.keyboard.press('x');
    await waitRows(guest, (r) => r[2]?.includes('Fight !'), 'the menu');
    execFileSync('tmux', ['-L', socket, 'send-keys', '-t', 'host', 'Down']);
    await waitRows(guest, (r) => r[3]?.includes('\u2588'), 'the marker moved');
    await terminalShows(socket, (screen) => terminalRows(socket)[3]?.includes('\u2588'), 'the marker moved');
    assert.deepEqual(terminalRows(socket), await rows(guest));
    assert.deepEqual(problems, []);
    await guest.context().close();
  } finally {
    try { execFileSync('tmux', ['-L', socket, 'kill-server']); } catch { /* gone already */ }
  }
});

test('without STUN the two homes cannot reach each other: both pages say so within 15 s, in the same words', { skip }, async () => {
  const url = `${origin}?meet=ws://${pub}:${wsPort}`;
  const host = await (await b1.newContext({ locale })).newPage();
  const guest = await (await b2.newContext({ locale })).newPage();
  await host.goto(url);
  await host.click('#net-play');
  await host.waitForFunction(() => document.getElementById('net-link').value.includes('join='), null, { timeout: 20000 });
  await guest.goto(await host.inputValue('#net-link'));
  await guest.waitForFunction(() => document.getElementById('net-status').textContent === 'Connexion…', null, { timeout: 15000 });
  const since = Date.now();
  const told = 'La connexion avec l\'autre joueur ne s\'est pas faite en 15 s : essayez sur le même réseau, ou avec un relais (TURN).';
  await Promise.all([host, guest].map((p) => p.waitForFunction((text) => document.getElementById('message').textContent === text, told,
    { timeout: 20000 })));
  assert.ok(Date.now() - since < 17000, `told after ${Date.now() - since} ms`);
  await host.context().close();
  await guest.context().close();
});

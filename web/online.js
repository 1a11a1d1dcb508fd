// A network match by a short code, through a meeting point (an MQTT broker
// over WebSockets) named by the site's online.json or the page's address
// (?meet=): the first player's page leaves its WebRTC offer there under a
// code, the other's answers it, and the two pages then play over their data
// channels (net.js) as an invitation link's do. Nothing of the game goes
// through the meeting point. The messages are written and read by the
// game's C++ (console/netplay/meeting.*), the same as the terminal's, and
// every one that comes from the meeting point is a stranger's until it reads.
import { t, fill } from './language.js';
import { gathered } from './net.js';

// How long the meeting point is given to take the page's connection, a
// code's offer to come, and the two pages to meet once one has answered.
const BROKER_MS = 5000;
const OFFER_MS = 3000;
const RECONNECT_MS = 1000;
const MEET_MS = 15000;
// No message of the meeting point is larger (meeting.h's max_message).
const MAX_MESSAGE = 16 * 1024;
const KIND = { offer: 0, answer: 1, full: 2 };

// What the page says at each step, each looked up in the page's language
// when it is said.
const texts = {
  reaching: () => t('Connexion au point de rencontre…'),
  yourCode: () => t('Donne ce code ou ce lien à l\'autre joueur, ou tape ici le sien.'),
  looking: (code) => fill(t('Recherche de la partie %s…'), code),
  connecting: () => t('Connexion…'),
  copied: () => t('Copié.'),
  copyByHand: () => t('Copie-le à la main (Ctrl+C).'),
  silent: (url) => fill(t('Le point de rencontre %s ne répond pas.'), url),
  unknown: (code) => fill(t('Code inconnu : %s'), code),
  full: (code) => fill(t('La partie %s est complète : demande un nouveau code à l\'autre joueur.'), code),
  notACode: () => t('Ce n\'est pas un code : il a 8 lettres et chiffres, comme K7QX-M2P4.'),
  noMatch: () => t('La connexion avec l\'autre joueur ne s\'est pas faite en 15 s : essayez sur le même réseau, ou avec un relais (TURN).'),
  version: (theirs, ours) => fill(t('L\'autre joueur a GRONAK %s et celui-ci GRONAK %s : il faut la même version des deux côtés.'), theirs, ours),
  badSetting: (name, value) => fill(t('Réglage refusé, %s : %s'), name, value),
};

// ---------------------------------------------------------------- settings
// The meeting point and the ICE servers: the page's address first, then
// the site's online.json. Null when no meeting point is named.
const schemes = { meet: /^wss?:\/\/[^\s]+$/i, stun: /^stuns?:[^\s@]+$/i, turn: /^turns?:([^\s@:]+@)?[^\s@]+$/i };
async function settings(message) {
  const query = new URLSearchParams(location.search);
  let site = {};
  try {
    const response = await fetch('online.json', { cache: 'no-cache' });
    if (response.ok) site = await response.json();
  } catch {
    site = {};  // no file, or not JSON: no meeting point of the site's
  }
  if (typeof site !== 'object' || site === null) site = {};
  const pick = (name) => {
    const value = query.get(name) ?? (typeof site[name] === 'string' ? site[name] : null);
    if (value === null || value === '') return null;
    if (schemes[name].test(value)) return value;
    message(texts.badSetting(name, value.slice(0, 80)));
    return null;
  };
  const meet = pick('meet');
  if (!meet) return null;
  const iceServers = [];
  const stun = pick('stun');
  if (stun) iceServers.push({ urls: stun });
  const turn = pick('turn');
  if (turn) {
    // turn:USER@HOST:PORT, or the user apart (turnUser); the password is
    // the site's alone, never in a link.
    const [, scheme, user, where] = /^(turns?:)(?:([^@]+)@)?(.+)$/i.exec(turn);
    const username = user ?? (typeof site.turnUser === 'string' ? site.turnUser : '');
    const credential = typeof site.turnPassword === 'string' ? site.turnPassword : '';
    iceServers.push({ urls: scheme + where, username, credential });
  }
  // What a link carries for the other player: what came with this page's
  // address (a site's online.json is the other page's too).
  const carried = {};
  for (const name of ['meet', 'stun', 'turn']) if (query.get(name)) carried[name] = query.get(name);
  // Every match through the relay: players' addresses kept from each other.
  const policy = site.relayOnly === true ? 'relay' : 'all';
  return { meet, carried, rtc: { iceServers, iceTransportPolicy: policy } };
}

// ------------------------------------------------------------ the messages
// The game's own reading and writing of them (meeting.wasm), fetched the
// first time a meeting point is named; null when it cannot be (offline).
let codecLoading = null;
function loadCodec() {
  codecLoading ??= import('./meeting.js').then((module) => module.default()).then(wasm, () => {
    codecLoading = null;
    return null;
  });
  return codecLoading;
}
function wasm(lib) {
  const encoder = new TextEncoder();
  const withStrings = (strings, call) => {
    const pointers = strings.map((text) => {
      const bytes = encoder.encode(text);
      const at = lib._malloc(bytes.length + 1);
      lib.HEAPU8.set(bytes, at);
      lib.HEAPU8[at + bytes.length] = 0;
      return at;
    });
    try {
      return call(...pointers);
    } finally {
      for (const at of pointers) lib._free(at);
    }
  };
  const text = (at) => lib.UTF8ToString(at);
  return {
    version: () => text(lib._gronak_meet_version()),
    newCode() {
      const at = lib._malloc(8);
      crypto.getRandomValues(lib.HEAPU8.subarray(at, at + 8));
      const shown = text(lib._gronak_meet_code(at));
      lib._free(at);
      return shown;
    },
    // The code's 8 characters, or '' when `typed` is none.
    readCode: (typed) => withStrings([typed.slice(0, 64)], (at) => text(lib._gronak_meet_read_code(at))),
    showCode: (code) => withStrings([code], (at) => text(lib._gronak_meet_show_code(at))),
    topic: (code, leaf) => withStrings([code, leaf], (c, l) => text(lib._gronak_meet_topic(c, l))),
    write: (kind, id, to, sdp) => withStrings([id, to, sdp], (i, o, s) => text(lib._gronak_meet_write(kind, i, o, s))),
    // A message that came, as { kind, game, id, to, sdp }; null when it
    // does not read.
    read(bytes) {
      if (bytes.length === 0 || bytes.length > MAX_MESSAGE) return null;
      const at = lib._malloc(bytes.length);
      lib.HEAPU8.set(bytes, at);
      const kind = lib._gronak_meet_parse(at, bytes.length);
      lib._free(at);
      if (kind < 0) return null;
      const field = (n) => text(lib._gronak_meet_field(n));
      return { kind, game: field(0), id: field(1), to: field(2), sdp: field(3) };
    },
  };
}

const hex = (bytes) => Array.from(crypto.getRandomValues(new Uint8Array(bytes)), (b) => b.toString(16).padStart(2, '0')).join('');

// The npm mqtt client's browser build, fetched the first time a match by
// code is asked for.
let mqttLoading = null;
function loadMqtt() {
  mqttLoading ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'mqtt.min.js';
    script.onload = () => resolve(window.mqtt);
    script.onerror = () => { mqttLoading = null; script.remove(); reject(new Error('mqtt.min.js')); };
    document.head.append(script);
  });
  return mqttLoading;
}

// A connection to the meeting point, or null when it does not take one
// within BROKER_MS. `will` is left there should this page go unannounced.
async function reach(url, will) {
  let mqtt;
  try {
    mqtt = await loadMqtt();
  } catch {
    return null;  // offline, and never fetched before
  }
  return new Promise((resolve) => {
    const client = mqtt.connect(url, {
      protocolVersion: 4, clean: true, clientId: `gronak-${hex(8)}`, reconnectPeriod: 0,
      // The page's own timers (mqtt's default makes a worker of a blob,
      // which the page's Content-Security-Policy forbids); a keep-alive that
      // a hidden tab's throttled timers still keep.
      connectTimeout: BROKER_MS, keepalive: 120, timerVariant: 'native', will,
    });
    let settled = false;
    const done = (value) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (!value) client.end(true);
      resolve(value);
    };
    const timer = setTimeout(() => done(null), BROKER_MS);
    client.once('connect', () => {
      // Once in, a connection lost (a stranger's flood that the broker
      // ends it for) is made again, its subscriptions with it.
      client.options.reconnectPeriod = RECONNECT_MS;
      done(client);
    });
    client.once('error', () => done(null));
    client.once('close', () => done(null));
  });
}

const subscribe = (client, topic) => new Promise((resolve) => {
  client.subscribe(topic, { qos: 1 }, (error) => resolve(!error));
});

// --------------------------------------------------------------- the page
export function setUpOnline({ $, message, keysToGame, start, net, say, panel }) {
  const meetPart = $('net-meet'), codeField = $('net-code'), linkField = $('net-link'), codeIn = $('net-code-in');
  // The meeting under way: its connection to the meeting point and its end.
  let meeting = null;

  const show = (hosting) => {
    panel.hidden = false;
    $('net-host').hidden = $('net-guest').hidden = true;
    meetPart.hidden = false;
    for (const el of meetPart.querySelectorAll('[data-host]')) el.hidden = !hosting;
  };
  // A meeting that ends before the two pages meet: the panel goes, and the
  // message line says why.
  const giveUp = (text) => {
    meeting?.leave();
    meeting = null;
    panel.hidden = true;
    message(text);
    keysToGame();
  };
  // The two pages meet through the connection `pc` within MEET_MS, or both
  // say so in the same words and let it go; the same as soon as the
  // browser gives up on the connection itself.
  const meetWithin = (current, pc) => {
    const fail = () => {
      if (meeting !== current) return;
      clearTimeout(current.timer);
      net.fail(texts.noMatch());
      giveUp(texts.noMatch());
    };
    current.timer = setTimeout(fail, MEET_MS);
    pc.addEventListener('connectionstatechange', () => { if (pc.connectionState === 'failed') fail(); });
  };

  // Leaves the meeting point: the offer cleared first where `clear` names
  // it, so that a code no longer leads anywhere.
  const leaving = (client, clear) => () => {
    if (clear) client.publish(clear, '', { qos: 1, retain: true }, () => client.end());
    else client.end();
  };

  // The first player: an offer under a new code. False when no meeting
  // point is named (the invitation link's way then).
  async function host() {
    const where = await settings(message);
    if (!where) return false;
    meeting?.leave();
    show(true);
    codeField.value = linkField.value = codeIn.value = '';
    say(texts.reaching);
    const m = await loadCodec();
    if (!m) { giveUp(texts.silent(where.meet)); return true; }
    const shown = m.newCode(), code = m.readCode(shown), id = hex(8);
    const offerTopic = m.topic(code, 'offer'), answerTopic = m.topic(code, 'answer');
    const current = { leave: () => {}, hosting: true };
    meeting = current;
    // A page closed before the match: the broker clears its offer.
    const client = await reach(where.meet, { topic: offerTopic, payload: '', qos: 1, retain: true });
    if (meeting !== current) { client?.end(true); return true; }
    if (!client) { giveUp(texts.silent(where.meet)); return true; }
    current.leave = leaving(client, offerTopic);
    // The game's match first, then its connection, in one turn: the match
    // never sees the one before it let go.
    start(1);
    const pc = net.open(where.rtc);
    await pc.setLocalDescription(await pc.createOffer());
    await gathered(pc);
    if (meeting !== current) return true;
    const offer = m.write(KIND.offer, id, '', pc.localDescription.sdp);
    let taken = false;
    client.on('message', (topic, payload) => {
      if (topic !== answerTopic || taken || meeting !== current) return;
      const answer = m.read(payload);
      if (!answer || answer.kind !== KIND.answer || answer.to !== id || answer.game !== m.version()) return;
      taken = true;
      pc.setRemoteDescription({ type: 'answer', sdp: answer.sdp }).then(() => {
        say(texts.connecting);
        meetWithin(current, pc);
      }, () => { taken = false; });  // no browser's answer: the next may be
    });
    if (!(await subscribe(client, answerTopic))) {
      // The game's match, started, ends with the same words.
      net.fail(texts.silent(where.meet));
      giveUp(texts.silent(where.meet));
      return true;
    }
    net.watch({
      // Met: the code is spent, and says so to whoever tries it now.
      opened() {
        clearTimeout(current.timer);
        if (meeting === current) meeting = null;
        client.publish(offerTopic, m.write(KIND.full, id, '', ''), { qos: 1, retain: true }, () => client.end());
      },
      // Gave up before (Esc on the meeting screen, the page going).
      gone() { if (meeting === current) { clearTimeout(current.timer); current.leave(); meeting = null; } },
    });
    // Connected again after a loss: the broker may have lost the offer too
    // (one restarted without keeping its messages).
    client.on('connect', () => {
      if (meeting === current && !taken) client.publish(offerTopic, offer, { qos: 1, retain: true });
    });
    client.publish(offerTopic, offer, { qos: 1, retain: true }, (error) => {
      if (error || meeting !== current) return;
      codeField.value = shown;
      const link = new URL(location.pathname, location.href);
      for (const [name, value] of Object.entries(where.carried)) link.searchParams.set(name, value);
      link.searchParams.set('join', code);
      linkField.value = link.href;
      say(texts.yourCode);
    });
    return true;
  }

  // The other player: the offer a code leads to, and an answer to it.
  async function join(typed) {
    const where = await settings(message);
    const m = await loadCodec();
    if (!m) { message(texts.silent(where?.meet ?? '')); return; }
    const code = m.readCode(typed);
    if (!code) { message(texts.notACode()); return; }
    const shown = m.showCode(code);
    if (!where) { message(texts.unknown(shown)); return; }
    // A player who offered a code of their own and takes the other's
    // instead: that offer goes, and the game is the player's again until
    // the other's offer is found.
    const hosting = meeting?.hosting;
    meeting?.leave();
    meeting = null;
    if (hosting) start(0);
    show(false);
    say(() => texts.looking(shown));
    const current = { leave: () => {} };
    meeting = current;
    const client = await reach(where.meet, undefined);
    if (meeting !== current) { client?.end(true); return; }
    if (!client) { giveUp(texts.silent(where.meet)); return; }
    current.leave = leaving(client, null);
    const offerTopic = m.topic(code, 'offer'), answerTopic = m.topic(code, 'answer');
    let taken = false;
    client.on('message', async (topic, payload) => {
      if (topic !== offerTopic || taken || meeting !== current) return;
      const offer = m.read(payload);
      if (!offer || offer.kind === KIND.answer) return;
      if (offer.kind === KIND.full) { giveUp(texts.full(shown)); return; }
      if (offer.game !== m.version()) { giveUp(texts.version(offer.game, m.version())); return; }
      taken = true;
      clearTimeout(current.timer);
      start(2);
      const pc = net.open(where.rtc);
      try {
        await pc.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
        await pc.setLocalDescription(await pc.createAnswer());
      } catch {
        // An offer no browser made.
        net.fail(texts.unknown(shown));
        giveUp(texts.unknown(shown));
        return;
      }
      await gathered(pc);
      if (meeting !== current) return;
      const answer = m.write(KIND.answer, hex(8), offer.id, pc.localDescription.sdp);
      net.watch({
        opened() {
          clearTimeout(current.timer);
          if (meeting === current) meeting = null;
          client.end();
        },
        gone() { if (meeting === current) { clearTimeout(current.timer); current.leave(); meeting = null; } },
      });
      client.publish(answerTopic, answer, { qos: 1 }, (error) => {
        if (error || meeting !== current) return;
        say(texts.connecting);
        meetWithin(current, pc);
      });
    });
    if (!(await subscribe(client, offerTopic))) { giveUp(texts.silent(where.meet)); return; }
    // A code's offer is kept at the meeting point: it comes at once, or
    // there is none.
    current.timer = setTimeout(() => { if (!taken && meeting === current) giveUp(texts.unknown(shown)); }, OFFER_MS);
  }

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(linkField.value);
      say(texts.copied);
    } catch {
      linkField.focus();
      linkField.select();
      say(texts.copyByHand);
    }
  };
  $('net-link-copy').addEventListener('click', copy);
  const joinTyped = () => { if (codeIn.value.trim()) join(codeIn.value); };
  $('net-join').addEventListener('click', joinTyped);
  codeIn.addEventListener('keydown', (event) => { if (event.key === 'Enter') joinTyped(); });

  return {
    host,
    // The page was opened with ?join=CODE: it joins, and its address
    // forgets the code, which is spent once used.
    invited() {
      const query = new URLSearchParams(location.search);
      const code = query.get('join') ?? '';
      query.delete('join');
      const rest = query.toString();
      history.replaceState(null, '', location.pathname + (rest ? `?${rest}` : '') + location.hash);
      join(code);
    },
  };
}

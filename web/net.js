// A network match in the page: two browsers meet over a WebRTC data channel
// with no server of ours. The first makes an invitation link that carries its
// offer; the second opens it and shows an answer code, which the first pastes.
// The game's C++ speaks to the channel through `page.net` (the transport of
// console/web/web_transport.cpp), exactly as it speaks to ENet natively.
import { t, onLanguage } from './language.js';

const INVITE = '#join=';
// No packet of the game is larger (console/netplay/transport.h), nor more of them
// waiting than a tick could bring.
const MAX_PACKET = 1024;
const MAX_WAITING = 64;
// An offer or answer of more than this is no browser's.
const MAX_CODE = 8192;
// A browser on the same network gathers its addresses in a blink; this is
// the longest it is waited for.
const GATHERING_MS = 5000;
// Two pages that can reach each other connect in a blink too: a connection
// not made this long after the last step is not coming.
const CONNECTING_MS = 15000;
// The offers of the matches played in this browser, by their ICE user name,
// so that an invitation opened again is said to be used: the last few.
const USED = 'gronak-used-invitations';
const KEPT_USED = 32;
const ufragOf = (sdp) => /a=ice-ufrag:(\S+)/.exec(sdp ?? '')?.[1] ?? null;
function usedOffers() {
  try {
    const list = JSON.parse(localStorage.getItem(USED) ?? '[]');
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}
function markUsed(sdp) {
  const id = ufragOf(sdp);
  if (!id) return;
  try {
    localStorage.setItem(USED, JSON.stringify([...usedOffers().filter((x) => x !== id), id].slice(-KEPT_USED)));
  } catch {
    // A full storage keeps the game, not this list.
  }
}

// ----------------------------------------------------------- the transport
// States as the game counts them: 0 connecting, 1 open, 2 closed; and why
// it closed: 1 the other page let the channels go (its tab closed), else 0.
const CONNECTING = 0, OPEN = 1, CLOSED = 2;
const PEER_LEFT = 1;

// `onClosed` hears of a line that closed by itself (the other page, a failed
// connection), not by hangUp.
function transport(onOpen, onClosed) {
  let pc = null, inputs = null, control = null, closed = false, met = false, why = 0;
  // A match by code (online.js) hears when the two pages meet, or part
  // before; says why when it ends the link itself (`failure`); and the line
  // beside the screen says when the pair of addresses chosen is a relay's.
  let watcher = null, failure = '', relay = false;
  // Before a connection is made, the match waits for one; hanging up then
  // ends it.
  const inbox = [];
  let sent = 0, received = 0;
  const take = (event) => {
    const bytes = new Uint8Array(event.data);
    received += bytes.length;
    if (bytes.length <= MAX_PACKET && inbox.length < MAX_WAITING) inbox.push(bytes);
  };
  const channel = (label, options) => {
    // Negotiated, so that both sides have both at once, in the same order.
    const c = pc.createDataChannel(label, { negotiated: true, ...options });
    c.binaryType = 'arraybuffer';
    c.onmessage = take;
    // A channel of a connection let go meanwhile says nothing of this one.
    // Once met, channels that close under an open connection were closed
    // by the other page; a line lost fails its connection instead.
    c.onclose = () => {
      if ((c !== inputs && c !== control) || closed) return;
      if (met && pc?.connectionState !== 'failed') why = PEER_LEFT;
      closed = true;
      onClosed();
    };
    c.onopen = () => {
      if (inputs?.readyState !== 'open' || control?.readyState !== 'open') return;
      met = true;
      onOpen();
      watcher?.opened?.();
      followPair(pc);
    };
    return c;
  };
  // Whether the pair of candidates the connection chose is a relay's, asked
  // again every few seconds while it lasts (the pair may change).
  const followPair = async (connection) => {
    while (connection === pc && !closed) {
      try {
        relay = await relayedPair(connection);
      } catch {
        relay = false;
      }
      await new Promise((resolve) => { setTimeout(resolve, PAIR_EVERY_MS); });
    }
  };
  return {
    // A fresh peer connection with its two channels: the inputs unordered and
    // never sent again (the game sends them again itself), the rest reliable.
    // `config` names the STUN and TURN servers of a match by code.
    open(config = { iceServers: [] }) {
      this.hangUp();
      closed = met = false;
      why = 0;
      inbox.length = 0;
      sent = received = 0;
      failure = '';
      relay = false;
      const connection = new RTCPeerConnection(config);
      pc = connection;
      inputs = channel('inputs', { id: 0, ordered: false, maxRetransmits: 0 });
      control = channel('control', { id: 1, ordered: true });
      connection.addEventListener('connectionstatechange', () => {
        const gone = connection.connectionState === 'failed' || connection.connectionState === 'closed';
        if (gone && connection === pc && !closed) {
          closed = true;
          onClosed();
        }
      });
      return connection;
    },
    get connection() { return pc; },
    state() {
      if (closed) return CLOSED;
      if (!pc) return CONNECTING;
      return inputs.readyState === 'open' && control.readyState === 'open' ? OPEN : CONNECTING;
    },
    send(bytes, reliable) {
      if (this.state() !== OPEN || bytes.length > MAX_PACKET) return;
      try {
        (reliable ? control : inputs).send(bytes);
        sent += bytes.length;
      } catch {
        closed = true;  // the channel went between the check and the send
      }
    },
    // Copies the next packet into `heap` at `at` (at most `room` bytes);
    // its length, or -1 when none is waiting.
    receive(heap, at, room) {
      const bytes = inbox.shift();
      if (!bytes) return -1;
      if (bytes.length > room) return -1;
      heap.set(bytes, at);
      return bytes.length;
    },
    // The game hears at once that the link is gone; the connection itself
    // goes once what was sent reliably (a goodbye) has left, a second at most.
    hangUp() {
      const connection = pc, channel = control, gone = watcher?.gone;
      pc = null;
      closed = true;
      watcher = null;
      gone?.();
      if (!connection) return;
      const until = performance.now() + 1000;
      const close = () => {
        if (channel?.readyState === 'open' && channel.bufferedAmount > 0 && performance.now() < until) setTimeout(close, 50);
        else connection.close();
      };
      close();
    },
    bytes(which) { return which ? sent : received; },
    relayed() { return relay && !closed; },
    reason() { return failure; },
    // Hears of this connection's meeting (`opened`) or parting (`gone`).
    watch(calls) { watcher = calls; },
    // Gives up on a connection that did not form, saying why.
    fail(text) {
      this.hangUp();
      failure = text;
    },
    whyClosed() { return why; },
  };
}

const PAIR_EVERY_MS = 2000;
async function relayedPair(connection) {
  const stats = await connection.getStats();
  let pair = null;
  stats.forEach((r) => { if (r.type === 'transport' && r.selectedCandidatePairId) pair = stats.get(r.selectedCandidatePairId); });
  if (!pair) stats.forEach((r) => { if (r.type === 'candidate-pair' && r.nominated && r.state === 'succeeded') pair ??= r; });
  if (!pair) return false;
  return stats.get(pair.localCandidateId)?.candidateType === 'relay' || stats.get(pair.remoteCandidateId)?.candidateType === 'relay';
}

// ------------------------------------------------------ offer and answer
// A description travels as its SDP, deflated and in base64url: a link or a
// code to paste, some 600 characters.
async function squeeze(text, back) {
  const stream = new Blob([text]).stream().pipeThrough(back ? new DecompressionStream('deflate') : new CompressionStream('deflate'));
  const reader = stream.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > MAX_CODE) { reader.cancel().catch(() => {}); throw new Error('too long'); }
    parts.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}
const toBase64url = (bytes) => btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const fromBase64url = (text) => Uint8Array.from(atob(text.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));

async function pack(description) {
  return toBase64url(await squeeze(new TextEncoder().encode(description.sdp), false));
}
// The SDP a code or link carries; throws on anything else.
async function unpack(code, type) {
  const text = code.trim();
  if (text.length === 0 || text.length > MAX_CODE || !/^[A-Za-z0-9_-]+$/.test(text)) throw new Error('not a code');
  const sdp = new TextDecoder('utf-8', { fatal: true }).decode(await squeeze(fromBase64url(text), true));
  if (!sdp.startsWith('v=0')) throw new Error('not a description');
  return { type, sdp };
}

// Waits until the connection has gathered its addresses, so that one
// description carries them all.
export function gathered(pc) {
  return new Promise((resolve) => {
    if (pc.iceGatheringState === 'complete') { resolve(); return; }
    const timer = setTimeout(resolve, GATHERING_MS);
    pc.addEventListener('icegatheringstatechange', () => {
      if (pc.iceGatheringState === 'complete') { clearTimeout(timer); resolve(); }
    });
  });
}

// ------------------------------------------------------------------ the UI
// What the page says at each step, in one table, each looked up in the
// page's language when it is said.
const texts = {
  making: () => t('Préparation du lien…'),
  sendInvite: () => t('Envoie ce lien à l\'autre joueur, par le moyen de ton choix ; puis colle ici le code de réponse qu\'il te renverra.'),
  sendAnswer: () => t('Renvoie ce code de réponse au joueur qui t\'a invité.'),
  connecting: () => t('Connexion…'),
  copied: () => t('Copié.'),
  copyByHand: () => t('Copie-le à la main (Ctrl+C).'),
  badInvite: () => t('Ce lien d\'invitation est abîmé : demandes-en un nouveau à l\'autre joueur.'),
  badAnswer: () => t('Ce n\'est pas un code de réponse : colle tout le code que l\'autre joueur a envoyé.'),
  used: () => t('Cette invitation a déjà servi à une partie : demande un nouveau lien à l\'autre joueur.'),
};

// `start(role)` asks the game for a network match: 1 hosts it, 2 joins one;
// 0 gives up the one asked for, back to the game it interrupted.
// What it returns hosts one (host) and joins the one the page's address
// invites to (invitation), if it does.
export function setUpNet(page, { $, message, keysToGame, start }) {
  const panel = $('net-panel'), hostPart = $('net-host'), guestPart = $('net-guest');
  // The panel goes once the two pages meet, or the line fails; the game
  // says the rest. Each page keeps the offer of its match as used.
  let waiting = null;
  const leavePanel = () => {
    clearTimeout(waiting);
    if (panel.hidden) return;
    panel.hidden = true;
    keysToGame();
  };
  const net = transport(() => {
    const pc = net.connection;
    markUsed((pc?.localDescription?.type === 'offer' ? pc.localDescription : pc?.remoteDescription)?.sdp);
    leavePanel();
  }, leavePanel);
  page.net = net;
  const invite = $('net-invite'), answer = $('net-answer'), answerIn = $('net-answer-in');
  const status = $('net-status');
  // The step's text, said again in the other language when the switch turns.
  let said = null;
  const say = (text) => {
    said = text;
    status.textContent = text();
  };
  onLanguage(() => { if (said) status.textContent = said(); });

  const copy = async (field) => {
    try {
      await navigator.clipboard.writeText(field.value);
      say(texts.copied);
    } catch {
      field.focus();
      field.select();
      say(texts.copyByHand);
    }
  };

  // Rewind, Save, Load and the GIF are one side's, not a match's, which
  // both sides play as one game: disabled while a match is on, not inert.
  const sessionButtons = document.querySelectorAll('[data-key="REWIND"], [data-key="SAVE"], [data-key="LOAD"], [data-gif]');
  page.sessionKeys = (work) => {
    for (const button of sessionButtons) button.disabled = !work;
  };

  // The round trip and the input delay, while a match is on.
  const ping = $('net-ping');
  page.status = (text) => {
    ping.textContent = text;
    ping.hidden = text === '';
  };

  // A site or a link that names a meeting point plays by code (online.js).
  let online = null;
  // Offline, and never fetched before: the invitation link's way.
  const byCode = async () => {
    try {
      online ??= (await import('./online.js')).setUpOnline({ $, message, keysToGame, start, net, say, panel });
    } catch {
      return null;
    }
    return online;
  };

  // The first player: an offer, as a link to send; or, by a meeting point,
  // a code.
  async function host() {
    if (await (await byCode())?.host()) return;
    const pc = net.open();
    start(1);
    panel.hidden = false;
    hostPart.hidden = false;
    guestPart.hidden = true;
    $('net-meet').hidden = true;
    invite.value = answerIn.value = '';
    say(texts.making);
    await pc.setLocalDescription(await pc.createOffer());
    await gathered(pc);
    invite.value = location.href.split('#')[0] + INVITE + await pack(pc.localDescription);
    say(texts.sendInvite);
  }

  // The second player: the offer of a link, and an answer to send back. The
  // match starts once the browser takes the offer: a link that carries
  // something else is said to be damaged, and the game goes on as it was.
  async function join(offer) {
    panel.hidden = false;
    hostPart.hidden = true;
    guestPart.hidden = false;
    $('net-meet').hidden = true;
    answer.value = '';
    const pc = net.open();
    say(texts.making);
    try {
      await pc.setRemoteDescription(offer);
      await pc.setLocalDescription(await pc.createAnswer());
    } catch {
      net.hangUp();
      panel.hidden = true;
      message(texts.badInvite());
      return false;
    }
    start(2);
    gathered(pc).then(async () => {
      answer.value = await pack(pc.localDescription);
      say(texts.sendAnswer);
      // This page cannot tell when the other pastes the answer, but it tries
      // the other's addresses at once: with not one it could try by then
      // (names of another network, say), the match is not coming.
      clearTimeout(waiting);
      waiting = setTimeout(() => {
        if (net.connection !== pc || net.state() !== CONNECTING || pc.iceConnectionState !== 'new') return;
        net.hangUp();
        leavePanel();
      }, CONNECTING_MS);
    });
    return true;
  }

  async function connect() {
    const pc = net.connection;
    if (!pc || pc.signalingState !== 'have-local-offer') return;
    try {
      await pc.setRemoteDescription(await unpack(answerIn.value, 'answer'));
      say(texts.connecting);
      keysToGame();
      // Not met by then: the match ends, and the game says what to try.
      clearTimeout(waiting);
      waiting = setTimeout(() => {
        if (net.connection !== pc || net.state() !== CONNECTING) return;
        net.hangUp();
        leavePanel();
      }, CONNECTING_MS);
    } catch {
      say(texts.badAnswer);
    }
  }

  $('net-invite-copy').addEventListener('click', () => copy(invite));
  $('net-answer-copy').addEventListener('click', () => copy(answer));
  $('net-connect').addEventListener('click', connect);
  answerIn.addEventListener('keydown', (event) => { if (event.key === 'Enter') connect(); });
  $('net-close').addEventListener('click', () => {
    panel.hidden = true;
    keysToGame();
  });

  addEventListener('pagehide', () => net.hangUp());
  // An invitation opened: this page joins, as soon as its offer reads.
  const invitation = async () => {
    // A link of a match by code (?join=CODE): the page joins it once it is
    // started, the meeting point answering in its own time.
    if (new URLSearchParams(location.search).has('join')) {
      (await byCode())?.invited();
      return false;
    }
    if (!location.hash.startsWith(INVITE)) return false;
    const code = location.hash.slice(INVITE.length);
    history.replaceState(null, '', location.href.split('#')[0]);
    let offer;
    try {
      offer = await unpack(code, 'offer');
    } catch {
      message(texts.badInvite());
      return false;
    }
    // Its match was played here: the other page is in it, or gone.
    if (usedOffers().includes(ufragOf(offer.sdp))) {
      message(texts.used());
      return false;
    }
    return join(offer);
  };

  return { host, invitation };
}

// One tab keeps the game at a time: the one holding the Web Lock
// "gronak.game", taken as the page opens if no other tab has it, and let go
// when the tab closes. Another tab plays on without keeping, and says so
// with an offer to take the game over: the tab keeping it then writes what
// it has, lets go and hands its game over, and says so in turn.

import { texts } from './texts.js';
import { onLanguage } from './language.js';

const LOCK = 'gronak.game';

let holding = false;
let letGo = null;   // resolves the held lock's promise
let handing = null; // { resolve } while waiting for the game handed over
let asking = null;  // the take-over under way: a second press asks again
const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('gronak') : null;

// Where locks are missing (an old browser), every tab keeps, as before.
const lockable = () => Boolean(navigator.locks);

export const tabs = {
  holding: () => holding || !lockable(),

  // Called once as the page opens, before the game starts: resolves when it
  // is known whether this tab keeps the game.
  claim() {
    if (!lockable()) return Promise.resolve(true);
    return new Promise((known) => {
      navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => hold(lock, known)).catch(() => known(false));
    });
  },

  // Asks the tab keeping the game to let go of it, then holds it: resolves to
  // the game's recording as that tab left it (null where no tab answered, its
  // game being then all in localStorage already).
  takeOver() {
    if (!lockable()) return Promise.resolve(null);
    if (asking) {
      channel?.postMessage({ type: 'let-go' });
      return asking;
    }
    let handed = null;
    const answer = new Promise((resolve) => { handing = { resolve: (text) => { handed = text; resolve(); } }; });
    channel?.postMessage({ type: 'let-go' });
    asking = new Promise((done) => {
      navigator.locks.request(LOCK, (lock) => hold(lock, async () => {
        // The answer is posted before the lock goes; wait a moment for it
        // where the two cross.
        await Promise.race([answer, new Promise((r) => setTimeout(r, 300))]);
        handing = null;
        asking = null;
        done(handed);
      }));
    });
    return asking;
  },

  // The page's part: `letGo()` writes what this tab still has of the game
  // and returns its recording, for the tab taking it over; `taken(text)`
  // plays on from the recording handed over (null: the one kept).
  attach(page) {
    hooks = page;
    const button = document.getElementById('take-over');
    button.addEventListener('click', async () => hooks.taken(await tabs.takeOver()));
  },
};

let hooks = { letGo: () => null, taken: () => {} };

// The offer, over the bottom of the page; null: this tab keeps the game.
let shown = null;
function show(why) {
  shown = why;
  const panel = document.getElementById('tab-panel');
  panel.hidden = why === null;
  if (why === null) return;
  document.getElementById('tab-text').textContent = why === 'lost' ? texts.takenOver() : texts.keptElsewhere();
  document.getElementById('take-over').textContent = why === 'lost' ? texts.takeBack() : texts.takeOver();
}
// Said again in the language the page turns to.
onLanguage(() => show(shown));

function hold(lock, known) {
  holding = Boolean(lock);
  known(holding);
  show(holding ? null : 'elsewhere');
  if (!lock) return undefined;
  return new Promise((resolve) => { letGo = resolve; });
}

channel?.addEventListener('message', ({ data }) => {
  if (data?.type === 'let-go' && holding) {
    const text = hooks.letGo();
    holding = false;
    channel.postMessage({ type: 'taken', text });
    letGo?.();
    letGo = null;
    show('lost');
  } else if (data?.type === 'taken' && handing) {
    handing.resolve(data.text ?? null);
  }
});

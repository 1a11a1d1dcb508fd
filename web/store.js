// The page's storage for the kept game and the quick save, in localStorage:
// every write says whether it was taken, and why not. A kept game that does
// not play is set aside in the page's IndexedDB, numbered, where it has room
// beside the next one (a value near localStorage's whole quota has no room
// for a copy of itself there), and is never deleted.

import { texts } from './texts.js';

// Why a write was not taken, as the game's store names it.
export const Refusal = { none: 0, noRoom: 1, notAllowed: 2, elsewhere: 3, failed: 4 };

function refusalOf(error) {
  if (error?.name === 'QuotaExceededError') return Refusal.noRoom;
  if (error?.name === 'SecurityError') return Refusal.notAllowed;
  return Refusal.failed;
}

export const store = {
  // Whether the page may use its storage at all (a browser setting may
  // forbid it): where it may not, nothing outlives the page.
  usable() {
    try { return localStorage !== null; } catch { return false; }
  },
  // The value's length, or -1 where there is none.
  size(key) {
    try { return localStorage.getItem(key)?.length ?? -1; } catch { return -1; }
  },
  get(key) {
    try { return localStorage.getItem(key); } catch { return null; }
  },

  // Writes `text` as the whole value, or adds it at the end (`append`):
  // Refusal.none when taken, else why not, the value left as it was.
  set(key, text, append) {
    try {
      const before = append ? localStorage.getItem(key) : '';
      if (before === null) return Refusal.failed;  // dropped meanwhile: not half a game
      localStorage.setItem(key, before + text);
      return Refusal.none;
    } catch (error) {
      return refusalOf(error);
    }
  },

  remove(key) {
    try {
      localStorage.removeItem(key);
      return Refusal.none;
    } catch (error) {
      return refusalOf(error);
    }
  },

  // Moves `key`'s value out of the way, into IndexedDB, beside every one set
  // aside before; it leaves localStorage only once the copy is there.
  // Resolves to { where } or, left where it was, { why }.
  async setAside(key) {
    const text = store.get(key);
    if (text === null) return { why: texts.setAsideGone() };
    let number;
    try {
      number = await putAside(key, text);
    } catch (error) {
      return { why: error?.name === 'QuotaExceededError' ? texts.setAsideNoRoom() : texts.setAsideRefused() };
    }
    store.remove(key);
    return { where: texts.setAsideWhere(number) };
  },
};

// IndexedDB "gronak", its object store "set-aside": { from, text, when }
// under numbers from 1 up, never reused.
function putAside(from, text) {
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open('gronak', 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore('set-aside', { autoIncrement: true });
    opening.onerror = () => reject(opening.error);
    opening.onblocked = () => reject(new Error('blocked'));
    opening.onsuccess = () => {
      const db = opening.result;
      const writing = db.transaction('set-aside', 'readwrite');
      const adding = writing.objectStore('set-aside').add({ from, text, when: new Date().toISOString() });
      writing.oncomplete = () => { db.close(); resolve(adding.result); };
      writing.onabort = writing.onerror = () => { db.close(); reject(writing.error ?? new Error('aborted')); };
    };
  });
}

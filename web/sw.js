// Keeps the site's own files, so that after one visit the page loads and
// plays with no network. The network comes first, so an updated site is
// taken as soon as it can be reached; the cache answers when it cannot.
const CACHE = 'gronak-site';
// What every visit needs, kept as the worker installs.
const FILES = ['index.html', 'page.css', 'page.js', 'language.js', 'layout.js', 'catalogue.js', 'store.js', 'tabs.js',
  'texts.js', 'gronak.js', 'gronak.wasm', 'gif.js', 'versus.js', 'manifest.webmanifest', 'icon-16.png', 'icon-32.png',
  'icon-128.png', 'icon-256.png', 'icon.svg'];
// What only some visits need (the GIF encoder, the network match and its
// way by a code, with the site's meeting point): the page
// fetches it when it is asked for, and asks for it to be kept once its first
// visit has settled (it posts 'keep-the-rest'), off the way to the first
// frame, so that it works offline too.
const LATER = ['omggif.js', 'net.js', 'online.js', 'online.json'];

// One cache entry per file: the page's parameters (?seed=, ?speed=) do not
// change its files, and the folder itself is its index.html.
function fileOf(url) {
  const key = new URL(url);
  key.search = '';
  key.hash = '';
  if (key.pathname.endsWith('/')) key.pathname += 'index.html';
  return key.href;
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('message', (event) => {
  if (event.data !== 'keep-the-rest') return;
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const file of LATER) {
      const key = fileOf(new URL(file, self.registration.scope).href);
      if (!await cache.match(key)) await cache.add(key).catch(() => {});  // asked again next visit
    }
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const key = fileOf(request.url);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(key, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(key);
      if (kept) return kept;
      throw error;
    }
  })());
});

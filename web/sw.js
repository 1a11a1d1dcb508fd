// Keeps the site's own files, so that after one visit the page loads and
// plays with no network. The network comes first, so an updated site is
// taken as soon as it can be reached; the cache answers when it cannot.
const CACHE = 'gronak-site';
const FILES = ['index.html', 'page.css', 'page.js', 'language.js', 'catalogue.js', 'store.js', 'tabs.js', 'texts.js',
  'gronak.js', 'gronak.wasm', 'gif.js', 'omggif.js', 'versus.js', 'manifest.webmanifest', 'icon-16.png', 'icon-32.png',
  'icon-128.png', 'icon-256.png', 'icon.svg'];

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

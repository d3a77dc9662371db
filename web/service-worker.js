// The served page's service worker: it keeps the page and everything it loads (the program,
// its WebAssembly, the screen module, the icons) in a cache of its own, made when the page is
// first opened, and answers from it, so that a page loaded once plays again without the
// network. Each build has a cache of its own (its name holds a digest of the files), filled
// from the server itself, never from the browser's cache; the worker of a new build takes over
// once no page of the old one is open (never in the middle of a page), and puts the old cache
// away.
'use strict';

const CACHE = 'morveth-@VERSION@';
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('morveth-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page with ?keys=… is the same file; the folder itself is index.html.
    const found = await cache.match(request, {ignoreSearch: request.mode === 'navigate'}) ||
        (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
    return found || fetch(request);
  })());
});

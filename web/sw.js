// The page's service worker: keeps the page's own files (every file of the
// built page, listed at build time with a hash of their contents) in a cache
// and answers the page's requests from it, so that once opened the page
// works with the network gone. A new build has a new hash: its worker caches
// the new files, takes over open pages and drops the old cache.
'use strict';

// Filled in by scripts/build-web.sh.
const PAGE_VERSION = '@PAGE_VERSION@';
const PAGE_FILES = ['@PAGE_FILES@'];
const CACHE = `voxkiln-page-${PAGE_VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(PAGE_FILES.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('voxkiln-page-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page's own files from the cache (the page itself for its folder's
// address); anything else, and a file the cache lacks, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const scope = new URL(self.registration.scope);
    const key = url.pathname === scope.pathname ? new URL('index.html', scope).href : url.href.split('#')[0];
    const cached = await cache.match(key, { ignoreSearch: true });
    return cached || fetch(request);
  })());
});

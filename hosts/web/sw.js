// The offline worker: keeps this build's files, answers from the network when there is one and from the cache without it.
'use strict';

// Stamped by make_site.mjs with a version made from every cached file, so a new build is a
// new worker with a cache of its own, and the old cache goes when it takes over.
const VERSION = '__SITE_VERSION__';
const FILES = __SITE_FILES__;
const CACHE = 'vellumar-' + VERSION;
// A network that answers nothing for this long counts as no network.
const NETWORK_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('vellumar-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

function fromNetwork(request) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no answer')), NETWORK_WAIT_MS);
    fetch(request, { cache: 'no-cache' }).then((response) => {
      clearTimeout(timer);
      resolve(response);
    }, (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

// The network first, so a page online always has the newest build; the cache keeps a copy of
// what came, the address without its query and link part (?seed=, #keys=) being the same page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const key = url.origin + url.pathname;
  event.respondWith(fromNetwork(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(key, copy));
    }
    return response;
  }, () => caches.open(CACHE)
    .then((cache) => cache.match(key))
    .then((cached) => cached || Response.error())));
});

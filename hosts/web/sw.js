// The offline worker: keeps this build's files, checked against their hashes, and starts the page from them.
'use strict';

// Stamped by make_site.mjs: a version made from every cached file, so a new build is a new
// worker with a cache of its own, and each file's SHA-256, so only this build's bytes are kept.
const VERSION = '__SITE_VERSION__';
const FILES = __SITE_FILES__;
const CACHE = 'vellumar-' + VERSION;
// A network that answers nothing for this long counts as no network.
const NETWORK_WAIT_MS = 4000;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

function fromNetwork(request) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no answer')), NETWORK_WAIT_MS);
    fetch(request).then((response) => {
      clearTimeout(timer);
      resolve(response);
    }, (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

// A file whose name carries its hash never changes under that name.
const HASHED_NAME = /\.[0-9a-f]{8,}\.[a-z0-9]+$/;

async function fetchChecked(file, cache) {
  const response = await fromNetwork(new Request(file.url, { cache }));
  if (!response.ok) throw new Error(`${file.url}: ${response.status}`);
  const bytes = await response.clone().arrayBuffer();
  const sum = hex(await crypto.subtle.digest('SHA-256', bytes));
  if (sum !== file.sha256) throw new Error(`${file.url}: not this build's file`);
  return response;
}

// One file of this build, fetched and checked: a login page of a school's or a hotel's network
// answers 200 for every address, and must never take the program's place. The browser's own
// cache may answer, since the hash decides: at once for a hashed name (the page has just fetched
// it), after asking the server for the others. A hashed name the browser kept wrong is fetched
// again past its cache.
function checkedFile(file) {
  if (!HASHED_NAME.test(file.url)) return fetchChecked(file, 'no-cache');
  return fetchChecked(file, 'default').catch(() => fetchChecked(file, 'reload'));
}

// A path as a pattern that matches it alone.
const patternText = (path) => path.replace(/[:*?+(){}\\]/g, '\\$&');

// Where the browser can, it answers this build's files from this build's cache by itself, without
// starting the worker: a repeat visit then waits neither for the network nor for the worker. Only
// the plain addresses: the cache holds each file under its address without a query, so the page
// with ?seed= (and whatever is not in the cache) goes to the fetch handler below. The routes
// belong to this worker, which becomes the page's only once its cache is whole; a browser
// without them (or without a named cache as their source) has the fetch handler alone.
function addCacheRoutes(event) {
  if (typeof event.addRoutes !== 'function') return Promise.resolve();
  const routes = FILES.map((file) => ({
    condition: {
      urlPattern: { baseURL: self.location.href, pathname: patternText(new URL(file.url, self.location).pathname), search: '' },
      requestMethod: 'GET',
    },
    source: { cacheName: CACHE },
  }));
  return event.addRoutes(routes).catch(() => {
    // Not this browser's kind of route: the fetch handler answers as without the routes.
  });
}

// Installed only when every file came whole: otherwise the worker before (and its cache) stay.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    await addCacheRoutes(event);
    const answers = await Promise.all(FILES.map(checkedFile));
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map((file, i) => cache.put(new URL(file.url, self.location).href, answers[i])));
    await self.skipWaiting();
  })().catch(async (error) => {
    await caches.delete(CACHE);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('vellumar-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The cache first, so a page visited once starts at once, whatever the network; the browser
// looks for a new worker by itself, which takes over from the next start. The address without
// its query and link part (?seed=, #keys=) is the same page. What is not in the cache comes from
// the network and is not kept.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const key = url.origin + url.pathname;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key))
    .then((cached) => cached || fromNetwork(request).catch(() => Response.error())));
});

// The service worker of the page (dunmarrow-offline.js registers it): it keeps every file
// of the site in a cache of the site's version and answers the page from it, so that the
// page opens, flies and makes new worlds with no network.
//
// scripts/build-web.sh writes VERSION (a digest of every file of the site) and FILES
// (their names) into this file, so that the worker changes whenever the site does. The
// cache is named after the worker's scope and the version: sites at other paths of the
// same host keep caches of their own, and a new version's cache replaces the old one,
// which is deleted, once the new version takes over (when no page of the old one is
// open any more, or when the site's only page asks it to at its start).
'use strict';

const VERSION = 'unbuilt';
const FILES = [];

const SCOPE = self.registration.scope;
const CACHE = `dunmarrow ${SCOPE} ${VERSION}`;
const PAGE = new URL('index.html', SCOPE).href;

self.addEventListener('install', (event) => {
  // Every file fetched anew, not from the browser's own cache, so that the version is whole.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((name) => new Request(new URL(name, SCOPE), {cache: 'reload'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(`dunmarrow ${SCOPE} `) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page at its start, when this version waits: it takes over when that page is the
// site's only one.
self.addEventListener('message', (event) => {
  if (event.data !== 'take-over') return;
  event.waitUntil((async () => {
    const pages = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
    if (pages.length <= 1) await self.skipWaiting();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  // The page itself, at the folder's address or its index.html, whatever its query.
  const page = request.mode === 'navigate' && (url.href.split(/[?#]/)[0] === SCOPE ||
                                               url.href.split(/[?#]/)[0] === PAGE);
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(page ? PAGE : request);
    return kept || fetch(request);
  })());
});

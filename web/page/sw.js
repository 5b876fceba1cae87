// The page's service worker: keeps every file of the site in a cache of its
// own, so that the page plays without a network after the first visit. The
// build fills in SITE (the site's files and a version made of their hashes),
// so a new build is a new worker: it caches the new files, takes over and
// drops the caches of the old ones. The page itself (the navigation) comes
// from the network when there is one, so a new build is seen at once; every
// other file has its content hash in its name and comes from the cache first.
const SITE = { version: 'unbuilt', files: [] };
const CACHE = `zorbalux-${SITE.version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(SITE.files.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('zorbalux-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(() => caches.open(CACHE).then((c) => c.match('./'))
      .then((r) => r ?? Response.error())));
    return;
  }
  event.respondWith(caches.open(CACHE).then((c) => c.match(request)).then((r) => r ?? fetch(request)));
});

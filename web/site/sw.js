// The service worker: keeps every file of the site (files.json, written when the site is
// built, with a version that changes with its content) so the page opens offline; answers
// from that cache first and never fetches from another origin.
const files_url = new URL('files.json', self.location).href;

async function manifest() {
  const response = await fetch(files_url, { cache: 'no-store' });
  return response.json();
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const { version, files } = await manifest();
    const cache = await caches.open(`fsuview-${version}`);
    await cache.addAll(['./', ...files]);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const { version } = await manifest().catch(() => ({ version: null }));
    if (version) {
      for (const key of await caches.keys()) if (key !== `fsuview-${version}`) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin || event.request.method !== 'GET') return;
  event.respondWith((async () => {
    const hit = await caches.match(event.request, { ignoreSearch: true });
    if (hit) return hit;
    return fetch(event.request);
  })());
});

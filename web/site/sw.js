// The service worker of one build of the site: `version` is stamped by tools/site-version.py
// from the content of every file the build holds (the list in files.json). It keeps those files
// so the page opens offline and answers only from its own build's cache, never from another
// origin. A new build's worker fetches its files in the background, checks that they are all of
// its build (their digest is its version) and waits: the page offers "A new version is ready:
// Reload" and the worker takes over when that is pressed (or when no page of the old build is
// left), so that no visit mixes files of two builds.
const version = 'unstamped';
const cache_name = `fsuview-${version}`;
const site = (path) => new URL(path, self.location).href;

async function digest(files, bodies) {
  const parts = [];
  files.forEach((name, i) => parts.push(new TextEncoder().encode(name), new Uint8Array([0]), new Uint8Array(bodies[i])));
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', await new Blob(parts).arrayBuffer()));
  return [...hash].map((b) => b.toString(16).padStart(2, '0')).join('').slice(0, 16);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const listed = await (await fetch(site('files.json'), { cache: 'no-store' })).json();
    // Another build was deployed meanwhile: this one is not installed, the next check finds that.
    if (listed.version !== version) throw new Error(`files.json is of build ${listed.version}, not ${version}`);
    const responses = await Promise.all(listed.files.map((f) => fetch(site(f), { cache: 'no-store' })));
    if (responses.some((r) => !r.ok)) throw new Error('a file of the build is missing');
    const bodies = await Promise.all(responses.map((r) => r.clone().arrayBuffer()));
    if (await digest(listed.files, bodies) !== version) throw new Error('the files are not all of one build');
    const cache = await caches.open(cache_name);
    await Promise.all(listed.files.map((f, i) => cache.put(site(f), responses[i])));
  })());
});

self.addEventListener('message', (event) => {
  if (event.data?.kind === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) if (key.startsWith('fsuview-') && key !== cache_name) await caches.delete(key);
  })());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin || event.request.method !== 'GET') return;
  event.respondWith((async () => {
    // The site's folder is its index.html.
    const key = url.pathname.endsWith('/') ? new URL('index.html', url).href : url.href;
    const hit = await (await caches.open(cache_name)).match(key, { ignoreSearch: true });
    return hit ?? fetch(event.request);
  })());
});

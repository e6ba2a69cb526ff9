// The browser game's service worker: the build's files are kept in a cache as they are
// fetched, and taken from the network first (so a new build is used at once) with the
// cache as the fallback, so that the installed game starts offline and plays practice
// games. The game's requests to the server are never cached.
'use strict';

const CACHE = 'qor-play';
const CORE = ['./', 'index.html', 'qor_page.js', 'qor_crypto.js', 'qor.js', 'qor.wasm', 'qor.data',
  'word_files.js', 'words/tr.keys', 'words/en.keys', 'manifest.webmanifest', 'icon.svg',
  'vendor/hashes/legacy.js', 'vendor/hashes/sha2.js', 'vendor/hashes/_md.js', 'vendor/hashes/_u64.js',
  'vendor/hashes/utils.js', 'vendor/ciphers/aes.js', 'vendor/ciphers/_polyval.js', 'vendor/ciphers/utils.js',
  'fonts/OpenSans-Regular.ttf', 'fonts/OpenSans-Bold.ttf', 'fonts/OpenSans-Italic.ttf', 'fonts/OpenSans-BoldItalic.ttf',
  'fonts/OpenSans-ExtraBold.ttf', 'fonts/DejaVuSans.ttf', 'fonts/DejaVuSans-Bold.ttf'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => { event.waitUntil(self.clients.claim()); });

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  const scope = new URL(self.registration.scope);
  if (event.request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The address's options do not make another file.
  const key = url.origin + url.pathname;
  event.respondWith(fetch(event.request).then((res) => {
    if (res.ok) {
      const copy = res.clone();
      caches.open(CACHE).then((c) => c.put(key, copy));
    }
    return res;
  }).catch(() => caches.match(key).then((hit) => hit || Response.error())));
});

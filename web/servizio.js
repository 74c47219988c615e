// Il lavoratore del servizio del sito: all'installazione conserva tutti i file del sito in una
// cache che ha il nome del loro contenuto, e da allora li serve da li', anche senza rete. Un
// sito ricostruito ha un lavoratore diverso: il browser lo installa alla visita seguente, e il
// nuovo prende subito il posto del vecchio (senza aspettare che si chiudano le schede) e
// cancella le cache delle costruzioni di prima.
'use strict';
const nomeCache = {{NOME_CACHE}};
const fileDelSito = {{FILE_DEL_SITO}};

self.addEventListener('install', (evento) => {
  // 'reload': i file vengono dal sito, non da una copia vecchia nella cache HTTP del browser.
  evento.waitUntil(caches.open(nomeCache)
    .then((cache) => cache.addAll(fileDelSito.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (evento) => {
  evento.waitUntil(caches.keys()
    .then((nomi) => Promise.all(nomi.filter((n) => n.startsWith('impiccato-') && n !== nomeCache)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// Prima la cache; quello che non c'e' (un indirizzo fuori dal sito) va alla rete com'e'.
self.addEventListener('fetch', (evento) => {
  if (evento.request.method !== 'GET') {
    return;
  }
  evento.respondWith(caches.open(nomeCache)
    .then((cache) => cache.match(evento.request, { ignoreSearch: true }))
    .then((risposta) => risposta ?? fetch(evento.request)));
});

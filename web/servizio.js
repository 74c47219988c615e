// Il lavoratore del servizio del sito: all'installazione conserva tutti i file del sito in una
// cache che ha il nome del loro contenuto, e da allora li serve da li', anche senza rete. Un
// sito ricostruito ha un lavoratore diverso: il browser lo installa alla visita seguente, e il
// nuovo prende subito il posto del vecchio (senza aspettare che si chiudano le schede) e
// cancella le cache delle costruzioni di prima di questo sito. Un'altra copia del sito in
// un'altra cartella dello stesso host ha un lavoratore e cache sue, che restano.
'use strict';
const sito = self.registration.scope;
// La costruzione, dal contenuto di tutti i file; il nome della cache dice lei e il sito.
const costruzione = {{COSTRUZIONE}};
const nomeCache = `${costruzione} ${sito}`;
const fileDelSito = {{FILE_DEL_SITO}};

// Vero se la cache `nome` e' di una costruzione di prima di questo sito. Quelle di prima che il
// nome dicesse il sito lo sono se tengono un file che sta direttamente nella cartella del sito.
async function vecchiaDiQuestoSito(nome) {
  if (!nome.startsWith('impiccato-') || nome === nomeCache) {
    return false;
  }
  if (nome.includes(' ')) {
    return nome.endsWith(` ${sito}`);
  }
  const richieste = await (await caches.open(nome)).keys();
  return richieste.some((r) => new URL('.', r.url).href === sito);
}

self.addEventListener('install', (evento) => {
  // 'reload': i file vengono dal sito, non da una copia vecchia nella cache HTTP del browser.
  evento.waitUntil(caches.open(nomeCache)
    .then((cache) => cache.addAll(fileDelSito.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (evento) => {
  evento.waitUntil(caches.keys()
    .then((nomi) => Promise.all(nomi.map(async (n) => (await vecchiaDiQuestoSito(n)) && caches.delete(n))))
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

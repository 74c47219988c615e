// Il lavoratore del servizio del sito: all'installazione conserva i file per giocare (la
// pagina, il manifesto, le icone) in una cache che ha il nome del loro contenuto, e da allora
// li serve da li', anche senza rete. La pagina e' una sola, per i due indirizzi che la danno
// (la cartella e index.html), e alla prima visita non si scarica due volte: la si chiede con
// l'indirizzo con cui il visitatore l'ha appena avuta, e il browser risponde con la sua copia
// se non e' cambiata. L'archivio dei sorgenti resta alla rete. Un sito ricostruito ha un
// lavoratore diverso: il browser lo installa alla visita seguente, e il nuovo prende subito il
// posto del vecchio (senza aspettare che si chiudano le schede) e cancella le cache delle
// costruzioni di prima di questo sito. Un'altra copia del sito in un'altra cartella dello
// stesso host ha un lavoratore e cache sue, che restano.
'use strict';
const sito = self.registration.scope;
// La costruzione, dal contenuto di tutti i file; il nome della cache dice lei e il sito.
const costruzione = {{COSTRUZIONE}};
const nomeCache = `${costruzione} ${sito}`;
const fileDelSito = {{FILE_DEL_SITO}};
const pagina = new URL('index.html', sito).href;

// Restituisce `indirizzo` senza ricerca ne' frammento.
function senzaRicerca(indirizzo) {
  const url = new URL(indirizzo);
  url.search = '';
  url.hash = '';
  return url.href;
}

// Restituisce l'indirizzo di `richiesta` nella cache: la cartella del sito vale la sua pagina.
function chiave(richiesta) {
  const url = senzaRicerca(richiesta.url);
  return url === sito ? pagina : url;
}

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

// Conserva i file per giocare. 'no-cache': il browser chiede al sito se la sua copia vale
// ancora (un file cambiato arriva nuovo, uno uguale costa solo la domanda).
async function conserva() {
  const finestre = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const aperta = finestre.map((f) => senzaRicerca(f.url)).find((u) => u === sito || u === pagina) ?? sito;
  const cache = await caches.open(nomeCache);
  await Promise.all(fileDelSito.map(async (file) => {
    const url = new URL(file, sito).href;
    const risposta = await fetch(new Request(url === pagina ? aperta : url, { cache: 'no-cache' }));
    if (!risposta.ok) {
      throw new Error(`${url}: ${risposta.status}`);
    }
    await cache.put(url, risposta);
  }));
}

self.addEventListener('install', (evento) => {
  evento.waitUntil(conserva().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (evento) => {
  evento.waitUntil(caches.keys()
    .then((nomi) => Promise.all(nomi.map(async (nome) => (await vecchiaDiQuestoSito(nome)) && caches.delete(nome))))
    .then(() => self.clients.claim()));
});

// Prima la cache; quello che non c'e' (l'archivio dei sorgenti, un indirizzo fuori dal sito)
// va alla rete com'e'.
self.addEventListener('fetch', (evento) => {
  if (evento.request.method !== 'GET') {
    return;
  }
  evento.respondWith(caches.open(nomeCache)
    .then((cache) => cache.match(chiave(evento.request)))
    .then((risposta) => risposta ?? fetch(evento.request)));
});

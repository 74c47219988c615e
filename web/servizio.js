// Il lavoratore del servizio del sito: all'installazione conserva i file per giocare (la
// pagina, le sue parti, il manifesto, le icone) in una cache che ha il nome del loro contenuto,
// e da allora li serve da li', anche senza rete. Ogni file si conserva con la sua impronta: uno
// che una costruzione di prima di questo sito ha gia' conservato con la stessa impronta si
// copia dalla sua cache, senza rete; cosi' chi torna dopo una costruzione nuova scarica solo le
// parti cambiate e la pagina. Alla prima visita niente si scarica due volte: le parti, che
// hanno il nome del loro contenuto, vengono dalla copia del browser; la pagina la si chiede
// con l'indirizzo con cui il visitatore l'ha appena avuta, e il browser risponde con la sua
// copia se non e' cambiata. L'archivio dei sorgenti resta alla rete. Un sito ricostruito ha un
// lavoratore diverso: il browser lo installa alla visita seguente, e il nuovo prende subito il
// posto del vecchio (la pagina aperta lo sa e carica la versione nuova al prossimo avvio) e
// cancella le cache delle costruzioni di prima di questo sito. Un'altra copia del sito in
// un'altra cartella dello stesso host ha un lavoratore e cache sue, che restano.
'use strict';
const sito = self.registration.scope;
// La costruzione, dal contenuto di tutti i file; il nome della cache dice lei e il sito.
const costruzione = {{COSTRUZIONE}};
const nomeCache = `${costruzione} ${sito}`;
// I file per giocare con le loro impronte, e quelli che hanno gia' nel nome il loro contenuto.
const fileDelSito = {{FILE_DEL_SITO}};
const parti = new Set({{PARTI}});
// Le impronte dei byte decompressi delle parti .gz.
const decompresse = {{DECOMPRESSE}};
const pagina = new URL('index.html', sito).href;

// Restituisce `indirizzo` senza ricerca ne' frammento.
function senzaRicerca(indirizzo) {
  const url = new URL(indirizzo);
  url.search = '';
  url.hash = '';
  return url.href;
}

// Restituisce la chiave nella cache del file `nome` del sito: il suo indirizzo con la sua
// impronta.
const chiaveDi = (nome) => `${new URL(nome, sito).href}?impronta=${fileDelSito[nome]}`;

// Restituisce la chiave nella cache di `richiesta`, o null se non e' un file per giocare. La
// cartella del sito vale la sua pagina.
function chiave(richiesta) {
  const url = senzaRicerca(richiesta.url);
  const nome = (url === sito ? pagina : url).slice(sito.length);
  return url.startsWith(sito) && Object.hasOwn(fileDelSito, nome) ? chiaveDi(nome) : null;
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

// Restituisce la risposta conservata con la chiave `c` in una delle `vecchie` cache, o null.
async function giaConservato(vecchie, c) {
  for (const nome of vecchie) {
    const risposta = await (await caches.open(nome)).match(c);
    if (risposta) {
      return risposta;
    }
  }
  return null;
}

// Restituisce l'impronta di `byte` come la scrive la costruzione: i primi 16 caratteri
// esadecimali dello SHA-256.
async function improntaDi(byte) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', byte));
  return [...digest.subarray(0, 8)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// Vero se `risposta` porta proprio il file `file` di questa costruzione: la sua impronta e'
// quella scritta dalla costruzione (per una parte .gz che il sito manda con "Content-Encoding:
// gzip", e che il browser ha gia' decompresso, quella dei byte decompressi).
async function giusta(file, risposta) {
  if (!risposta?.ok) {
    return false;
  }
  const impronta = await improntaDi(await risposta.clone().arrayBuffer());
  return impronta === fileDelSito[file] || impronta === decompresse[file];
}

// Conserva i file per giocare, ognuno solo se i suoi byte sono quelli della costruzione:
// quelli con la stessa impronta dalle cache di prima, le parti dalla copia del browser se c'e'
// ('force-cache': il loro contenuto e' nel nome), il resto con 'no-cache' (il browser chiede
// al sito se la sua copia vale ancora: un file cambiato arriva nuovo, uno uguale costa solo la
// domanda). Un file con i byte sbagliati (una copia guasta del browser, un trasferimento
// tagliato, la pagina d'errore di un proxy) si chiede di nuovo al sito, senza la copia del
// browser ('reload'); se e' ancora sbagliato non si conserva niente e l'installazione fallisce:
// la pagina lo dice, e la prossima visita riprova.
async function conserva() {
  const finestre = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const aperta = finestre.map((f) => senzaRicerca(f.url)).find((u) => u === sito || u === pagina) ?? sito;
  const vecchie = [];
  for (const nome of await caches.keys()) {
    if (await vecchiaDiQuestoSito(nome)) {
      vecchie.push(nome);
    }
  }
  const cache = await caches.open(nomeCache);
  await Promise.all(Object.keys(fileDelSito).map(async (file) => {
    const c = chiaveDi(file);
    const copia = await giaConservato(vecchie, c);
    if (await giusta(file, copia)) {
      await cache.put(c, copia);
      return;
    }
    const url = new URL(file, sito).href;
    const indirizzo = url === pagina ? aperta : url;
    let risposta = await fetch(new Request(indirizzo, { cache: parti.has(file) ? 'force-cache' : 'no-cache' }));
    if (!(await giusta(file, risposta))) {
      risposta = await fetch(new Request(indirizzo, { cache: 'reload' }));
      if (!(await giusta(file, risposta))) {
        throw new Error(`${url}: ${risposta.ok ? 'i byte non sono quelli della costruzione' : risposta.status}`);
      }
    }
    await cache.put(c, risposta);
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
// va alla rete com'e', e cosi' la riprova di una parte che alla pagina non andava (?riprova,
// caricamento.mjs): la copia conservata puo' essere guasta.
self.addEventListener('fetch', (evento) => {
  if (evento.request.method !== 'GET') {
    return;
  }
  const c = new URL(evento.request.url).searchParams.has('riprova') ? null : chiave(evento.request);
  evento.respondWith((c === null ? Promise.resolve(undefined) : caches.open(nomeCache).then((cache) => cache.match(c)))
    .then((risposta) => risposta ?? fetch(evento.request)));
});

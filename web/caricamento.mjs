// Le parti della pagina che possono stare fuori da lei. Nel file unico il modulo e le parole
// sono dentro la pagina, compressi e in base64; nel sito sono file del sito (data-file), che la
// pagina scarica da se' mentre il browser carica gli script. Quanto e' arrivato delle parti
// del sito lo dice seguiIlCaricamento, anche alla prima visita su una rete lenta.

// Le parti del sito con i loro byte (nessuna nel file unico), e quanti ne sono arrivati.
const parti = JSON.parse(document.getElementById('parti')?.textContent || '{}');
const arrivati = new Map();
// Le parti che la pagina scarica da se' e conta byte per byte: le altre (gli script che carica
// il browser) si contano quando sono arrivate.
const contatiDallaPagina = new Set();
let avvisa = () => {};

// Restituisce i byte scritti in base64 dentro un elemento della pagina.
function incorporati(elemento) {
  const base64 = elemento.textContent.trim();
  if (Uint8Array.fromBase64) {
    return Uint8Array.fromBase64(base64);
  }
  const testo = atob(base64);
  const byte = new Uint8Array(testo.length);
  for (let i = 0; i < testo.length; i++) {
    byte[i] = testo.charCodeAt(i);
  }
  return byte;
}

// L'indirizzo del file `file` del sito: quello della prima volta, o quello della riprova, che
// passa oltre la copia del browser e quella del lavoratore del servizio (servizio.js lo
// riconosce), perche' una di loro puo' essere guasta.
const indirizzoDi = (file, riprova) => (riprova ? `${file}?riprova` : file);

// Restituisce il corpo della risposta al file `file` del sito, chiesto la prima volta o per la
// `riprova`, con i byte contati man mano che arrivano; la promessa fallisce se il sito non lo
// da'.
async function scaricato(file, riprova) {
  contatiDallaPagina.add(file);
  const risposta = await fetch(indirizzoDi(file, riprova), riprova ? { cache: 'reload' } : {});
  if (!risposta.ok) {
    throw new Error(`${file}: ${risposta.status}`);
  }
  let contati = 0;
  const conta = new TransformStream({
    transform(pezzo, flusso) {
      contati += pezzo.length;
      arrivati.set(file, contati);
      avvisa();
      flusso.enqueue(pezzo);
    },
  });
  return risposta.body.pipeThrough(conta);
}

// Restituisce la promessa del flusso `byte` decompresso se comincia come gzip (1f 8b), se no
// com'e'. Un sito che manda i file .gz con "Content-Encoding: gzip" li fa decomprimere gia' al
// browser; uno che li comprime una seconda volta li fa arrivare ancora compressi: conta quello
// che arriva, non quello che il sito dice. Il modulo (\0asm), le parole con i prefissi (un
// primo byte 0) e le licenze in JSON non cominciano mai cosi'.
async function decompresso(byte) {
  const lettore = byte.getReader();
  const primo = await lettore.read();
  const tutto = new ReadableStream({
    start(flusso) {
      if (!primo.done) {
        flusso.enqueue(primo.value);
      }
    },
    async pull(flusso) {
      const { done, value } = await lettore.read();
      if (done) {
        flusso.close();
      } else {
        flusso.enqueue(value);
      }
    },
    cancel: (perche) => lettore.cancel(perche),
  });
  const gzip = !primo.done && primo.value[0] === 0x1f && primo.value[1] === 0x8b;
  return gzip ? tutto.pipeThrough(new DecompressionStream('gzip')) : tutto;
}

// Restituisce il flusso dei byte decompressi della parte `id`, compressa con gzip: dentro la
// pagina, o scaricata dal file del sito che l'elemento nomina (la prima volta o per la
// `riprova`), con i byte contati man mano che arrivano; se qualcosa dopo li trova guasti non
// contano piu'. I byte della pagina entrano nel flusso cosi' come sono: un Blob li passerebbe
// prima al processo del browser e ritorno, e costerebbe il doppio.
export function parteDecompressa(id, riprova = false) {
  const elemento = document.getElementById(id);
  const file = elemento.dataset.file;
  if (!file) {
    const byte = incorporati(elemento);
    return new ReadableStream({
      start(flusso) {
        flusso.enqueue(byte);
        flusso.close();
      },
    }).pipeThrough(new DecompressionStream('gzip'));
  }
  const { readable, writable } = new TransformStream();
  scaricato(file, riprova).then(decompresso).then((byte) => byte.pipeTo(writable))
    .catch((errore) => {
      arrivati.set(file, 0);
      avvisa();
      writable.abort(errore).catch(() => {});
    });
  return readable;
}

// Restituisce la promessa di `usa(riprova)`, che usa una parte del sito; se fallisce (il sito
// non la da', arriva tagliata o guasta: gzip, le parole, il modulo e gli script controllano i
// loro byte) la chiede ancora una volta al sito (`riprova` vero). L'errore dice `cosa` non e'
// arrivato.
export const conUnaRiprova = (usa, cosa) => usa(false).catch(() => usa(true)).catch((errore) => {
  throw new Error(`${cosa}: ${errore.message}`);
});

// Restituisce una funzione che da' la promessa di `crea()`: la stessa finche' non fallisce, una
// nuova alla prima chiamata dopo un fallimento. Una parte arrivata resta; una che non e'
// arrivata si chiede di nuovo quando il giocatore riprova.
export function ritentabile(crea) {
  let promessa = null;
  return () => {
    promessa ??= crea().catch((errore) => {
      promessa = null;
      throw errore;
    });
    return promessa;
  };
}

// Restituisce la promessa che lo script della parte `id` sia stato eseguito. Nel file unico lo
// script e' dentro la pagina, e il browser lo esegue prima del DOMContentLoaded. Nel sito la
// pagina lo scarica da se', per contarne i byte man mano che arrivano (uno <script src> si
// vede solo quando e' arrivato tutto), e poi lo esegue con un <script src> che il browser
// prende dalla sua copia appena fatta, e che esegue solo se i byte sono quelli della
// costruzione (integrity). Se non arriva, o arriva guasto, lo chiede ancora una volta al sito
// senza la copia del browser.
function scriptDellaParte(id) {
  const elemento = document.getElementById(id);
  const file = elemento?.dataset.file;
  if (!file) {
    return new Promise((fatto) => {
      if (document.readyState === 'loading') {
        document.addEventListener('DOMContentLoaded', fatto, { once: true });
      } else {
        fatto();
      }
    });
  }
  // Con il lavoratore del servizio lo script viene dalla sua cache, subito: niente da contare.
  // (Firefox, per uno script che la pagina ha appena chiesto al lavoratore, da' all'elemento un
  // corpo vuoto, che l'integrita' rifiuta.)
  const prima = (riprova) => (navigator.serviceWorker?.controller && !riprova ? Promise.resolve()
    : scaricato(file, riprova).then((corpo) => new Response(corpo).arrayBuffer()));
  return conUnaRiprova((riprova) => prima(riprova)
    .then(() => new Promise((fatto, fallito) => {
      const script = document.createElement('script');
      script.src = indirizzoDi(file, riprova);
      script.integrity = elemento.dataset.integrita;
      script.onload = fatto;
      script.onerror = () => {
        script.remove();
        // Guasto: come non arrivato.
        arrivati.set(file, 0);
        avvisa();
        fallito(new Error(`${file}: lo script non e' arrivato intero`));
      };
      document.body.append(script);
    })), 'lo script del terminale');
}

// Lo script del terminale (xterm.js), chiesto appena la pagina comincia e di nuovo, se non e'
// arrivato, alla chiamata dopo.
export const terminaleArrivato = ritentabile(() => scriptDellaParte('script-terminale'));
// Un fallimento lo vede chi usa il terminale, e lo richiede.
terminaleArrivato().catch(() => {});

// Chiama `mostra(frazione)` ogni volta che arriva qualcosa delle parti del sito, da 0 a 1
// (1 quando sono arrivate tutte); nel file unico mai. Gli script li carica il browser: si
// contano quando sono arrivati interi.
export function seguiIlCaricamento(mostra) {
  const totale = Object.values(parti).reduce((somma, n) => somma + n, 0);
  if (totale === 0) {
    return;
  }
  avvisa = () => {
    let somma = 0;
    for (const [file, n] of arrivati) {
      somma += Math.min(n, parti[file] ?? 0);
    }
    mostra(Math.min(1, somma / totale));
  };
  new PerformanceObserver((elenco) => {
    for (const voce of elenco.getEntries()) {
      const file = new URL(voce.name).pathname.split('/').pop();
      // Un file che il sito non ha dato (404) non e' arrivato (responseStatus, dove c'e').
      if (file in parti && !contatiDallaPagina.has(file) && voce.responseEnd > 0 && (voce.responseStatus ?? 200) < 400) {
        arrivati.set(file, parti[file]);
      }
    }
    avvisa();
  }).observe({ type: 'resource', buffered: true });
  avvisa();
}

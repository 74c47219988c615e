// Le parti della pagina che possono stare fuori da lei. Nel file unico il modulo e le parole
// sono dentro la pagina, compressi e in base64; nel sito sono file del sito (data-file), che la
// pagina scarica da se' mentre il browser carica gli script. Quanto e' arrivato delle parti
// del sito lo dice seguiIlCaricamento, anche alla prima visita su una rete lenta.

// Le parti del sito con i loro byte (nessuna nel file unico), e quanti ne sono arrivati.
const parti = JSON.parse(document.getElementById('parti')?.textContent || '{}');
const arrivati = new Map();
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

// Restituisce il flusso dei byte della parte `id` compressa con gzip, decompressi: dentro la
// pagina, o scaricati dal file del sito che l'elemento nomina, contati man mano che arrivano.
export function parteDecompressa(id) {
  const compressa = flussoDellaParte(id);
  if (!document.getElementById(id).dataset.file) {
    return compressa.pipeThrough(new DecompressionStream('gzip'));
  }
  // Un sito che manda i file .gz con "Content-Encoding: gzip" li fa decomprimere gia' al
  // browser: allora i byte arrivano senza l'intestazione di gzip (1f 8b), e passano cosi'.
  const lettore = compressa.getReader();
  let uscita = null;
  return new ReadableStream({
    async start() {
      const primo = await lettore.read();
      const resto = new ReadableStream({
        start(flusso) {
          if (!primo.done) {
            flusso.enqueue(primo.value);
          }
        },
        async pull(flusso) {
          const { value, done } = await lettore.read();
          if (done) {
            flusso.close();
          } else {
            flusso.enqueue(value);
          }
        },
      });
      const gzip = !primo.done && primo.value[0] === 0x1f && primo.value[1] === 0x8b;
      uscita = (gzip ? resto.pipeThrough(new DecompressionStream('gzip')) : resto).getReader();
    },
    async pull(flusso) {
      const { value, done } = await uscita.read();
      if (done) {
        flusso.close();
      } else {
        flusso.enqueue(value);
      }
    },
  });
}

// Restituisce il flusso dei byte (compressi) della parte `id`: dentro la pagina, o scaricati
// dal file del sito che l'elemento nomina, contati man mano che arrivano. I byte della pagina
// entrano nel flusso cosi' come sono: un Blob li passerebbe prima al processo del browser e
// ritorno, e costerebbe il doppio.
function flussoDellaParte(id) {
  const elemento = document.getElementById(id);
  const file = elemento.dataset.file;
  if (!file) {
    const byte = incorporati(elemento);
    return new ReadableStream({
      start(flusso) {
        flusso.enqueue(byte);
        flusso.close();
      },
    });
  }
  let contati = 0;
  const { readable, writable } = new TransformStream({
    transform(pezzo, flusso) {
      contati += pezzo.length;
      arrivati.set(file, contati);
      avvisa();
      flusso.enqueue(pezzo);
    },
  });
  fetch(file).then((risposta) => {
    if (!risposta.ok) {
      throw new Error(`${file}: ${risposta.status}`);
    }
    return risposta.body.pipeTo(writable);
  }).catch((errore) => writable.abort(errore).catch(() => {}));
  return readable;
}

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
      if (file in parti && voce.responseEnd > 0) {
        arrivati.set(file, parti[file]);
      }
    }
    avvisa();
  }).observe({ type: 'resource', buffered: true });
  avvisa();
}

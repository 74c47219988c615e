// Misure dell'edizione per il browser, lanciate una volta da .ci/run e stampate (non sono prove
// a tempo: non falliscono se l'obiettivo non e' raggiunto).
//  1. In Chromium senza finestra: il tempo dall'apertura di impiccato.html alla prima richiesta
//     del gioco, diviso per il tempo che lo stesso browser impiega ad aprire una pagina grande
//     uguale che scrive solo lo stesso testo in un terminale nato con il carattere, le colonne e
//     le righe che la pagina vera ha alla prima richiesta: sul computer (1000x760, obiettivo: al
//     piu' 1,15) e su un telefono (390x844, da toccare, obiettivo: al piu' 1,25), anche con il
//     processore rallentato quattro volte.
//  2. 500 estrazioni vicine alla peggiore in WebAssembly sotto node, divise per le stesse nel
//     programma nativo, nella stessa esecuzione (obiettivo: al piu' 3).
//  3. Una riga di 10 000 lettere incollata: il tempo finche' il terminale ha scritto l'ultima
//     richiesta, diviso per il tempo che il terminale di una pagina appena aperta impiega a
//     scrivere gli stessi byte in una scrittura sola (obiettivo: al piu' 3).
//  4. La pagina a riposo in Chromium: 10 s dopo l'ultimo tasto, il processore usato in 30 s dal
//     renderer della pagina (da /proc), alla richiesta di una lettera, a "Premere un tasto" e a
//     programma finito (obiettivo: al piu' l'1% di un core).
//  5. La prima visita del sito su una rete di telefono lenta (400 ms, 400 kbit/s): il tempo
//     fino alla prima richiesta e fino al gioco pronto senza rete, i byte mandati, e il loro
//     rapporto con il pavimento: i byte delle parti che servono alla prima richiesta (la pagina,
//     gli script, il modulo, le parole) compresse con gzip, come le manderebbe il sito migliore.
//
// Uso: node misura_pagina.mjs CARTELLA_WEB   (build-web, con nativo/ dentro)
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { rendererDellaPagina, secondiDi } from '../tests/web/processore.mjs';

const cartella = resolve(process.argv[2] || 'build-web');
const sorgenti = resolve(dirname(fileURLToPath(import.meta.url)), '..');
// Le aperture di ciascuna pagina per la mediana, alternate, dopo alcune di riscaldamento che
// non contano (le prime pagine di un browser appena avviato pagano cache e processi nuovi).
const riscaldamento = 3;
const secondo = 1765800000;
const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
// Le viste della prima misura: la finestra, quante volte il processore e' piu' lento, le
// aperture di ciascuna pagina, l'obiettivo.
const viste = [
  { nome: 'computer 1000x760', finestra: { width: 1000, height: 760 }, lento: 1, volte: 31, obiettivo: 1.15 },
  { nome: 'telefono 390x844', finestra: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 },
    lento: 1, volte: 21, obiettivo: 1.25 },
  { nome: 'telefono 390x844, processore 4 volte piu\' lento',
    finestra: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 }, lento: 4, volte: 21,
    obiettivo: 1.25 },
];

// Prima della pagina: ferma l'orologio e annota quando il terminale mostra la prima richiesta,
// in millisecondi dall'inizio della navigazione.
function sonda(s) {
  Date.now = () => s * 1000;
  const cerca = setInterval(() => {
    const t = window.terminale;
    if (!t) {
      return;
    }
    clearInterval(cerca);
    const guarda = () => {
      const b = t.buffer.active;
      if (window.primaRichiesta === undefined &&
          b.getLine(b.baseY + b.cursorY).translateToString(true).includes('inserite:')) {
        window.primaRichiesta = performance.now();
      }
    };
    t.onWriteParsed(guarda);
    t.write('', guarda);  // se il testo era gia' stato scritto prima di cominciare ad ascoltare
  }, 1);
}

// Apre `indirizzo` nella `vista` e aspetta la prima richiesta; `dopo(p)`, se c'e', legge
// qualcosa dalla pagina prima che si chiuda. Restituisce il tempo e quello che `dopo` ha letto.
async function tempo(browser, indirizzo, vista, dopo = null) {
  const contesto = await browser.createBrowserContext();
  const p = await contesto.newPage();
  await p.evaluateOnNewDocument(sonda, secondo);
  await p.setViewport(vista.finestra);
  if (vista.lento > 1) {
    await (await p.createCDPSession()).send('Emulation.setCPUThrottlingRate', { rate: vista.lento });
  }
  await p.goto(indirizzo);
  await p.waitForFunction(() => window.primaRichiesta !== undefined, { timeout: 60000 });
  const t = await p.evaluate(() => window.primaRichiesta);
  const letto = dopo === null ? null : await dopo(p);
  await contesto.close();
  return { t, letto };
}

// Un Chromium senza finestra, uguale per tutte le misure.
const lanciaChromium = () => puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

// Il testo della prima richiesta e le opzioni del terminale della pagina vera a quel punto.
const primoSchermo = (p) => p.evaluate(() => {
  const t = window.terminale;
  const b = t.buffer.active;
  const righe = [];
  for (let i = 0; i < b.length; i++) {
    righe.push(b.getLine(i).translateToString(true));
  }
  const { fontSize, overviewRuler } = t.options;
  return { testo: righe.join('\r\n').trimEnd() + ' ',
    opzioni: { fontSize, cols: t.cols, rows: t.rows, ...(overviewRuler?.width ? { overviewRuler } : {}) } };
});

// La dispersione: il piu' veloce, i quartili e il piu' lento.
const dispersione = (v) => {
  const o = [...v].sort((x, y) => x - y);
  return [0, 0.25, 0.75, 1].map((q) => o[Math.round(q * (o.length - 1))].toFixed(0)).join(' / ');
};

const browser = await lanciaChromium();
const temporanea = mkdtempSync(join(tmpdir(), 'impiccato-misura-'));
try {
  const pagina = readFileSync(join(cartella, 'impiccato.html'), 'utf8');
  const vera = pathToFileURL(join(cartella, 'impiccato.html')).href;
  const script = [...pagina.matchAll(/<script>[\s\S]*?<\/script>/g)];
  if (script.length !== 3) {
    throw new Error(`attesi 3 script nella pagina (il modulo, la pagina, il terminale), trovati ${script.length}`);
  }
  // Il modulo e lo script della pagina (i primi due) se ne vanno.
  if (!script[0][0].includes('Impiccato') || !script[1][0].includes('DecompressionStream')) {
    throw new Error('i primi due script della pagina non sono il modulo e lo script della pagina');
  }
  for (const vista of viste) {
    // La pagina di confronto: la stessa, senza la CSP, senza lo script della pagina e con al
    // posto del modulo uno script che apre un terminale gia' della misura finale della pagina
    // vera in questa vista (niente da adattare) e ci scrive lo stesso testo.
    const { letto: { testo, opzioni } } = await tempo(browser, vera, vista, primoSchermo);
    const solo = `<script>(() => {
      const t = new Terminal({ ...${JSON.stringify(opzioni)}, convertEol: true, scrollback: 50000, cursorBlink: true,
        fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace' });
      window.terminale = t;
      t.loadAddon(new FitAddon.FitAddon());
      t.open(document.getElementById('schermo'));
      t.focus();
      t.write(${JSON.stringify(testo)});
    })();</script>`;
    let confronto = pagina.slice(0, script[0].index) +
      pagina.slice(script[1].index + script[1][0].length, script[2].index + script[2][0].length) + solo +
      pagina.slice(script[2].index + script[2][0].length);
    confronto = confronto.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, '');
    const manca = Buffer.byteLength(pagina) - Buffer.byteLength(confronto);
    confronto = confronto.replace('</body>', `<!--${' '.repeat(Math.max(0, manca - 7))}-->\n</body>`);
    writeFileSync(join(temporanea, 'confronto.html'), confronto);
    const diConfronto = pathToFileURL(join(temporanea, 'confronto.html')).href;

    const tempiVera = [];
    const tempiConfronto = [];
    for (let i = 0; i < riscaldamento; i++) {
      await tempo(browser, vera, vista);
      await tempo(browser, diConfronto, vista);
    }
    for (let i = 0; i < vista.volte; i++) {
      tempiVera.push((await tempo(browser, vera, vista)).t);
      tempiConfronto.push((await tempo(browser, diConfronto, vista)).t);
    }
    const a = mediana(tempiVera);
    const b = mediana(tempiConfronto);
    const coppie = tempiVera.map((t, i) => t / tempiConfronto[i]);
    console.log(`pagina, ${vista.nome}: prima richiesta dopo ${a.toFixed(1)} ms (mediana di ${vista.volte}); ` +
      `la pagina di confronto (${opzioni.fontSize} px, ${opzioni.cols}x${opzioni.rows}) dopo ${b.toFixed(1)} ms`);
    console.log(`  minimo / quartili / massimo: pagina ${dispersione(tempiVera)} ms, confronto ${dispersione(tempiConfronto)} ms`);
    console.log(`  rapporto di ogni coppia: da ${Math.min(...coppie).toFixed(2)} a ${Math.max(...coppie).toFixed(2)}, ` +
      `mediana ${mediana(coppie).toFixed(2)}`);
    console.log(`pagina / confronto (${vista.nome}): ${(a / b).toFixed(2)}  ` +
      `(obiettivo: al piu' ${vista.obiettivo.toFixed(2).replace('.', ',')})`);
  }
} finally {
  await browser.close();
  rmSync(temporanea, { recursive: true, force: true });
}

// Le estrazioni: ognuno legge il dizionario distribuito dal suo file system.
const misura = (comando, argomenti) => {
  const uscita = execFileSync(comando, argomenti, { cwd: join(sorgenti, 'data') }).toString();
  return Number(uscita.match(/: ([0-9.]+) ms/)[1]);
};
const nativo = [];
const web = [];
for (let i = 0; i < 5; i++) {
  nativo.push(misura(join(cartella, 'nativo', 'misura_estrazione'), []));
  web.push(misura(process.execPath, [join(cartella, 'misura_estrazione.js')]));
}
console.log(`500 estrazioni: nativo ${mediana(nativo).toFixed(1)} ms, WebAssembly ${mediana(web).toFixed(1)} ms ` +
  '(mediane di 5)');
console.log(`WebAssembly / nativo:               ${(mediana(web) / mediana(nativo)).toFixed(2)}  (obiettivo: al piu' 3)`);

// La riga incollata, in una pagina appena aperta: i byte che la pagina manda al terminale si
// raccolgono; poi, in un'altra pagina appena aperta, il suo terminale alla prima richiesta li
// scrive tutti in una volta. Le due partono da fredde allo stesso modo (il terminale di una
// pagina che ha gia' lavorato scrive piu' in fretta). Mediane di tre.
{
  const b = await lanciaChromium();
  const apriAllaRichiesta = async () => {
    const p = await b.newPage();
    await p.setViewport({ width: 1000, height: 760 });
    await p.goto(pathToFileURL(join(cartella, 'impiccato.html')).href);
    await p.waitForFunction(() => {
      const b = window.terminale?.buffer.active;
      return b && b.getLine(b.baseY + b.cursorY).translateToString(true).includes('inserite:');
    }, { timeout: 30000 });
    return p;
  };
  try {
    const tempiPagina = [];
    const tempiTerminale = [];
    let byte = 0;
    for (let volta = 0; volta < 3; volta++) {
      const p = await apriAllaRichiesta();
      const [tempo, scritti] = await p.evaluate(async (n) => {
        const t = window.terminale;
        const scrivi = t.write.bind(t);
        const pezzi = [];
        const codifica = new TextEncoder();
        // La fine: quando il terminale ha finito di scrivere l'ultimo pezzo (la sua richiamata).
        let fine = 0;
        let inCorso = 0;
        t.write = (dati, fatto) => {
          pezzi.push(typeof dati === 'string' ? codifica.encode(dati) : dati);
          inCorso++;
          scrivi(dati, () => {
            inCorso--;
            fine = performance.now();
            fatto?.();
          });
        };
        const inizio = performance.now();
        t.paste('a'.repeat(n) + '\n');
        // Finito quando l'ultima riga e' una richiesta e per 200 ms non si scrive piu' niente.
        while (true) {
          await new Promise((r) => setTimeout(r, 20));
          const b = t.buffer.active;
          const aRichiesta = b.getLine(b.baseY + b.cursorY).translateToString(true).trimEnd().endsWith('inserite:');
          if (inCorso === 0 && aRichiesta && performance.now() - fine > 200) {
            break;
          }
        }
        t.write = scrivi;
        const tutto = new Uint8Array(pezzi.reduce((s, x) => s + x.length, 0));
        let da = 0;
        for (const x of pezzi) {
          tutto.set(x, da);
          da += x.length;
        }
        return [fine - inizio, Array.from(tutto)];
      }, 10000);
      await p.close();
      const altra = await apriAllaRichiesta();
      tempiTerminale.push(await altra.evaluate(async (dati) => {
        const tutto = Uint8Array.from(dati);
        const prima = performance.now();
        await new Promise((r) => window.terminale.write(tutto, r));
        return performance.now() - prima;
      }, scritti));
      await altra.close();
      tempiPagina.push(tempo);
      byte = scritti.length;
    }
    const pagina = mediana(tempiPagina);
    const terminale = mediana(tempiTerminale);
    console.log(`10 000 lettere incollate: la pagina ${pagina.toFixed(0)} ms, lo stesso terminale con gli ` +
      `stessi ${byte} byte in una scrittura ${terminale.toFixed(0)} ms (mediane di 3)`);
    console.log(`incolla / terminale:                ${(pagina / terminale).toFixed(2)}  (obiettivo: al piu' 3)`);
  } finally {
    await b.close();
  }
}

const aRiposo = await lanciaChromium();
const vuote = mkdtempSync(join(tmpdir(), 'impiccato-riposo-'));
try {
  writeFileSync(join(vuote, 'vuote.txt'), ' \n');
  const p = await aRiposo.newPage();
  await p.setViewport({ width: 1000, height: 760 });
  await p.goto(pathToFileURL(join(cartella, 'impiccato.html')).href);
  const scritto = (testo) => p.waitForFunction((t) => {
    const b = window.terminale?.buffer.active;
    return b && b.getLine(b.baseY + b.cursorY).translateToString(true).includes(t);
  }, { timeout: 30000 }, testo);
  const riposo = async (stato) => {
    await new Promise((r) => setTimeout(r, 10500));
    const prima = secondiDi(renderer);
    await new Promise((r) => setTimeout(r, 30000));
    const usato = secondiDi(renderer) - prima;
    console.log(`a riposo, ${stato}: ${(usato / 30 * 100).toFixed(2)}% di un core  (obiettivo: al piu' 1%)`);
  };
  await scritto('inserite:');
  const renderer = await rendererDellaPagina(aRiposo, p);
  await riposo('alla richiesta di una lettera');
  const [scelta] = await Promise.all([p.waitForFileChooser(), p.click('#scegli')]);
  await scelta.accept([join(vuote, 'vuote.txt')]);
  await p.evaluate(() => window.terminale.input('\x03'));
  await p.waitForFunction(() => document.body.dataset.stato !== undefined);
  await p.click('#ricomincia');
  await scritto('continuare . . .');
  await riposo('a "Premere un tasto"');
  await p.evaluate(() => window.terminale.input('x'));
  await p.waitForFunction(() => document.body.dataset.stato !== undefined);
  await riposo('a programma finito');
} finally {
  await aRiposo.close();
  rmSync(vuote, { recursive: true, force: true });
}

// 5. La prima visita del sito come da un telefono su una rete lenta (400 ms prima di ogni
//    risposta, 400 kbit/s per tutte insieme, dal servitore stesso: valgono anche per il
//    lavoratore del servizio): il tempo fino alla prima richiesta del gioco, i byte mandati,
//    il tempo finche' il gioco e' pronto senza rete (il lavoratore governa la pagina).
{
  const sito = join(cartella, 'sito');
  const tipi = { '.html': 'text/html', '.js': 'text/javascript', '.webmanifest': 'application/manifest+json',
    '.png': 'image/png', '.gz': 'application/gzip' };
  let libera = 0;  // quando la rete ha di nuovo posto
  let mandati = 0;
  const pezzo = 5000;  // 5000 byte ogni 100 ms: 400 kbit/s
  const servitore = createServer(async (richiesta, risposta) => {
    await new Promise((r) => setTimeout(r, 400));
    const nome = decodeURIComponent(new URL(richiesta.url, 'http://x').pathname.replace(/^\/sito\//, '')) || 'index.html';
    const percorso = join(sito, nome);
    if (!percorso.startsWith(sito) || !existsSync(percorso)) {
      risposta.writeHead(404).end();
      return;
    }
    const data = statSync(percorso).mtime;
    const vista = richiesta.headers['if-modified-since'];
    if (vista && Math.floor(data.getTime() / 1000) <= Math.floor(Date.parse(vista) / 1000)) {
      risposta.writeHead(304).end();
      return;
    }
    const byte = readFileSync(percorso);
    risposta.writeHead(200, { 'Content-Type': tipi[extname(nome)] ?? 'application/octet-stream',
      'Content-Length': byte.length, 'Last-Modified': data.toUTCString() });
    for (let da = 0; da < byte.length; da += pezzo) {
      libera = Math.max(libera, Date.now()) + 100;
      await new Promise((r) => setTimeout(r, libera - Date.now()));
      risposta.write(byte.subarray(da, da + pezzo));
      mandati += Math.min(pezzo, byte.length - da);
    }
    risposta.end();
  });
  await new Promise((r) => servitore.listen(0, '127.0.0.1', r));
  const browser = await lanciaChromium();
  try {
    const p = await (await browser.createBrowserContext()).newPage();
    await p.evaluateOnNewDocument(sonda, secondo);
    await p.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
    await p.goto(`http://127.0.0.1:${servitore.address().port}/sito/`);
    await p.waitForFunction(() => window.primaRichiesta !== undefined, { timeout: 300000, polling: 100 });
    await p.waitForFunction(() => {
      if (navigator.serviceWorker.controller && window.pronto === undefined) {
        window.pronto = performance.now();
      }
      return window.pronto !== undefined;
    }, { timeout: 300000, polling: 100 });
    const [richiesta, pronto] = await p.evaluate(() => [window.primaRichiesta, window.pronto]);
    const perGiocare = readdirSync(sito).filter((f) => !f.endsWith('.tar.gz'))
      .reduce((somma, f) => somma + statSync(join(sito, f)).size, 0);
    // Il pavimento: la pagina e le parti che nomina, tranne le licenze (arrivano quando si
    // aprono); quelle gia' compresse (.gz) come sono, le altre con gzip.
    const pagina = readFileSync(join(sito, 'index.html'), 'utf8');
    const perLaRichiesta = ['index.html', ...[...pagina.matchAll(/<[^>]*\b(?:src|data-file)="([^"]+)"[^>]*>/g)]
      .filter(([elemento]) => !elemento.includes('id="testi-licenze"')).map(([, file]) => file)];
    const pavimento = perLaRichiesta.reduce((somma, f) => {
      const byte = readFileSync(join(sito, f));
      return somma + (f.endsWith('.gz') ? byte.length : gzipSync(byte, { level: 9 }).length);
    }, 0);
    console.log(`prima visita a 400 kbit/s: la prima richiesta dopo ${(richiesta / 1000).toFixed(1)} s, ` +
      `pronto senza rete dopo ${(pronto / 1000).toFixed(1)} s, ${mandati} byte mandati ` +
      `(${(mandati / perGiocare).toFixed(2)} volte i file per giocare; il pavimento, ${perLaRichiesta.length} file ` +
      `con gzip, e' ${pavimento} byte: ${(mandati / pavimento).toFixed(2)} volte)`);
  } finally {
    await browser.close();
    servitore.close();
  }
}

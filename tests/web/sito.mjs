// Il sito (build-web/sito) servito da un sito statico su 127.0.0.1, in una sottocartella, in
// Chromium senza finestra: il manifesto e le icone, l'installazione, il gioco senza rete, un
// sito ricostruito, i sorgenti. Ogni prova ha un servitore suo (un'origine sua, quindi niente
// lavoratori delle prove di prima) e controlla anche che non ci siano errori nella console,
// violazioni della CSP, ne' richieste fuori dal sito, nemmeno quelle del browser per se'.
//
// Uso: node sito.mjs SORGENTI CARTELLA_WEB [PROVA...]
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, relative, resolve } from 'node:path';
import { gunzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { servi, serviConGuasti } from './servitore.mjs';

const [sorgenti, cartellaWeb, ...scelte] = process.argv.slice(2).map((a, i) => (i < 2 ? resolve(a) : a));
const sito = join(cartellaWeb, 'sito');
// I byte della prima visita, al piu': due terzi di quelli di quando lo script del terminale era
// la forma UMD di xterm.js e le parole e le licenze erano scritte per intero (872 750).
const tettoPrimaVisita = 610000;

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--lang=it-IT'],
});

const attesa = (ms) => new Promise((r) => setTimeout(r, ms));

// Le pagine aperte dalla prova in corso, con i loro servitori.
let aperte = [];

// Serve il sito e ne apre la pagina; raccoglie i problemi della pagina e del servitore.
async function apri(cartella = sito, pagina = '', { codificaGzip = false } = {}) {
  const servitore = await servi(cartella, { codificaGzip });
  const p = await browser.newPage();
  const problemi = [];
  p.on('request', (r) => {
    if (!r.url().startsWith(servitore.indirizzo)) {
      problemi.push(`richiesta fuori dal sito: ${r.url().slice(0, 100)}`);
    }
  });
  p.on('console', (m) => {
    if (['error', 'warn', 'warning'].includes(m.type())) {
      problemi.push(`console ${m.type()}: ${m.text()}`);
    }
  });
  p.on('pageerror', (e) => problemi.push(`eccezione: ${e.message}`));
  await p.evaluateOnNewDocument(() => {
    window.violazioniCsp = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.violazioniCsp.push(`${e.violatedDirective} ${e.blockedURI}`);
    });
  });
  await p.setViewport({ width: 1000, height: 760 });
  p.servitore = servitore;
  aperte.push(p);
  await p.goto(servitore.indirizzo + pagina, { waitUntil: 'load' });
  p.problemi = async () => {
    return problemi.concat(servitore.fuori().map((r) => `richiesta al servitore fuori dal sito: ${r}`),
      (await p.evaluate(() => window.violazioniCsp ?? [])).map((v) => `violazione CSP: ${v}`));
  };
  return p;
}

// Aspetta che il lavoratore del servizio governi la pagina (e quindi abbia tutto il sito).
async function aspettaIlLavoratore(p) {
  await p.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 15000 });
}

// Il testo del terminale della pagina.
// Il testo del terminale ('' finche' il terminale non c'e': nel sito il suo script arriva dopo
// la pagina).
const schermo = (p) => p.evaluate(() => {
  if (!window.terminale) {
    return '';
  }
  const b = window.terminale.buffer.active;
  const righe = [];
  for (let i = 0; i < b.length; i++) {
    righe.push(b.getLine(i).translateToString(true));
  }
  return righe.join('\n');
});

async function aspettaSulloSchermo(p, condizione, cosa) {
  const fine = Date.now() + 15000;
  while (Date.now() < fine) {
    if (condizione(await schermo(p))) {
      return;
    }
    await attesa(50);
  }
  throw new Error(`non e' arrivato ${cosa}; lo schermo:\n${await schermo(p)}`);
}
const richieste = (testo) => testo.split("per vedere le lettere gia' inserite:").length - 1;

// I pixel RGBA di un'immagine del sito, con le sue dimensioni vere.
const pixel = (p, src) => p.evaluate(async (src) => {
  const img = new Image();
  img.src = src;
  await img.decode();
  const tela = document.createElement('canvas');
  tela.width = img.naturalWidth;
  tela.height = img.naturalHeight;
  const contesto = tela.getContext('2d');
  contesto.drawImage(img, 0, 0);
  return { larghezza: img.naturalWidth, altezza: img.naturalHeight,
    dati: [...contesto.getImageData(0, 0, tela.width, tela.height).data] };
}, src);

// Il sito ricostruito dagli stessi sorgenti con un file di web/ cambiato, in una cartella nuova;
// con `altroArchivio` anche l'archivio dei sorgenti e' diverso (come dopo un sorgente cambiato).
function ricostruito(cambia, { altroArchivio = false } = {}) {
  const cartella = mkdtempSync(join(tmpdir(), 'impiccato-ricostruito-'));
  const copia = join(cartella, 'sorgenti');
  mkdirSync(copia);
  for (const voce of ['data', 'node_modules', 'LICENSE']) {
    symlinkSync(join(sorgenti, voce), join(copia, voce));
  }
  cpSync(join(sorgenti, 'web'), join(copia, 'web'), { recursive: true });
  cambia(join(copia, 'web'));
  let archivio = join(cartellaWeb, readdirSync(sito).find((f) => f.endsWith('.tar.gz')));
  if (altroArchivio) {
    const altro = join(cartella, basename(archivio));
    writeFileSync(altro, Buffer.concat([readFileSync(archivio), Buffer.from('\n')]));
    archivio = altro;
  }
  const esito = spawnSync(process.execPath, [join(sorgenti, 'tools', 'crea_pagina.mjs'), copia, cartellaWeb,
    archivio, join(cartella, 'uscita')], { encoding: 'utf8' });
  if (esito.status !== 0) {
    throw new Error(`crea_pagina.mjs: ${esito.stderr}`);
  }
  return { sito: join(cartella, 'uscita', 'sito'), butta: () => rmSync(cartella, { recursive: true, force: true }) };
}

// Mette al posto del sito servito a `p` quello in `cartella`, come una costruzione nuova: i file
// con una data piu' tarda di almeno due secondi (il sito risponde "non cambiato" a chi ha una
// copia dello stesso secondo).
function sostituisciIlSito(p, cartella) {
  rmSync(p.servitore.radice, { recursive: true });
  cpSync(cartella, p.servitore.radice, { recursive: true });
  const dopo = Date.now() / 1000 + 2;
  for (const file of readdirSync(p.servitore.radice)) {
    utimesSync(join(p.servitore.radice, file), dopo, dopo);
  }
}

// Il nome della costruzione di un sito, scritto nel suo lavoratore.
const costruzioneDi = (cartella) => readFileSync(join(cartella, 'servizio.js'), 'utf8').match(/costruzione = "([^"]+)"/)[1];

// Spegne il servitore e la rete, riapre la pagina e aspetta la prima richiesta del gioco.
async function riapertaSenzaRete(p) {
  await p.servitore.ferma();
  await p.setOfflineMode(true);
  await p.reload({ waitUntil: 'load' });
  await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta senza rete');
}


// Serve il sito con i guasti di `guasto` (serviConGuasti) e ne apre la pagina. I problemi della
// pagina sono solo le eccezioni non prese: i guasti fanno scrivere al browser errori attesi.
async function apriConGuasti(guasto, { quota = null } = {}) {
  const servitore = await serviConGuasti(sito, guasto);
  const p = await browser.newPage();
  const eccezioni = [];
  p.on('pageerror', (e) => eccezioni.push(`eccezione: ${e.message}`));
  await p.setViewport({ width: 1000, height: 760 });
  if (quota !== null) {
    // Lo spazio che il browser concede al sito, come su un telefono quasi pieno.
    await (await p.createCDPSession()).send('Storage.overrideQuotaForOrigin',
      { origin: new URL(servitore.indirizzo).origin, quotaSize: quota });
  }
  p.servitore = servitore;
  p.problemi = async () => eccezioni;
  aperte.push(p);
  await p.goto(servitore.indirizzo, { waitUntil: 'load' });
  return p;
}

// I file che la cache del lavoratore tiene per il sito della pagina `p`, con i loro byte in
// base64, per ogni cache.
const conservati = (p) => p.evaluate(async () => {
  const tutte = {};
  for (const nome of await caches.keys()) {
    const cache = await caches.open(nome);
    tutte[nome] = {};
    for (const r of await cache.keys()) {
      const byte = new Uint8Array(await (await cache.match(r)).arrayBuffer());
      let testo = '';
      for (let i = 0; i < byte.length; i += 0x8000) {
        testo += String.fromCharCode(...byte.subarray(i, i + 0x8000));
      }
      tutte[nome][new URL(r.url).pathname.split('/').pop() || 'index.html'] = btoa(testo);
    }
  }
  return tutte;
});

// I file conservati che non sono quelli del sito su disco (per i .gz arrivati decompressi dal
// browser vale anche il contenuto decompresso).
async function conservatiGuasti(p, cartella = sito) {
  const guasti = [];
  for (const [cache, file] of Object.entries(await conservati(p))) {
    for (const [nome, base64] of Object.entries(file)) {
      const veri = readFileSync(join(cartella, nome));
      const byte = Buffer.from(base64, 'base64');
      if (!byte.equals(veri) && !(nome.endsWith('.gz') && byte.equals(gunzipSync(veri)))) {
        guasti.push(`${cache}: ${nome}`);
      }
    }
  }
  return guasti;
}

// La riga sotto il terminale, la barra e «Ricomincia».
const statoDi = (p) => p.evaluate(() => {
  const barra = document.getElementById('avanzamento');
  return { riga: document.getElementById('stato').textContent, barra: barra.hidden ? null : barra.value,
    fallita: barra.classList.contains('fallito'), ricomincia: !document.getElementById('ricomincia').hidden };
});

// I guasti di un sito che una pagina sa superare o deve dire: il file (per nome), il guasto
// (serviConGuasti), quante volte (1 o sempre), o lo spazio che il browser concede al sito
// (quota, in byte), e che cosa deve succedere:
// - gioca: la pagina gioca, il lavoratore conserva solo byte giusti, e senza rete si gioca;
// - parte: la riga dice che una parte non e' arrivata, la barra resta rossa e non al 100%,
//   «Ricomincia» si vede e, aggiustato il sito, fa giocare; niente di guasto nelle cache;
// - ricarica: come parte, ma «Ricomincia» ricarica la pagina (uno script che non e' arrivato);
// - pagina: lo script della pagina non arriva, e la riga lo dice;
// - senzaRete: il lavoratore non si registra; si gioca, e la riga dice che senza rete no.
const guastiDelSito = [
  { file: /^terminale\./, guasto: 'byte', volte: 1, esito: 'gioca' },
  { file: /\.wasm\.gz$/, guasto: 'byte', volte: 1, esito: 'gioca' },
  { file: /^vocab_IT\./, guasto: 'tagliato', volte: 1, esito: 'gioca' },
  { file: /^terminale\./, guasto: 'tagliato', volte: 1, esito: 'gioca' },
  { file: /\.gz$/, guasto: 'doppio', volte: Infinity, esito: 'gioca' },
  { file: /\.wasm\.gz$/, guasto: '404', volte: Infinity, esito: 'parte' },
  { file: /^vocab_IT\./, guasto: 'byte', volte: Infinity, esito: 'parte' },
  { file: /^impiccato\.[0-9a-f]+\.js$/, guasto: '404', volte: Infinity, esito: 'ricarica' },
  { file: /^terminale\./, guasto: 'byte', volte: Infinity, esito: 'ricarica' },
  { file: /^pagina\./, guasto: '404', volte: Infinity, esito: 'pagina' },
  { file: /^servizio\.js$/, guasto: 'tipo', volte: Infinity, esito: 'senzaRete' },
  { file: /^$/, quota: 100000, volte: 0, esito: 'senzaRete' },
];

// Il sito ricostruito con una costruzione che la pagina dice: --costruzione in pagina.css.
const ricostruitoCon = (nome) => ricostruito((web) => writeFileSync(join(web, 'pagina.css'),
  `${readFileSync(join(web, 'pagina.css'), 'utf8')}:root { --costruzione: ${nome}; }\n`));

// Controlla che la pagina `p`, servita con il guasto del `caso` (guastiDelSito), faccia quello
// che il caso vuole; alla fine il sito e' aggiustato.
async function esitoDelGuasto(p, caso) {
  const aspettaLaRiga = async (testo) => {
    await p.waitForFunction((t) => document.getElementById('stato').textContent.includes(t), { timeout: 15000 }, testo)
      .catch(async () => {
        throw new Error(`la riga dice "${(await statoDi(p)).riga}", non "${testo}"`);
      });
  };
  if (caso.esito === 'gioca' || caso.esito === 'senzaRete') {
    await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta');
    if (caso.esito === 'senzaRete') {
      await aspettaLaRiga('Senza rete non si potrà giocare');
      return;
    }
    await aspettaIlLavoratore(p);
    p.servitore.guasto = null;
    await riapertaSenzaRete(p);
    return;
  }
  if (caso.esito === 'pagina') {
    await aspettaLaRiga('La pagina non è arrivata intera');
    p.servitore.guasto = null;
    await p.reload({ waitUntil: 'load' });
    await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta dopo il ricaricamento');
    return;
  }
  await aspettaLaRiga('Una parte del gioco non è arrivata');
  const detto = await statoDi(p);
  if (!detto.ricomincia || detto.barra === null || detto.barra >= 100 || !detto.fallita) {
    throw new Error(`dopo il guasto: ${JSON.stringify(detto)}`);
  }
  p.servitore.guasto = null;
  if (caso.esito === 'ricarica') {
    await Promise.all([p.waitForNavigation({ waitUntil: 'load' }), p.click('#ricomincia')]);
  } else {
    await p.click('#ricomincia');
  }
  await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta dopo «Ricomincia»');
  await aspettaLaRiga('In gioco');
}

const prove = {
  // Il manifesto senza errori per Chromium, con quello che serve al telefono; le icone si
  // caricano alle dimensioni dichiarate, e quella mascherabile ha il disegno nel cerchio sicuro.
  async manifestoEIcone() {
    const p = await apri();
    const cdp = await p.createCDPSession();
    const { url, errors, data } = await cdp.send('Page.getAppManifest');
    if (!url.startsWith(p.servitore.indirizzo) || errors.length > 0 || !data) {
      throw new Error(`manifesto ${url}: ${JSON.stringify(errors)}`);
    }
    const m = JSON.parse(data);
    // L'identita' dell'applicazione sta nella cartella del sito: due copie, due applicazioni.
    const { appId } = await cdp.send('Page.getAppId');
    if (!appId?.startsWith(p.servitore.indirizzo)) {
      throw new Error(`l'applicazione e' ${appId}, fuori da ${p.servitore.indirizzo}`);
    }
    const dentro = (u) => new URL(u, url).href.startsWith(p.servitore.indirizzo);
    const [tema, sfondo] = await p.evaluate(() => [document.querySelector('meta[name=theme-color]').content,
      getComputedStyle(document.body).backgroundColor]);
    const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
    if (m.name !== 'Impiccato' || !m.short_name || m.lang !== 'it' || m.display !== 'standalone' ||
        !dentro(m.start_url) || !dentro(m.scope) || m.theme_color !== tema || rgb(m.background_color) !== sfondo) {
      throw new Error(`manifesto: ${data}\n tema della pagina ${tema}, sfondo ${sfondo}`);
    }
    const lati = new Set();
    for (const icona of m.icons) {
      const [l, a] = icona.sizes.split('x').map(Number);
      const img = await pixel(p, new URL(icona.src, url).href);
      if (icona.type !== 'image/png' || img.larghezza !== l || img.altezza !== a) {
        throw new Error(`${icona.src}: dichiarata ${icona.sizes} ${icona.type}, caricata ${img.larghezza}x${img.altezza}`);
      }
      lati.add(l);
      if (icona.purpose === 'maskable') {
        // Fuori dal cerchio largo il 66% del lato (quello che un lanciatore di Android mostra
        // sempre) tutto e' del colore dell'angolo; dentro c'e' il disegno, cornice compresa.
        const angolo = img.dati.slice(0, 4).join();
        let fuori = 0;
        let disegno = 0;
        for (let y = 0; y < a; y++) {
          for (let x = 0; x < l; x++) {
            const colore = img.dati.slice((y * l + x) * 4, (y * l + x) * 4 + 4).join();
            const nelCerchio = Math.hypot(x + 0.5 - l / 2, y + 0.5 - a / 2) <= 0.33 * l;
            fuori += !nelCerchio && colore !== angolo ? 1 : 0;
            disegno += nelCerchio && colore !== angolo ? 1 : 0;
          }
        }
        if (fuori > 0 || disegno < l * a / 50) {
          throw new Error(`${icona.src}: ${fuori} pixel del disegno fuori dal cerchio sicuro, ${disegno} dentro`);
        }
      }
    }
    if (!lati.has(192) || !lati.has(512) || !m.icons.some((i) => i.purpose === 'maskable')) {
      throw new Error(`icone: ${JSON.stringify(m.icons)}`);
    }
    // L'icona per la schermata di un iPhone: 180 px, nessun pixel trasparente.
    const apple = await p.$eval('link[rel=apple-touch-icon]', (l) => [l.href, l.sizes.value]);
    const img = await pixel(p, apple[0]);
    const trasparenti = img.dati.filter((v, i) => i % 4 === 3 && v < 255).length;
    if (apple[1] !== '180x180' || img.larghezza !== 180 || img.altezza !== 180 || trasparenti > 0) {
      throw new Error(`apple-touch-icon ${apple}: ${img.larghezza}x${img.altezza}, ${trasparenti} pixel trasparenti`);
    }
  },

  // Appena il lavoratore governa la pagina, Chromium la considera installabile.
  async installabile() {
    const p = await apri();
    await aspettaIlLavoratore(p);
    const cdp = await p.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    if (installabilityErrors.length > 0) {
      throw new Error(`non installabile: ${JSON.stringify(installabilityErrors)}`);
    }
  },

  // Ogni guasto della tabella guastiDelSito, alla prima visita: la pagina lo supera o lo dice
  // con la via d'uscita, e il lavoratore non conserva niente di guasto.
  async guasti() {
    const sbagliati = [];
    for (const caso of guastiDelSito) {
      const nome = caso.quota ? `${caso.quota} byte di spazio`
        : `${caso.guasto} ${caso.volte === 1 ? 'una volta' : 'sempre'} per ${caso.file}`;
      const p = await apriConGuasti((file, volta) => (caso.file.test(file) && volta <= caso.volte ? caso.guasto : null),
        { quota: caso.quota ?? null });
      try {
        await esitoDelGuasto(p, caso);
      } catch (e) {
        sbagliati.push(`${nome}: ${e.message}`);
      }
      const guastiConservati = await conservatiGuasti(p);
      if (guastiConservati.length > 0) {
        sbagliati.push(`${nome}: conservati guasti ${guastiConservati}`);
      }
      const eccezioni = await p.problemi();
      if (eccezioni.length > 0) {
        sbagliati.push(`${nome}: ${eccezioni.join('; ')}`);
      }
    }
    if (sbagliati.length > 0) {
      throw new Error(sbagliati.join('\n'));
    }
  },

  // Una copia guasta che il lavoratore di prima aveva conservato (per esempio da un altro
  // lavoratore meno attento): la costruzione nuova che non cambia quella parte non la copia,
  // la chiede al sito.
  async copiaGuastaNonPassa() {
    const nuovo = ricostruitoCon('nuova');
    try {
      const p = await apriConGuasti(() => null);
      await aspettaIlLavoratore(p);
      const terminale = readdirSync(sito).find((f) => f.startsWith('terminale.'));
      await p.evaluate(async (nome) => {
        for (const c of await caches.keys()) {
          const cache = await caches.open(c);
          for (const r of await cache.keys()) {
            if (r.url.includes(nome)) {
              await cache.put(r, new Response('window.guasto = true;', { headers: { 'Content-Type': 'text/javascript' } }));
            }
          }
        }
      }, terminale);
      // Il lavoratore di prima da' la copia guasta, che il browser non esegue (integrity): la
      // pagina la chiede al sito, oltre il lavoratore, e gioca.
      await p.reload({ waitUntil: 'load' });
      await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta con la copia guasta');
      if (await p.evaluate(() => window.guasto)) {
        throw new Error('la copia guasta dello script del terminale e\' stata eseguita');
      }
      if (!readdirSync(nuovo.sito).includes(terminale)) {
        throw new Error('la costruzione nuova cambia lo script del terminale');
      }
      sostituisciIlSito(p, nuovo.sito);
      const nuova = `${costruzioneDi(nuovo.sito)} ${p.servitore.indirizzo}`;
      await p.reload({ waitUntil: 'load' });
      await p.waitForFunction((n) => caches.keys().then((k) => k.join() === n), { timeout: 15000 }, nuova);
      const guasti = await conservatiGuasti(p, nuovo.sito);
      if (guasti.length > 0) {
        throw new Error(`la costruzione nuova ha conservato ${guasti}`);
      }
    } finally {
      nuovo.butta();
    }
  },

  // Un commento cambiato in un modulo della pagina (che esbuild lascia fuori) e un archivio dei
  // sorgenti diverso non sono una versione nuova: il sito ricostruito ha gli stessi file per
  // giocare, lavoratore compreso, e chi torna non sente parlare di versioni nuove.
  async commentoNonEVersione() {
    const nuovo = ricostruito((web) => writeFileSync(join(web, 'pagina.mjs'),
      `// un commento nuovo\n${readFileSync(join(web, 'pagina.mjs'), 'utf8')}`), { altroArchivio: true });
    try {
      const diversi = readdirSync(nuovo.sito).filter((f) => !readFileSync(join(nuovo.sito, f)).equals(readFileSync(join(sito, f))));
      if (diversi.length !== 1 || !diversi[0].endsWith('.tar.gz')) {
        throw new Error(`il sito ricostruito con un commento in piu' cambia ${diversi}`);
      }
    } finally {
      nuovo.butta();
    }
  },

  // La prima visita scarica ogni byte una volta: fino al gioco pronto senza rete, il servitore
  // manda al piu' 1,05 volte i file per giocare (tutti tranne l'archivio dei sorgenti, che non
  // chiede nessuno), anche quando la pagina e' arrivata come index.html; e in tutto al piu'
  // tettoPrimaVisita byte, da un servitore che non comprime niente.
  async primaVisita() {
    for (const indirizzo of ['', 'index.html']) {
      const p = await apri(sito, indirizzo);
      await aspettaIlLavoratore(p);
      await p.evaluate(async () => {
        await navigator.serviceWorker.ready;
      });
      const perGiocare = readdirSync(sito).filter((f) => !f.endsWith('.tar.gz'));
      const dimensione = (f) => statSync(join(sito, f)).size;
      const dovuti = perGiocare.reduce((somma, f) => somma + dimensione(f), 0);
      const risposte = p.servitore.risposte();
      const mandati = risposte.filter((r) => r.stato === 200)
        .reduce((somma, r) => somma + dimensione(decodeURIComponent(r.percorso.split('?')[0].split('/').pop()) || 'index.html'), 0);
      if (mandati > 1.05 * dovuti || mandati > tettoPrimaVisita || risposte.some((r) => r.percorso.endsWith('.tar.gz'))) {
        throw new Error(`prima visita da "${indirizzo || './'}": ${mandati} byte mandati (al piu' ${tettoPrimaVisita}), ` +
          `${dovuti} nei file per giocare\n` +
          risposte.map((r) => `${r.stato} ${r.percorso}`).join('\n'));
      }
    }
  },

  // Dopo una visita, senza servitore e senza rete, la pagina si riapre e si gioca.
  async senzaRete() {
    const p = await apri();
    await aspettaIlLavoratore(p);
    await riapertaSenzaRete(p);
    await p.keyboard.type('e');
    await p.keyboard.press('Enter');
    await aspettaSulloSchermo(p, (t) => richieste(t) === 2 && /La parola e' di \d+ lettere\n[_e]+\n/.test(t),
      'il turno giocato senza rete');
    // Le licenze, una parte che arriva solo quando si aprono, si aprono anche senza rete.
    await p.click('#licenze summary');
    await p.waitForFunction(() => document.querySelectorAll('#testi-licenze pre').length === 3, { timeout: 10000 })
      .catch(async () => {
        throw new Error(`le licenze senza rete: "${await p.$eval('#testi-licenze', (e) => e.textContent.slice(0, 200))}"`);
      });
    const gpl = await p.$eval('#testi-licenze pre:last-of-type', (e) => e.textContent);
    if (gpl !== readFileSync(join(sorgenti, 'LICENSE'), 'utf8')) {
      throw new Error('senza rete il testo della licenza mostrato non e\' LICENSE');
    }
    // Anche da index.html; e "Sorgenti", che il sito non conserva, dice che servono la rete.
    await p.goto(`${p.servitore.indirizzo}index.html`, { waitUntil: 'load' });
    await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta di index.html senza rete');
    await p.click('#sorgenti');
    const detto = await p.$eval('#stato', (e) => e.textContent);
    if (!detto.includes('Senza rete: i sorgenti')) {
      throw new Error(`"Sorgenti" senza rete: "${detto}"`);
    }
    // Una pagina che aspetta da sola si aggiorna senza il servitore: niente errori nella console.
    await p.setOfflineMode(false);
  },

  // Un sito ricostruito con un file di web/ cambiato: dopo al piu' due ricaricamenti la pagina
  // e' quella nuova, e la cache della costruzione di prima non c'e' piu'.
  async nuovaCostruzione() {
    const nuovo = ricostruitoCon('nuova');
    try {
      const p = await apri();
      await aspettaIlLavoratore(p);
      const costruzione = () => p.evaluate(() =>
        getComputedStyle(document.documentElement).getPropertyValue('--costruzione').trim());
      const vecchia = `${costruzioneDi(sito)} ${p.servitore.indirizzo}`;
      const nuova = `${costruzioneDi(nuovo.sito)} ${p.servitore.indirizzo}`;
      if (vecchia === nuova || await costruzione() !== '') {
        throw new Error(`la cache non ha cambiato nome (${vecchia}), o la pagina e' gia' nuova`);
      }
      sostituisciIlSito(p, nuovo.sito);
      let visto = '';
      for (let volta = 1; volta <= 2 && visto !== 'nuova'; volta++) {
        await p.reload({ waitUntil: 'load' });
        visto = await costruzione();
        // Fra una visita e l'altra il nuovo lavoratore ha il tempo di installarsi e di togliere
        // la cache vecchia.
        if (visto !== 'nuova') {
          await p.waitForFunction((n) => caches.keys().then((k) => k.join() === n), { timeout: 15000 }, nuova)
            .catch(() => {});
        }
      }
      const cache = await p.evaluate(() => caches.keys());
      if (visto !== 'nuova' || cache.join() !== nuova) {
        throw new Error(`dopo due ricaricamenti la pagina e' ${visto || 'la vecchia'}, le cache ${cache}`);
      }
      await aspettaSulloSchermo(p, (t) => richieste(t) >= 1, 'la richiesta della pagina nuova');
    } finally {
      nuovo.butta();
    }
  },

  // Una costruzione nuova che cambia una parte sola (lo script della pagina): chi torna scarica
  // quella parte, la pagina e il lavoratore, nient'altro (i byte contati al servitore); la
  // pagina aperta dice che una versione nuova e' pronta e la carica con «Ricomincia».
  async aggiornamentoPerParti() {
    const nuovo = ricostruito((web) => writeFileSync(join(web, 'pagina.mjs'),
      `${readFileSync(join(web, 'pagina.mjs'), 'utf8')}window.costruzioneDellaPagina = 'nuova';\n`));
    try {
      const vecchi = new Set(readdirSync(sito));
      const cambiati = readdirSync(nuovo.sito).filter((f) => !vecchi.has(f) ||
        !readFileSync(join(sito, f)).equals(readFileSync(join(nuovo.sito, f))));
      const attesi = ['index.html', 'servizio.js', ...cambiati.filter((f) => /^pagina\.[0-9a-f]+\.js$/.test(f))];
      if (cambiati.sort().join() !== [...attesi].sort().join()) {
        throw new Error(`la costruzione nuova cambia ${cambiati}, non solo la pagina, il lavoratore e lo script della pagina`);
      }
      const p = await apri();
      await aspettaIlLavoratore(p);
      await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta');
      const gia = p.servitore.risposte().length;
      sostituisciIlSito(p, nuovo.sito);
      const nuova = `${costruzioneDi(nuovo.sito)} ${p.servitore.indirizzo}`;
      await p.reload({ waitUntil: 'load' });
      await p.waitForFunction((n) => caches.keys().then((k) => k.join() === n), { timeout: 15000 }, nuova);
      const dopo = p.servitore.risposte().slice(gia).filter((r) => r.stato === 200);
      const nome = (r) => decodeURIComponent(r.percorso.split('?')[0].split('/').pop()) || 'index.html';
      const byte = dopo.reduce((somma, r) => somma + statSync(join(nuovo.sito, nome(r))).size, 0);
      const dovuti = attesi.reduce((somma, f) => somma + statSync(join(nuovo.sito, f)).size, 0);
      if (dopo.some((r) => !attesi.includes(nome(r))) || byte > dovuti) {
        throw new Error(`dopo la costruzione nuova il servitore ha mandato ${byte} byte (dovuti ${dovuti}):\n` +
          dopo.map((r) => `${r.stato} ${r.percorso}`).join('\n'));
      }
      // La pagina ricaricata e' ancora la vecchia (l'ha data il lavoratore di prima); il nuovo,
      // installato, prende il suo posto, e la pagina lo dice.
      await p.waitForFunction(() => document.getElementById('stato').textContent.includes('nuova versione'), { timeout: 15000 });
      if (await p.evaluate(() => window.costruzioneDellaPagina) !== undefined) {
        throw new Error('la pagina e\' gia\' la nuova prima di «Ricomincia»');
      }
      await p.keyboard.down('Control');
      await p.keyboard.press('c');
      await p.keyboard.up('Control');
      await p.waitForFunction(() => document.body.dataset.stato !== undefined);
      const detto = await p.$eval('#stato', (e) => e.textContent);
      if (!detto.includes('È pronta una nuova versione del gioco: la carica «Ricomincia».')) {
        throw new Error(`a programma finito la riga dice "${detto}"`);
      }
      await Promise.all([p.waitForNavigation({ waitUntil: 'load' }), p.click('#ricomincia')]);
      await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta della versione nuova');
      if (await p.evaluate(() => window.costruzioneDellaPagina) !== 'nuova') {
        throw new Error('«Ricomincia» non ha caricato la versione nuova');
      }
    } finally {
      nuovo.butta();
    }
  },

  // La prima visita su una rete lenta (2 Mbit/s): la barra e la riga sotto il terminale dicono
  // quanto e' arrivato, con lo stesso numero, sempre di piu', e avanzano con i byte di ogni
  // parte (anche lo script del terminale, la piu' grande): mai un salto di piu' di 10 punti.
  // Finche' carica, la riga e' occupata (aria-busy) per i lettori di schermo; alla fine la
  // barra sparisce e la riga dice che si gioca.
  async avanzamento() {
    const servitore = await servi(sito);
    const p = await browser.newPage();
    aperte.push(Object.assign(p, { servitore, problemi: async () => [] }));
    const cdp = await p.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 50,
      downloadThroughput: 2e6 / 8, uploadThroughput: 2e6 / 8 });
    await p.evaluateOnNewDocument(() => {
      window.vistiDellaPagina = [];
      const guarda = () => {
        const barra = document.getElementById('avanzamento');
        const stato = document.getElementById('stato');
        if (barra && stato) {
          const visto = `${barra.hidden ? '-' : barra.value}|${barra.getAttribute('aria-valuetext') ?? ''}|` +
            `${stato.textContent}|${stato.getAttribute('aria-busy') ?? ''}`;
          if (window.vistiDellaPagina[window.vistiDellaPagina.length - 1] !== visto) {
            window.vistiDellaPagina.push(visto);
          }
        }
      };
      new MutationObserver(guarda).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    await p.goto(servitore.indirizzo, { waitUntil: 'load' });
    await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta');
    const visti = await p.evaluate(() => window.vistiDellaPagina);
    const percentuali = visti.filter((v) => !v.startsWith('-')).map((v) => v.split('|'));
    // Il salto dall'ultima percentuale vista alla barra nascosta (100) conta anche lui.
    const salti = [...percentuali, ['100']].map(([n], i, tutte) => (i === 0 ? 0 : Number(n) - Number(tutte[i - 1][0])));
    const ultimo = visti[visti.length - 1].split('|');
    if (percentuali.length < 20 || salti.some((d) => d < 0 || d > 10) ||
        !percentuali.every(([n, testo, stato, occupata]) => testo === `${n}%` && stato === `Caricamento… ${n}%` &&
          occupata === 'true') ||
        ultimo[0] !== '-' || !ultimo[2].startsWith('In gioco') || ultimo[3] !== '') {
      throw new Error(`la barra e la riga durante il caricamento:\n${visti.join('\n')}`);
    }
  },

  // Un sito che manda le parti .gz con "Content-Encoding: gzip" (il browser le decomprime da
  // se'): il modulo e le parole arrivano lo stesso, si gioca, anche senza rete.
  async conCodificaGzip() {
    const p = await apri(sito, '', { codificaGzip: true });
    const codifica = await p.evaluate(async () => (await fetch(document.getElementById('vocabolario').dataset.file,
      { cache: 'no-store' })).headers.get('content-encoding'));
    if (codifica !== 'gzip') {
      throw new Error(`il servitore di prova manda le parole con Content-Encoding ${codifica}`);
    }
    await aspettaSulloSchermo(p, (t) => richieste(t) === 1, 'la prima richiesta');
    await aspettaIlLavoratore(p);
    await riapertaSenzaRete(p);
    await p.keyboard.type('e');
    await p.keyboard.press('Enter');
    await aspettaSulloSchermo(p, (t) => richieste(t) === 2, 'il turno giocato');
    await p.setOfflineMode(false);
  },

  // Due copie del sito in due cartelle dello stesso host, di due costruzioni: ognuna ha la sua
  // cache, e il lavoratore della seconda toglie solo le cache vecchie del suo sito (anche
  // quelle di prima che il nome dicesse il sito). La prima gioca ancora senza rete.
  async dueCopie() {
    const altra = ricostruitoCon('altra');
    try {
      const p = await apri();
      await aspettaIlLavoratore(p);
      const indirizzoAltra = p.servitore.accanto('altra', altra.sito);
      const origine = new URL(indirizzoAltra).origin;
      await p.evaluate(async (vecchie) => {
        for (const [nome, url] of vecchie) {
          await (await caches.open(nome)).put(url, new Response('di prima'));
        }
      }, [['impiccato-0000000000000000', `${indirizzoAltra}index.html`],
        ['impiccato-1111111111111111', `${origine}/terza/index.html`]]);
      const q = await browser.newPage();
      await q.goto(indirizzoAltra, { waitUntil: 'load' });
      await aspettaIlLavoratore(q);
      const attese = [`${costruzioneDi(sito)} ${p.servitore.indirizzo}`,
        `${costruzioneDi(altra.sito)} ${indirizzoAltra}`, 'impiccato-1111111111111111'].sort();
      const cache = (await q.evaluate(() => caches.keys())).sort();
      await q.close();
      if (cache.join('\n') !== attese.join('\n')) {
        throw new Error(`le cache dopo la seconda copia:\n${cache.join('\n')}\nattese:\n${attese.join('\n')}`);
      }
      await riapertaSenzaRete(p);
      await p.setOfflineMode(false);
    } finally {
      altra.butta();
    }
  },

  // "Sorgenti" si vede nella pagina e scarica l'archivio: dentro ci sono i sorgenti, uguali ai
  // file da cui e' stata costruita la pagina; accanto al file unico c'e' lo stesso archivio.
  async sorgenti() {
    const p = await apri();
    const [href, visibile, nominato] = await p.evaluate(() => {
      const a = document.getElementById('sorgenti');
      const r = a.getBoundingClientRect();
      return [a.href, a.textContent === 'Sorgenti' && r.width > 0 && r.bottom <= innerHeight &&
        getComputedStyle(a).visibility === 'visible',
      document.getElementById('licenze').textContent.includes(a.getAttribute('href'))];
    });
    if (!visibile || !nominato || !href.startsWith(p.servitore.indirizzo)) {
      throw new Error(`il collegamento ${href}: visibile ${visibile}, nominato nelle licenze ${nominato}`);
    }
    const risposta = await fetch(href);
    const archivio = Buffer.from(await risposta.arrayBuffer());
    const nome = href.split('/').pop();
    if (!risposta.ok || !archivio.equals(readFileSync(join(cartellaWeb, nome)))) {
      throw new Error(`${href}: ${risposta.status}, diverso dall'archivio accanto a impiccato.html`);
    }
    const cartella = mkdtempSync(join(tmpdir(), 'impiccato-sorgenti-'));
    try {
      writeFileSync(join(cartella, nome), archivio);
      const tar = spawnSync('tar', ['-xzf', nome], { cwd: cartella, encoding: 'utf8' });
      const radice = join(cartella, nome.replace(/\.tar\.gz$/, ''));
      if (tar.status !== 0 || !existsSync(radice)) {
        throw new Error(`tar: ${tar.stderr}`);
      }
      const estratti = [];
      const percorri = (d) => {
        for (const f of readdirSync(d, { withFileTypes: true })) {
          const pieno = join(d, f.name);
          if (f.isDirectory()) {
            percorri(pieno);
          } else {
            estratti.push(relative(radice, pieno));
          }
        }
      };
      percorri(radice);
      const git = spawnSync('git', ['-C', sorgenti, 'ls-files', '--cached'],
        { encoding: 'utf8' });
      const attesi = git.status === 0
        ? git.stdout.split('\n').filter((f) => f && existsSync(join(sorgenti, f))).sort() : estratti;
      const diversi = estratti.filter((f) => !readFileSync(join(radice, f)).equals(readFileSync(join(sorgenti, f))));
      for (const indispensabile of ['CMakeLists.txt', 'LICENSE', 'src/impiccato.h', 'web/pagina.mjs']) {
        if (!estratti.includes(indispensabile)) {
          throw new Error(`nell'archivio manca ${indispensabile}`);
        }
      }
      if (estratti.sort().join('\n') !== attesi.join('\n') || diversi.length > 0 ||
          estratti.some((f) => f.startsWith('build') || f.startsWith('node_modules/'))) {
        throw new Error(`l'archivio non e' l'albero costruito: ${estratti.length} file, attesi ${attesi.length}, ` +
          `diversi ${diversi.slice(0, 5)}`);
      }
      if (statSync(join(radice, 'tools', 'crea_sorgenti.py')).mode & 0o022) {
        throw new Error('permessi dei file scritti da chi costruisce');
      }
    } finally {
      rmSync(cartella, { recursive: true, force: true });
    }
  },
};

let sbagliate = 0;
const nomi = scelte.length > 0 ? scelte : Object.keys(prove);
for (const nome of nomi) {
  const problemi = [];
  try {
    if (!(nome in prove)) {
      throw new Error('prova sconosciuta');
    }
    await prove[nome]();
  } catch (e) {
    problemi.push(e.message);
  }
  for (const p of aperte) {
    problemi.push(...await p.problemi());
    await p.servitore.butta();
    await p.close();
  }
  aperte = [];
  console.log(`${problemi.length === 0 ? 'ok  ' : 'NO  '} ${nome}`);
  for (const problema of problemi) {
    console.log('     ' + problema.replace(/\n/g, '\n     '));
  }
  sbagliate += problemi.length > 0 ? 1 : 0;
}
await browser.close();
process.exitCode = sbagliate > 0 ? 1 : 0;

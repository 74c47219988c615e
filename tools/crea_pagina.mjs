// Mette insieme le due forme della pagina del gioco, con lo stesso contenuto:
// - impiccato.html: un solo file con il modulo WebAssembly e il dizionario (compressi con gzip,
//   in base64), xterm.js, gli stili, gli script, l'icona e gli avvisi delle licenze, che non
//   chiede niente a nessuno;
// - sito/: la stessa pagina come index.html, piccola, con le sue parti in file a se', ognuno con
//   il nome del suo contenuto (lo script del terminale, il modulo con il suo script, le parole,
//   lo script della pagina): una costruzione nuova che cambia una parte fa scaricare a chi torna
//   solo quella e la pagina. Accanto, il manifesto dell'applicazione, le icone, il lavoratore
//   del servizio che conserva tutto il sito per giocare senza rete e l'archivio dei sorgenti;
//   tutti gli indirizzi sono relativi, cosi' il sito funziona anche in una sottocartella.
// La Content-Security-Policy permette solo gli script della pagina: per impronta nel file unico,
// i file del sito stesso nel sito.
//
// Uso: node crea_pagina.mjs SORGENTI CARTELLA_DEL_MODULO ARCHIVIO_DEI_SORGENTI USCITA
// Scrive USCITA/impiccato.html e USCITA/sito/; l'archivio dei sorgenti va messo accanto
// a impiccato.html da chi chiama (la pagina lo nomina), e qui si copia nel sito.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { gunzipSync, gzipSync } from 'node:zlib';
import esbuild from 'esbuild';
import { scriviConPrefissi } from '../web/prefissi.mjs';

const [sorgenti, cartellaModulo, archivioSorgenti, uscita] = process.argv.slice(2);
if (!uscita) {
  console.error('uso: node crea_pagina.mjs SORGENTI CARTELLA_DEL_MODULO ARCHIVIO_DEI_SORGENTI USCITA');
  process.exit(2);
}
const leggi = (...percorso) => readFileSync(join(...percorso));
const testo = (...percorso) => leggi(...percorso).toString('utf8');
const xterm = join(sorgenti, 'node_modules', '@xterm');
const nomeArchivio = basename(archivioSorgenti);

// I colori della pagina (web/pagina.css), per il manifesto e per la barra del telefono.
const coloreSfondo = '#000000';
const coloreTema = '#1b1b1b';

// Uno script dentro la pagina: senza il rimando alla mappa dei sorgenti (che il browser
// andrebbe a cercare) e senza niente che chiuda l'elemento prima del tempo.
function script(codice) {
  const pulito = codice.replace(/\n\/\/# sourceMappingURL=\S*\s*$/, '\n');
  if (/<\/script/i.test(pulito) || pulito.includes('<!--')) {
    throw new Error('uno script contiene </script o <!--');
  }
  return pulito;
}

function stile(codice) {
  if (/<\/style/i.test(codice)) {
    throw new Error('uno stile contiene </style');
  }
  return codice;
}

const html = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
  .replace(/"/g, '&quot;');
// Lo SHA-256 di uno script come lo scrivono l'integrita' delle risorse (SRI) e, tra apici, la CSP.
const integrita = (codice) => `sha256-${createHash('sha256').update(codice, 'utf8').digest('base64')}`;
const impronta = (t) => `'${integrita(t)}'`;
// L'impronta di un file nel sito: i primi 16 caratteri esadecimali del suo SHA-256 (nei nomi
// delle parti, nel nome della costruzione e per il lavoratore, che la ricalcola).
const impronta16 = (byte) => createHash('sha256').update(byte).digest('hex').slice(0, 16);

// Lo script della pagina: i suoi moduli, uno per compito, ciascuno con quello che importa
// dagli altri, messi insieme da esbuild in una funzione sola (nessun nome globale, tranne
// quelli che la pagina mette apposta in window). esbuild controlla che ogni nome importato sia
// esportato dal suo modulo, e rimpicciolisce il risultato: senza commenti, spazi e nomi lunghi
// lo script pesa la meta'.
const insieme = (opzioni) => esbuild.buildSync({
  bundle: true,
  format: 'iife',
  minify: true,
  legalComments: 'none',
  // Gli stessi byte da qualunque cartella di costruzione.
  absWorkingDir: sorgenti,
  write: false,
  logLevel: 'silent',
  ...opzioni,
}).outputFiles[0].text;
const scriptDellaPagina = insieme({ entryPoints: [join(sorgenti, 'web', 'pagina.mjs')], banner: { js: "'use strict';" } });

// Il terminale: xterm.js e il suo adattatore nella forma di moduli ES, che esbuild prende solo
// per quello che serve e rimpicciolisce (un terzo meno della forma UMD); la pagina li trova
// in window, come li metteva la forma UMD.
const scriptDelTerminale = insieme({
  stdin: {
    contents: "import { Terminal } from '@xterm/xterm';\nimport { FitAddon } from '@xterm/addon-fit';\n" +
      'window.Terminal = Terminal;\nwindow.FitAddon = { FitAddon };\n',
    resolveDir: sorgenti,
    sourcefile: 'terminale',
  },
});

// Lo script del modulo, scritto da emscripten: rimpicciolito anche lui, senza cambiare i nomi
// che il modulo e la pagina usano (esbuild non tocca le proprieta').
const scriptDelModulo = esbuild.transformSync(testo(cartellaModulo, 'impiccato.js'),
  { minify: true, legalComments: 'none' }).code;

const script_ = {
  SCRIPT_MODULO: script(scriptDelModulo),
  SCRIPT_PAGINA: script(scriptDellaPagina),
  SCRIPT_TERMINALE: script(scriptDelTerminale),
};
const registrazione = script(testo(sorgenti, 'web', 'registra_servizio.js'));
// Il livello e il sistema fissi nell'intestazione di gzip: la stessa pagina da' gli stessi byte.
const moduloWasm = gzipSync(leggi(cartellaModulo, 'impiccato.wasm'), { level: 9 });
// Le parole con il prefisso in comune (web/prefissi.mjs), poi gzip.
const vocabolario = gzipSync(scriviConPrefissi(leggi(sorgenti, 'data', 'vocab_IT.diz')), { level: 9 });

// Gli stili: xterm.js aggiunge elementi <style> calcolati sul carattere misurato nella pagina,
// che nessuna impronta puo' conoscere prima; 'unsafe-inline' vale solo per gli stili. Il sito
// carica dal sito stesso le sue parti (script e, con fetch, il modulo e le parole), il
// lavoratore del servizio, il manifesto e le icone; l'unico script dentro la pagina e' quello
// che registra il lavoratore, per impronta.
function csp(perIlSito) {
  const script = perIlSito ? `'self' ${impronta(registrazione)}` : Object.values(script_).map(impronta).join(' ');
  return [
    "default-src 'none'",
    `script-src ${script} 'wasm-unsafe-eval'`,
    "style-src 'unsafe-inline'",
    ...(perIlSito ? ["connect-src 'self'", "worker-src 'self'", "manifest-src 'self'", "img-src 'self'"]
      : ["img-src data:"]),
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

const avvisi = [
  testo(sorgenti, 'data', 'AVVISI_WEB.txt'),
  'xterm.js (@xterm/xterm) - licenza MIT\n\n' + testo(xterm, 'xterm', 'LICENSE'),
  'xterm.js fit add-on (@xterm/addon-fit) - licenza MIT\n\n' + testo(xterm, 'addon-fit', 'LICENSE'),
].join('\n\n');

// I testi delle licenze, ognuno con il suo titolo: nel file unico dentro la pagina, nel sito
// una parte compressa che la pagina scarica quando si aprono (e che il lavoratore conserva con
// le altre): sono i due terzi della pagina, e chi gioca li apre di rado.
const licenze = [
  ['Riconoscimenti (CREDITI.txt)', testo(sorgenti, 'data', 'CREDITI.txt')],
  ['Avvisi del terminale e del modulo (xterm.js, emscripten, musl)', avvisi],
  ['GNU General Public License, versione 3', testo(sorgenti, 'LICENSE')],
];

const comuni = {
  STILE_XTERM: stile(testo(xterm, 'xterm', 'css', 'xterm.css')),
  STILE_PAGINA: stile(testo(sorgenti, 'web', 'pagina.css')),
  ARCHIVIO_SORGENTI: html(nomeArchivio),
};

// Il file unico: le parti dentro la pagina, i byte compressi in base64.
const dentro = {
  MODULO_WASM: `<script type="application/octet-stream" id="modulo-wasm">${moduloWasm.toString('base64')}</script>`,
  VOCABOLARIO: `<script type="application/octet-stream" id="vocabolario">${vocabolario.toString('base64')}</script>`,
  SCRIPT_MODULO: `<script>${script_.SCRIPT_MODULO}</script>`,
  SCRIPT_PAGINA: `<script>${script_.SCRIPT_PAGINA}</script>`,
  SCRIPT_TERMINALE: `<script>${script_.SCRIPT_TERMINALE}</script>`,
  LICENZE: `<div id="testi-licenze">${licenze.map(([titolo, t]) =>
    `\n<h2>${html(titolo)}</h2>\n<pre tabindex="0">${html(t)}</pre>`).join('')}\n</div>`,
  PARTI: '',
};

// Il sito: ogni parte in un file che ha il nome del suo contenuto; la pagina conosce le
// dimensioni di quelle che servono al gioco (l'elemento "parti"), per dire quanto e' arrivato.
// Lo script del terminale lo scarica la pagina, contando i byte man mano che arrivano, e poi lo
// esegue dalla copia del browser; le licenze arrivano quando si aprono, e non si contano.
// Gli script del sito il browser li esegue solo se sono proprio questi (integrita): uno
// arrivato guasto non gira.
const parti = {};
function parte(base, estensione, byte) {
  const nome = `${base}.${impronta16(byte)}.${estensione}`;
  parti[nome] = Buffer.from(byte);
  return nome;
}
const fuori = {
  MODULO_WASM: `<script type="application/octet-stream" id="modulo-wasm" data-file="${parte('impiccato', 'wasm.gz', moduloWasm)}"></script>`,
  VOCABOLARIO: `<script type="application/octet-stream" id="vocabolario" data-file="${parte('vocab_IT', 'pfx.gz', vocabolario)}"></script>`,
  SCRIPT_MODULO: `<script src="${parte('impiccato', 'js', script_.SCRIPT_MODULO)}" integrity="${
    integrita(script_.SCRIPT_MODULO)}"></script>`,
  SCRIPT_PAGINA: `<script src="${parte('pagina', 'js', script_.SCRIPT_PAGINA)}" integrity="${
    integrita(script_.SCRIPT_PAGINA)}"></script>`,
  SCRIPT_TERMINALE: '',
};
// Nella testa, perche' lo script della pagina trovi subito quale file chiedere.
const terminale = `<script type="application/octet-stream" id="script-terminale" data-file="${
  parte('terminale', 'js', script_.SCRIPT_TERMINALE)}" data-integrita="${integrita(script_.SCRIPT_TERMINALE)}"></script>`;
fuori.PARTI = `<script type="application/json" id="parti">${JSON.stringify(Object.fromEntries(
  Object.entries(parti).map(([nome, byte]) => [nome, byte.length])))}</script>\n${terminale}`;
fuori.LICENZE = `<div id="testi-licenze" data-file="${
  parte('licenze', 'json.gz', gzipSync(JSON.stringify(licenze), { level: 9 }))}"></div>`;

// Sostituisce i segnaposto {{NOME}} del modello con i `valori`, in un solo passaggio: quello
// che si inserisce non viene riletto in cerca di segnaposto.
function riempi(modello, valori) {
  return modello.replace(/\{\{([A-Z_]+)\}\}/g, (_, nome) => {
    if (!(nome in valori)) {
      throw new Error(`segnaposto sconosciuto: ${nome}`);
    }
    return valori[nome];
  });
}

const modello = testo(sorgenti, 'web', 'pagina.html');
mkdirSync(uscita, { recursive: true });
// Il file unico porta la sua icona dentro di se': nessun browser va a cercare /favicon.ico.
const iconaDentro = `<link rel="icon" type="image/svg+xml" href="data:image/svg+xml;base64,${
  leggi(sorgenti, 'data', 'impiccato.svg').toString('base64')}">`;
writeFileSync(join(uscita, 'impiccato.html'), riempi(modello, {
  ...comuni, ...dentro, CSP: csp(false), TESTA_DEL_SITO: iconaDentro, SCRIPT_DEL_SITO: '',
}));

// Le icone del sito, dal disegno del gioco. Quella "maskable" ha tutto il disegno, cornice
// compresa, dentro il cerchio centrale largo il 66% del lato, la parte che un lanciatore di
// Android mostra sempre; quella per la schermata di un iPhone (180 px) non ha angoli
// trasparenti, che li' diventerebbero neri. Tutte e due su un fondo del colore del disegno.
const icona = testo(sorgenti, 'data', 'impiccato.svg');
const coloreCarta = icona.match(/<rect\b[^>]*\bfill="(#[0-9a-f]{6})"/i)[1];
function png(svg, lato) {
  const esito = spawnSync(process.env.RSVG_CONVERT ?? 'rsvg-convert', ['--width', String(lato), '--height', String(lato)],
    { input: svg, maxBuffer: 1 << 24 });
  if (esito.status !== 0) {
    throw new Error(`rsvg-convert: ${esito.error?.message ?? esito.stderr}`);
  }
  return esito.stdout;
}
function suFondo(lato, parte) {
  const disegno = Math.round(lato * parte);
  const margine = (lato - disegno) / 2;
  const dentro = icona.replace(/<\?xml[^>]*>\s*/, '').replace(/<!--[\s\S]*?-->\s*/g, '')
    .replace(/(<svg\b[^>]*?)\swidth="[^"]*"\s+height="[^"]*"/,
      `$1 x="${margine}" y="${margine}" width="${disegno}" height="${disegno}"`);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${lato}" height="${lato}">` +
    `<rect width="${lato}" height="${lato}" fill="${coloreCarta}"/>${dentro}</svg>`;
}
const icone = [
  { src: 'icona-192.png', sizes: '192x192', type: 'image/png', purpose: 'any', byte: png(icona, 192) },
  { src: 'icona-512.png', sizes: '512x512', type: 'image/png', purpose: 'any', byte: png(icona, 512) },
  // Il quadrato del disegno, largo il 46% del lato, sta nel cerchio del 66%.
  { src: 'icona-mascherabile-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable',
    byte: png(suFondo(512, 0.46), 512) },
];
const iconaApple = { src: 'icona-apple-180.png', byte: png(suFondo(180, 0.84), 180) };

const manifesto = {
  name: 'Impiccato',
  short_name: 'Impiccato',
  description: "Il gioco dell'impiccato, in italiano: si gioca anche senza rete.",
  lang: 'it',
  dir: 'ltr',
  // Senza "id" l'applicazione e' il suo start_url, che sta nella cartella del sito: due copie
  // in due cartelle dello stesso host sono due applicazioni.
  start_url: './',
  scope: './',
  display: 'standalone',
  background_color: coloreSfondo,
  theme_color: coloreTema,
  categories: ['games'],
  icons: icone.map(({ byte, ...resto }) => resto),
};

const testaDelSito = [
  '<link rel="manifest" href="manifest.webmanifest">',
  '<link rel="icon" type="image/png" sizes="192x192" href="icona-192.png">',
  `<link rel="apple-touch-icon" sizes="180x180" href="${iconaApple.src}">`,
  `<meta name="theme-color" content="${coloreTema}">`,
].join('\n');

const sito = join(uscita, 'sito');
rmSync(sito, { recursive: true, force: true });
mkdirSync(sito);
const scritti = {
  'index.html': riempi(modello, {
    ...comuni, ...fuori, CSP: csp(true), TESTA_DEL_SITO: testaDelSito,
    SCRIPT_DEL_SITO: `<script>${registrazione}</script>`,
  }),
  'manifest.webmanifest': JSON.stringify(manifesto, null, 2) + '\n',
  [nomeArchivio]: readFileSync(archivioSorgenti),
  ...parti,
};
for (const { src, byte } of [...icone, iconaApple]) {
  scritti[src] = byte;
}
// L'impronta del contenuto di ogni file per giocare (tutti tranne l'archivio dei sorgenti, che
// il lavoratore non conserva); il nome della cache viene da tutte: un sito che cambia qualcosa
// per chi gioca ha un lavoratore diverso, che il browser installa al posto del vecchio e che la
// pagina annuncia come una versione nuova. Un sorgente cambiato solo nei commenti cambia
// l'archivio, non il gioco: nessuna versione nuova.
const impronte = Object.fromEntries(Object.keys(scritti).filter((f) => f !== nomeArchivio).sort()
  .map((nome) => [nome, impronta16(scritti[nome])]));
const contenuto = createHash('sha256').update(JSON.stringify(impronte));
// Il lavoratore conserva i file per giocare con le loro impronte: quelli che una costruzione di
// prima ha gia' conservato non si scaricano di nuovo.
scritti['servizio.js'] = riempi(testo(sorgenti, 'web', 'servizio.js'), {
  COSTRUZIONE: JSON.stringify(`impiccato-${contenuto.digest('hex').slice(0, 16)}`),
  FILE_DEL_SITO: JSON.stringify(impronte),
  PARTI: JSON.stringify(Object.keys(parti).sort()),
  DECOMPRESSE: JSON.stringify(Object.fromEntries(Object.keys(parti).filter((f) => f.endsWith('.gz')).sort()
    .map((f) => [f, impronta16(gunzipSync(parti[f]))]))),
});
for (const [nome, byte] of Object.entries(scritti)) {
  writeFileSync(join(sito, nome), byte);
}

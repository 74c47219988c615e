// Mette insieme impiccato.html: un solo file con il modulo WebAssembly e il dizionario
// (compressi con gzip, in base64), xterm.js, gli stili, gli script e gli avvisi delle licenze.
// La Content-Security-Policy permette solo gli script di questa pagina, per impronta.
//
// Uso: node crea_pagina.mjs SORGENTI CARTELLA_DEL_MODULO USCITA
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const [sorgenti, cartellaModulo, uscita] = process.argv.slice(2);
if (!uscita) {
  console.error('uso: node crea_pagina.mjs SORGENTI CARTELLA_DEL_MODULO USCITA');
  process.exit(2);
}
const leggi = (...percorso) => readFileSync(join(...percorso));
const testo = (...percorso) => leggi(...percorso).toString('utf8');
const xterm = join(sorgenti, 'node_modules', '@xterm');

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

const html = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
// Il livello e il sistema fissi nell'intestazione: la stessa pagina da' gli stessi byte.
const compresso = (byte) => gzipSync(byte, { level: 9 }).toString('base64');

const script_ = {
  SCRIPT_XTERM: script(testo(xterm, 'xterm', 'lib', 'xterm.js')),
  SCRIPT_ADATTA: script(testo(xterm, 'addon-fit', 'lib', 'addon-fit.js')),
  SCRIPT_MODULO: script(testo(cartellaModulo, 'impiccato.js')),
  SCRIPT_PAGINA: script(testo(sorgenti, 'web', 'pagina.js')),
};
const impronta = (t) => `'sha256-${createHash('sha256').update(t, 'utf8').digest('base64')}'`;
// Gli stili: xterm.js aggiunge elementi <style> calcolati sul carattere misurato nella pagina,
// che nessuna impronta puo' conoscere prima; 'unsafe-inline' vale solo per gli stili.
const csp = [
  "default-src 'none'",
  `script-src ${Object.values(script_).map(impronta).join(' ')} 'wasm-unsafe-eval'`,
  "style-src 'unsafe-inline'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const avvisi = [
  testo(sorgenti, 'data', 'AVVISI_WEB.txt'),
  'xterm.js (@xterm/xterm) - licenza MIT\n\n' + testo(xterm, 'xterm', 'LICENSE'),
  'xterm.js fit add-on (@xterm/addon-fit) - licenza MIT\n\n' + testo(xterm, 'addon-fit', 'LICENSE'),
].join('\n\n');

const valori = {
  CSP: csp,
  STILE_XTERM: stile(testo(xterm, 'xterm', 'css', 'xterm.css')),
  STILE_PAGINA: stile(testo(sorgenti, 'web', 'pagina.css')),
  CREDITI: html(testo(sorgenti, 'data', 'CREDITI.txt')),
  AVVISI: html(avvisi),
  LICENZA: html(testo(sorgenti, 'LICENSE')),
  MODULO_WASM: compresso(leggi(cartellaModulo, 'impiccato.wasm')),
  VOCABOLARIO: compresso(leggi(sorgenti, 'data', 'vocab_IT.diz')),
  ...script_,
};

// Un solo passaggio: quello che si inserisce non viene riletto in cerca di segnaposto.
const pagina = testo(sorgenti, 'web', 'pagina.html').replace(/\{\{([A-Z_]+)\}\}/g, (_, nome) => {
  if (!(nome in valori)) {
    throw new Error(`segnaposto sconosciuto: ${nome}`);
  }
  return valori[nome];
});
writeFileSync(uscita, pagina);

// Il dizionario letto dal modulo della pagina, che non ha un file system suo: con lo stesso
// secondo, il modulo e il gioco nativo devono estrarre la stessa parola da dizionari grandi
// (letti in molte volte, con parole a cavallo delle letture) e giocare la stessa partita, byte
// per byte.
//
// Uso: node letture.mjs CARTELLA_DEL_MODULO CARTELLA_NATIVA DIZIONARIO_DISTRIBUITO
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gioca } from './modulo.mjs';

const [cartellaModulo, cartellaNativa, distribuito] = process.argv.slice(2).map((a) => resolve(a));

// Un dizionario di 70 000 parole lunghe da 1 a 40 byte, separate da spazi, tabulazioni e a
// capo di ogni tipo, anche ripetuti; le stesse a ogni prova (un generatore con il suo seme).
function dizionarioMisto() {
  let stato = 12345;
  const caso = (n) => {
    stato = (stato * 1103515245 + 12345) % 2147483648;
    return Math.floor((stato / 2147483648) * n);
  };
  const bianchi = [' ', '\t', '\n', '\r\n', '  \n', '\n\n\t'];
  let testo = '';
  for (let i = 0; i < 70000; i++) {
    const lunghezza = 1 + caso(40);
    for (let k = 0; k < lunghezza; k++) {
      testo += String.fromCharCode(97 + caso(26));
    }
    testo += bianchi[caso(bianchi.length)];
  }
  return Buffer.from(testo, 'latin1');
}

// Tutte le lettere, una per riga: la partita finisce (vinta o persa), poi "Ancora?" trova la
// fine dell'ingresso.
const ingresso = Buffer.from('abcdefghijklmnopqrstuvwxyz'.split('').join('\n') + '\n', 'latin1');

const dizionari = [['distribuito', readFileSync(distribuito)], ['misto', dizionarioMisto()]];
// Secondi diversi, cioe' parole in ogni parte del file.
const secondi = [0, 7, 1000003, 1765800000, 2000000000, 4000000000];

const cartella = mkdtempSync(join(tmpdir(), 'impiccato-letture-'));
let sbagliati = 0;
try {
  for (const [nome, byte] of dizionari) {
    writeFileSync(join(cartella, 'vocab_IT.diz'), byte);
    for (const secondo of secondi) {
      const nativo = spawnSync(join(cartellaNativa, 'impiccato'), [], {
        cwd: cartella,
        input: ingresso,
        env: { ...process.env, LD_PRELOAD: join(cartellaNativa, 'liborologio_fermo.so'),
          IMPICCATO_SECONDO: String(secondo) },
      });
      if (nativo.error) {
        throw nativo.error;
      }
      const adesso = Date.now;
      Date.now = () => secondo * 1000;
      let modulo;
      try {
        modulo = await gioca(cartellaModulo, ingresso, byte);
      } finally {
        Date.now = adesso;
      }
      const uguali = modulo.uscita.equals(nativo.stdout) && modulo.stato === nativo.status;
      const parola = /La parola era: (.*)/.exec(nativo.stdout.toString('latin1'))?.[1] ?? '(vinta)';
      console.log(`${uguali ? 'ok  ' : 'NO  '} ${nome}, secondo ${secondo}: ${parola}`);
      if (!uguali) {
        sbagliati++;
        console.log(`     nativo (stato ${nativo.status}):\n${nativo.stdout.toString('latin1').slice(0, 600)}`);
        console.log(`     modulo (stato ${modulo.stato}):\n${modulo.uscita.toString('latin1').slice(0, 600)}`);
      }
    }
  }
} finally {
  rmSync(cartella, { recursive: true, force: true });
}
process.exitCode = sbagliati > 0 ? 1 : 0;

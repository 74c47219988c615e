// I dialoghi di tests/dialoghi giocati dal modulo della pagina: la trascrizione dopo i venti
// numeri dell'avvio e lo stato d'uscita devono essere quelli attesi, byte per byte.
//
// Uso: node dialoghi.mjs CARTELLA_DEL_MODULO CARTELLA_DEI_DIALOGHI [NOME...]
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gioca } from './modulo.mjs';

const [cartellaModulo, cartellaDialoghi, ...scelti] = process.argv.slice(2);
const nomi = scelti.length > 0 ? scelti : readdirSync(cartellaDialoghi).sort();
const numeri = /^(?:[1-9][0-9]{0,4} {2}){20}/;

let sbagliati = 0;
for (const nome of nomi) {
  const cartella = join(cartellaDialoghi, nome);
  const file = (f) => join(cartella, f);
  const dizionario = existsSync(file('vocab_IT.diz')) ? readFileSync(file('vocab_IT.diz')) : null;
  const { uscita, stato } = await gioca(cartellaModulo, readFileSync(file('ingresso')), dizionario);
  const attesa = readFileSync(file('uscita'));
  const statoAtteso = existsSync(file('stato')) ? Number(readFileSync(file('stato'), 'latin1')) : 0;
  // I byte come latin1: uno per carattere, anche quelli che non sono UTF-8.
  const testo = uscita.toString('latin1');
  const avvio = testo.match(numeri);
  const problemi = [];
  if (!avvio || avvio[0].trim().split(/ +/).some((n) => Number(n) > 60448)) {
    problemi.push('riga d\'avvio sbagliata');
  } else if (!Buffer.from(testo.slice(avvio[0].length), 'latin1').equals(attesa)) {
    problemi.push('trascrizione diversa:\n--- attesa\n' + attesa.toString('latin1') +
                  '\n--- scritta\n' + testo.slice(avvio[0].length));
  }
  if (stato !== statoAtteso) {
    problemi.push(`stato ${stato} invece di ${statoAtteso}`);
  }
  console.log(`${problemi.length === 0 ? 'ok  ' : 'NO  '} ${nome}`);
  for (const p of problemi) {
    console.log('     ' + p.replace(/\n/g, '\n     '));
  }
  sbagliati += problemi.length > 0 ? 1 : 0;
}
if (nomi.length === 0) {
  console.log('nessun dialogo');
  sbagliati = 1;
}
process.exitCode = sbagliati > 0 ? 1 : 0;

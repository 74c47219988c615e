// Il modulo WebAssembly della pagina, avviato in node come lo avvia la pagina: un'istanza nuova
// per ogni avvio, il dizionario dato quando il gioco lo apre, standard input e output dati qui.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

// Gioca con il modulo di `cartella` (impiccato.js e impiccato.wasm): `ingresso` sono i byte
// che il giocatore scrive, `dizionario` i byte di ./vocab_IT.diz (null: il file non c'e').
// Restituisce { uscita, stato }.
// Ogni istanza del modulo aggiunge i suoi ascoltatori a process: tanti dialoghi, tante istanze.
process.setMaxListeners(0);

export async function gioca(cartella, ingresso, dizionario) {
  const Impiccato = createRequire(import.meta.url)(resolve(cartella, 'impiccato.js'));
  const binario = readFileSync(join(cartella, 'impiccato.wasm'));
  const pezzi = [];
  let letti = 0;
  const modulo = await Impiccato({
    instantiateWasm(importazioni, ricevi) {
      WebAssembly.instantiate(binario, importazioni).then(({ instance }) => ricevi(instance));
      return {};
    },
    file: (nome) => (nome === './vocab_IT.diz' ? dizionario : null),
    print: () => {},
    printErr: () => {},
    // Come la pagina: una riga per lettura, Invio compreso, poi la fine.
    async leggi(dove, quanti) {
      const invio = ingresso.indexOf(0x0a, letti);
      const riga = (invio < 0 ? ingresso.length : invio + 1) - letti;
      const n = Math.min(quanti, riga);
      this.HEAPU8.set(ingresso.subarray(letti, letti + n), dove);
      letti += n;
      return n;
    },
    scrivi: (byte) => {
      pezzi.push(Buffer.from(byte));
      return false;  // qui nessun terminale da aspettare
    },
    aspettaTerminale: async () => {},
    // Lo standard input non e' un terminale: non c'e' nessuno che prema un tasto.
    aspettaTasto: async () => {},
  });
  const stato = await modulo.ccall('gioca_nella_pagina', 'number', [], [], { async: true });
  return { uscita: Buffer.concat(pezzi), stato };
}

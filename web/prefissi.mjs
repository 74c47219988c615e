// Le parole del gioco scritte con il prefisso in comune (front coding): l'elenco e' in ordine
// alfabetico, e ogni parola comincia quasi sempre come quella prima. Ogni riga si scrive con un
// byte che dice quanti byte ha in comune con la riga prima (al piu' 255), poi il resto e "\n";
// compresse con gzip, le stesse parole pesano meno della meta'. La costruzione le scrive cosi'
// (scriviConPrefissi), la pagina le riporta ai byte del file, identici (leggiConPrefissi).

const aCapo = 0x0a;
const massimoInComune = 255;

// Restituisce i byte di un elenco di righe, ognuna finita da "\n", scritti con i prefissi.
export function scriviConPrefissi(byte) {
  if (byte.length > 0 && byte[byte.length - 1] !== aCapo) {
    throw new Error('l\'ultima riga delle parole non finisce con "\\n"');
  }
  const righe = [];
  let precedente = byte.subarray(0, 0);
  for (let da = 0; da < byte.length;) {
    const fine = byte.indexOf(aCapo, da);
    const riga = byte.subarray(da, fine);
    let comune = 0;
    while (comune < massimoInComune && comune < riga.length && comune < precedente.length &&
           riga[comune] === precedente[comune]) {
      comune++;
    }
    righe.push([comune, riga.subarray(comune)]);
    precedente = riga;
    da = fine + 1;
  }
  const scritti = new Uint8Array(righe.reduce((somma, [, resto]) => somma + resto.length + 2, 0));
  let dove = 0;
  for (const [comune, resto] of righe) {
    scritti[dove++] = comune;
    scritti.set(resto, dove);
    dove += resto.length;
    scritti[dove++] = aCapo;
  }
  return scritti;
}

// Restituisce il flusso che riporta i byte scritti con i prefissi, a pezzi qualunque, ai byte
// delle righe. Un prefisso piu' lungo della riga prima, o un elenco che finisce a meta' riga,
// e' un errore del flusso: parole guaste non arrivano al gioco.
export function leggiConPrefissi() {
  let riga = new Uint8Array(256);
  let lunga = 0;
  // Vero quando il prossimo byte e' quanti ne ha in comune la riga che comincia.
  let inizio = true;
  return new TransformStream({
    transform(pezzo, flusso) {
      let uscita = new Uint8Array(pezzo.length * 4 + 256);
      let scritti = 0;
      const spazio = (quanti) => {
        if (scritti + quanti > uscita.length) {
          const piu = new Uint8Array(Math.max(uscita.length * 2, scritti + quanti));
          piu.set(uscita.subarray(0, scritti));
          uscita = piu;
        }
      };
      for (const b of pezzo) {
        if (inizio) {
          if (b > lunga) {
            throw new Error(`parole guaste: ${b} byte in comune con una riga di ${lunga}`);
          }
          lunga = b;
          inizio = false;
          spazio(lunga);
          uscita.set(riga.subarray(0, lunga), scritti);
          scritti += lunga;
        } else {
          spazio(1);
          uscita[scritti++] = b;
          if (b === aCapo) {
            inizio = true;
          } else {
            if (lunga === riga.length) {
              const piu = new Uint8Array(riga.length * 2);
              piu.set(riga);
              riga = piu;
            }
            riga[lunga++] = b;
          }
        }
      }
      flusso.enqueue(uscita.subarray(0, scritti));
    },
    flush() {
      if (!inizio) {
        throw new Error('parole guaste: l\'ultima riga finisce a meta\'');
      }
    },
  });
}

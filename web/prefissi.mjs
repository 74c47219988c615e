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
// e' un errore del flusso: parole guaste non arrivano al gioco. I pezzi si leggono tutti alla
// fine, in una volta: ogni riga e' due copie fatte dal browser (il prefisso dalla riga prima,
// gia' scritta, e il resto), non un giro dell'interprete per ogni byte, che all'avvio della
// pagina, con il codice ancora freddo, costerebbe dieci volte tanto.
export function leggiConPrefissi() {
  const pezzi = [];
  return new TransformStream({
    transform(pezzo) {
      pezzi.push(pezzo);
    },
    flush(flusso) {
      flusso.enqueue(righeDi(unisci(pezzi)));
    },
  });
}

// Restituisce i byte dei `pezzi` uno dopo l'altro.
function unisci(pezzi) {
  if (pezzi.length === 1) {
    return pezzi[0];
  }
  const tutti = new Uint8Array(pezzi.reduce((somma, p) => somma + p.length, 0));
  let dove = 0;
  for (const p of pezzi) {
    tutti.set(p, dove);
    dove += p.length;
  }
  return tutti;
}

// Restituisce le righe scritte con i prefissi in `scritti`.
function righeDi(scritti) {
  let uscita = new Uint8Array(scritti.length * 3);
  let dove = 0;
  // Dove comincia nell'uscita la riga prima, e quanto e' lunga.
  let prima = 0;
  let lunga = 0;
  for (let da = 0; da < scritti.length;) {
    const comune = scritti[da];
    const fine = scritti.indexOf(aCapo, da + 1);
    if (comune > lunga) {
      throw new Error(`parole guaste: ${comune} byte in comune con una riga di ${lunga}`);
    }
    if (fine < 0) {
      throw new Error('parole guaste: l\'ultima riga finisce a meta\'');
    }
    const resto = fine - da;  // il resto della riga con il suo "\n"
    if (dove + comune + resto > uscita.length) {
      const piu = new Uint8Array(Math.max(uscita.length * 2, dove + comune + resto));
      piu.set(uscita.subarray(0, dove));
      uscita = piu;
    }
    uscita.copyWithin(dove, prima, prima + comune);
    uscita.set(scritti.subarray(da + 1, fine + 1), dove + comune);
    prima = dove;
    lunga = comune + resto - 1;
    dove += comune + resto;
    da = fine + 1;
  }
  return uscita.subarray(0, dove);
}

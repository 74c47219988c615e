// La disciplina di linea di un terminale in modo canonico, senza il terminale: da quello che
// xterm.js manda per i tasti dice che cosa mostrare e quali righe passare al gioco. Non tocca
// la pagina e non usa gli altri moduli, cosi' si prova in node come una tabella di casi
// (tests/web/moduli.mjs).

// Le risposte che xterm.js manda come se fossero tasti quando il programma ha acceso un modo
// o fatto una domanda (una parola del giocatore puo' farlo): il fuoco (ESC [ I, ESC [ O), il
// mouse (X10, SGR, urxvt), le risposte a DA, DSR, DECRQM e alle domande sulla finestra, le
// stringhe DCS, OSC, SOS, PM e APC. Nessun giocatore le preme: non sono tasti.
const rapporti = new RegExp([
  String.raw`\x1b\[[IO]`,  // il fuoco
  String.raw`\x1b\[M[\s\S]{3}`, String.raw`\x1b\[<\d+;\d+;\d+[Mm]`, String.raw`\x1b\[\d+;\d+;\d+M`,  // il mouse
  String.raw`\x1b\[[?>=][\d;]*c`, String.raw`\x1b\[\??[\d;]*[nR]`, String.raw`\x1b\[\??[\d;]*\$y`,
  String.raw`\x1b\[[\d;]*t`,
  String.raw`\x1b[P\]X^_][\s\S]*?(?:\x07|\x1b\\)`,
].join('|'), 'g');

// Le sequenze di escape complete (CSI, SS3, le stringhe, ESC con un carattere): frecce, tasti
// funzione, Alt con un tasto, i delimitatori dell'incolla. Una riga di un terminale non le
// usa; il testo intorno resta.
const sequenze = new RegExp([
  String.raw`\x1b\[[0-?]*[ -/]*[@-~]`, String.raw`\x1bO[\s\S]`,
  String.raw`\x1b[P\]X^_][\s\S]*?(?:\x07|\x1b\\)`, String.raw`\x1b[ -~]`,
].join('|'), 'g');

// Restituisce quello che il giocatore ha davvero premuto, senza i rapporti del terminale.
export function tastiDelGiocatore(dati) {
  return dati.replace(rapporti, '');
}

// Una riga nuova: i caratteri scritti finora e la colonna del terminale dove comincia.
export function rigaNuova() {
  return { caratteri: [], colonna: 0 };
}

// La colonna del cursore dopo l'eco dei `caratteri` della `riga`, con le tabulazioni ogni 8
// colonne e mai oltre l'ultima delle `colonne`.
function colonnaDopo(riga, caratteri, colonne) {
  let colonna = riga.colonna;
  for (const c of caratteri) {
    colonna = c === '\t' ? Math.min(colonne - 1, (Math.floor(colonna / 8) + 1) * 8) : colonna + 1;
  }
  return colonna;
}

// Applica i tasti `dati` alla `riga` (che cambia) in un terminale largo `colonne`. Restituisce
// le azioni, nell'ordine: { eco } il testo da mostrare, { inizio } comincia una riga (la sua
// colonna e' quella dove il terminale arriva adesso), { riga } il testo da mandare al gioco,
// { fine } la fine dell'ingresso (Ctrl-D su una riga vuota), { interrompi } Ctrl-C: dopo non
// si legge piu' niente.
export function disciplinaDiLinea(riga, dati, colonne) {
  const azioni = [];
  let eco = '';
  const mostra = () => {
    if (eco !== '') {
      azioni.push({ eco });
      eco = '';
    }
  };
  for (const c of dati.replace(sequenze, '')) {
    if (c === '\r' || c === '\n') {
      eco += '\r\n';
      azioni.push({ riga: `${riga.caratteri.join('')}\n` });
      riga.caratteri = [];
    } else if (c === '\x7f' || c === '\b') {
      if (riga.caratteri.length > 0) {
        // Come un terminale vero: dopo una tabulazione il cursore torna dov'era prima.
        const prima = colonnaDopo(riga, riga.caratteri, colonne);
        const tolto = riga.caratteri.pop();
        eco += tolto === '\t' ? '\b'.repeat(prima - colonnaDopo(riga, riga.caratteri, colonne)) : '\b \b';
      }
    } else if (c === '\x15') {
      eco += `${'\b'.repeat(colonnaDopo(riga, riga.caratteri, colonne) - riga.colonna)}\x1b[K`;
      riga.caratteri = [];
    } else if (c === '\x03') {
      mostra();
      azioni.push({ interrompi: true });
      return azioni;
    } else if (c === '\x04') {
      // Su una riga vuota e' la fine dell'ingresso; altrimenti manda la riga senza Invio.
      azioni.push(riga.caratteri.length === 0 ? { fine: true } : { riga: riga.caratteri.join('') });
      riga.caratteri = [];
    } else if (c >= ' ' || c === '\t') {
      if (riga.caratteri.length === 0) {
        mostra();
        azioni.push({ inizio: true });
      }
      riga.caratteri.push(c);
      eco += c;
    }
  }
  mostra();
  return azioni;
}

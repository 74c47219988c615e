// I moduli della pagina che non hanno bisogno di un browser, provati in node come tabelle di
// casi: la disciplina di linea (web/disciplina.mjs), il recupero dei tasti delle tastiere dei
// telefoni (web/ingresso.mjs) e la coda dell'uscita (web/uscita.mjs), importati cosi' come la
// pagina li importa. Non serve costruire niente: `node tests/web/moduli.mjs disciplina` dice in
// meno di un secondo se la tabella passa.
//
// La tabella delle parole scritte con i prefissi (web/prefissi.mjs) gira anche lei senza
// costruire niente; `parole CARTELLA_WEB` invece legge le parole del sito e del file unico
// costruiti e le confronta con data/vocab_IT.diz, byte per byte.
//
// Uso: node moduli.mjs disciplina|ingresso|uscita|prefissi
//      node moduli.mjs parole CARTELLA_WEB
import { disciplinaDiLinea, rigaNuova, tastiDelGiocatore } from '../../web/disciplina.mjs';
import { creaRecupero } from '../../web/ingresso.mjs';
import { leggiConPrefissi, scriviConPrefissi } from '../../web/prefissi.mjs';
import { blocco, creaCoda } from '../../web/uscita.mjs';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';

const sbagliati = [];
const uguali = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const testo = new TextEncoder();
const byteDi = (t) => (typeof t === 'string' ? testo.encode(t) : Uint8Array.from(t));

// Restituisce i byte che leggiConPrefissi da' per `scritti`, passati a pezzi lunghi `pezzo`.
async function letti(scritti, pezzo) {
  const pezzi = [];
  for (let da = 0; da < scritti.length; da += pezzo) {
    pezzi.push(scritti.slice(da, da + pezzo));
  }
  const flusso = new ReadableStream({
    start(f) {
      pezzi.forEach((p) => f.enqueue(p));
      f.close();
    },
  }).pipeThrough(leggiConPrefissi());
  return new Uint8Array(await new Response(flusso).arrayBuffer());
}

const prove = {
  // Tasti in un pezzo solo (come li manda xterm.js) su una riga che comincia alla colonna 5 di
  // un terminale di 80 colonne: le azioni, in ordine.
  disciplina() {
    const casi = [
      { nome: 'lettera e Invio', dati: 'e\r', azioni: [{ inizio: true }, { riga: 'e\n' }, { eco: 'e\r\n' }] },
      { nome: 'Ctrl-J come Invio', dati: 'e\n', azioni: [{ inizio: true }, { riga: 'e\n' }, { eco: 'e\r\n' }] },
      { nome: 'Invio su una riga vuota', dati: '\r', azioni: [{ riga: '\n' }, { eco: '\r\n' }] },
      { nome: 'Backspace a vuoto', dati: '\x7f\x7f', azioni: [] },
      { nome: 'Backspace corregge', dati: 'xy\x7fz\r',
        azioni: [{ inizio: true }, { riga: 'xz\n' }, { eco: 'xy\b \bz\r\n' }] },
      { nome: 'Ctrl-U cancella la riga', dati: 'xyz\x15e\r',
        azioni: [{ inizio: true }, { eco: 'xyz\b\b\b\x1b[K' }, { inizio: true }, { riga: 'e\n' }, { eco: 'e\r\n' }] },
      { nome: 'una tabulazione e Backspace', dati: '\t\x7f', azioni: [{ inizio: true }, { eco: '\t\b\b\b' }] },
      { nome: 'Ctrl-D su una riga vuota', dati: '\x04', azioni: [{ fine: true }] },
      { nome: 'lettera e Ctrl-D', dati: 'e\x04', azioni: [{ inizio: true }, { riga: 'e' }, { eco: 'e' }] },
      { nome: 'Ctrl-C ferma tutto', dati: 'b\x03xyz', azioni: [{ inizio: true }, { eco: 'b' }, { interrompi: true }] },
      { nome: 'una freccia non e\' testo', dati: '\x1b[Ae\r', azioni: [{ inizio: true }, { riga: 'e\n' }, { eco: 'e\r\n' }] },
      { nome: 'SS3 e Alt con un tasto', dati: '\x1bOP\x1bxe\r', azioni: [{ inizio: true }, { riga: 'e\n' }, { eco: 'e\r\n' }] },
      { nome: 'incolla delimitato', dati: '\x1b[200~e\r\x1b[201~', azioni: [{ inizio: true }, { riga: 'e\n' }, { eco: 'e\r\n' }] },
      { nome: 'i caratteri di controllo non entrano', dati: '\x01e\x1b\r', azioni: [{ inizio: true }, { riga: 'e\n' }, { eco: 'e\r\n' }] },
      { nome: 'due righe in un pezzo', dati: 'a\rb\r',
        azioni: [{ inizio: true }, { riga: 'a\n' }, { eco: 'a\r\n' }, { inizio: true }, { riga: 'b\n' }, { eco: 'b\r\n' }] },
      { nome: 'UTF-8: un carattere, un Backspace', dati: 'è\x7f', azioni: [{ inizio: true }, { eco: 'è\b \b' }] },
    ];
    for (const caso of casi) {
      const riga = rigaNuova();
      riga.colonna = 5;
      const azioni = disciplinaDiLinea(riga, caso.dati, 80);
      if (!uguali(azioni, caso.azioni)) {
        sbagliati.push(`${caso.nome}: ${JSON.stringify(azioni)}\n  attese ${JSON.stringify(caso.azioni)}`);
      }
    }
    // I rapporti del terminale non sono tasti; i tasti veri restano.
    const rapporti = [
      ['\x1b[I', ''], ['\x1b[O', ''], ['\x1b[<0;5;7M\x1b[<0;5;7m', ''], ['\x1b[M !!', ''], ['\x1b[32;5;7M', ''],
      ['\x1b[?1;2c', ''], ['\x1b[>0;276;0c', ''], ['\x1b[12;5R', ''], ['\x1b[0n', ''], ['\x1b[?2004;1$y', ''],
      ['\x1b[8;24;80t', ''], ['\x1b]11;rgb:0/0/0\x1b\\', ''], ['\x1bP>|xterm\x1b\\', ''],
      ['\x1bXsos\x1b\\', ''], ['\x1b^pm\x1b\\', ''], ['\x1b_apc\x07', ''], ['a\x1b_apc\x1b\\b', 'ab'],
      ['x\x1b[Iy', 'xy'], ['\x1b[A', '\x1b[A'], ['\x1bOA', '\x1bOA'], ['\x1b[15~', '\x1b[15~'], ['q', 'q'], ['\x03', '\x03'],
    ];
    for (const [dati, attesi] of rapporti) {
      if (tastiDelGiocatore(dati) !== attesi) {
        sbagliati.push(`rapporti: ${JSON.stringify(dati)} da' ${JSON.stringify(tastiDelGiocatore(dati))}, non ${JSON.stringify(attesi)}`);
      }
    }
  },

  // Sequenze di eventi come le mandano i browser (prima che xterm.js li veda): il testo che
  // arriva al gioco, e quali eventi xterm.js non vede. `xterm` dice che cosa xterm.js manda
  // da se' per un keydown (una tastiera vera), nel mezzo del keydown.
  ingresso() {
    const giu = (keyCode, key = 'Unidentified', xterm = null) => ({ tipo: 'keydown', keyCode, key, xterm });
    const su = (keyCode = 229) => ({ tipo: 'keyup', keyCode });
    const testo = (data) => ({ tipo: 'beforeinput', inputType: 'insertText', data });
    const invio = { tipo: 'beforeinput', inputType: 'insertLineBreak', data: null };
    const indietro = { tipo: 'beforeinput', inputType: 'deleteContentBackward', data: null };
    const composizione = (...passi) => [{ tipo: 'compositionstart' },
      ...passi.slice(0, -1).flatMap((d) => [{ tipo: 'compositionupdate', data: d },
        { tipo: 'beforeinput', inputType: 'insertCompositionText', data: d },
        { tipo: 'input', inputType: 'insertCompositionText', data: d }]),
      { tipo: 'compositionend', data: passi[passi.length - 1] }];
    const casi = [
      { nome: 'keyCode 229 e insertText, poi Invio vero',
        eventi: [giu(229), testo('e'), { tipo: 'input', inputType: 'insertText', data: 'e' }, su(), giu(13, 'Enter', '\r'), su(13)],
        dati: 'e\r', fermati: ['keydown', 'beforeinput', 'input'] },
      { nome: 'Invio solo come insertLineBreak', eventi: [giu(229), testo('e'), su(), giu(229), invio, su()], dati: 'e\r' },
      { nome: 'Backspace come deleteContentBackward', eventi: [giu(229), testo('x'), su(), giu(229), indietro, su(), giu(229), testo('e'), su(), invio],
        dati: 'x\x7fe\r' },
      { nome: 'insertText senza keydown (lettore di schermo, dettatura)', eventi: [testo('e'), invio], dati: 'e\r' },
      { nome: 'composizione di Gboard, poi Invio', eventi: [giu(229), ...composizione('c', 'ca', 'ca'), su(), giu(13, 'Enter', '\r')],
        dati: 'ca\r' },
      { nome: 'composizione corretta a meta\'', eventi: [...composizione('c', 'cx', 'c', 'ca', 'ca'), invio], dati: 'cx\x7fa\r' },
      // La tastiera corregge la parola alla fine, ma la riga e' gia' partita: niente nella dopo.
      { nome: 'composizione chiusa da un Invio vero prima della sua fine',
        eventi: [{ tipo: 'compositionstart' }, { tipo: 'compositionupdate', data: 'e' }, giu(13, 'Enter', '\r'), { tipo: 'compositionend', data: 'ex' }],
        dati: 'e\r' },
      // La stessa composizione riportata una seconda volta, nello stesso momento; lo stesso testo
      // dopo, anche senza keydown, e' una lettera nuova.
      { nome: 'la composizione riportata anche come insertText', eventi: [...composizione('e', 'e'), { ...testo('e'), subito: true }, invio],
        dati: 'e\r' },
      { nome: 'la stessa lettera composta e poi scritta', eventi: [...composizione('e', 'e'), testo('e'), invio], dati: 'ee\r' },
      // Una correzione della tastiera sostituisce l'ultima parola, o quello che e' selezionato.
      { nome: 'autocorrezione dell\'ultima parola', eventi: [giu(229), testo('t'), su(), giu(229), testo('e'), su(), giu(229), testo('h'), su(),
        { tipo: 'beforeinput', inputType: 'insertReplacementText', data: 'the' }, invio], dati: 'teh\x7f\x7fhe\r' },
      { nome: 'autocorrezione con il testo nel dataTransfer', eventi: [testo('a'), testo(' '), testo('csa'),
        { tipo: 'beforeinput', inputType: 'insertReplacementText', data: null, dataTransfer: { getData: () => 'casa' } }],
      dati: 'a csa\x7f\x7fasa' },
      { nome: 'autocorrezione di quello che e\' selezionato', eventi: [testo('uno dxe zz'),
        { tipo: 'beforeinput', inputType: 'insertReplacementText', data: 'due',
          target: { value: 'uno dxe zz', selectionStart: 4, selectionEnd: 7 } }],
      dati: 'uno dxe zz\x7f\x7f\x7f\x7f\x7fue zz' },
      // Backspace vero dentro una composizione la corregge, non la chiude.
      { nome: 'Backspace dentro una composizione', eventi: [{ tipo: 'compositionstart' }, { tipo: 'compositionupdate', data: 'a' },
        { tipo: 'compositionupdate', data: 'ab' }, giu(8, 'Backspace', '\x7f'), { tipo: 'compositionupdate', data: 'a' }, su(8),
        { tipo: 'compositionupdate', data: 'ac' }, { tipo: 'compositionend', data: 'ac' }, invio], dati: 'ab\x7fc\r' },
      // Un tasto vero, gia' mandato da xterm.js, seguito da una composizione della stessa lettera.
      { nome: 'un tasto vero e poi la sua composizione', eventi: [giu(65, 'a', 'a'), { tipo: 'compositionstart' },
        { tipo: 'compositionupdate', data: 'a' }, { tipo: 'compositionend', data: 'a' }, su(65), giu(66, 'b', 'b'),
        { tipo: 'compositionstart' }, { tipo: 'compositionupdate', data: 'b' }, { tipo: 'compositionend', data: 'b' }, su(66)],
      dati: 'ab' },
      // Un incolla durante una composizione la chiude senza il suo testo a meta'.
      { nome: 'un incolla dentro una composizione', eventi: [{ tipo: 'compositionstart' }, { tipo: 'compositionupdate', data: 'x' },
        { tipo: 'paste', xterm: 'e' }, { tipo: 'compositionupdate', data: 'xy' }, { tipo: 'compositionend', data: 'xy' }, invio],
      dati: 'x\x7fe\r' },
      { nome: 'un tasto vero che il browser riporta anche come input', eventi: [giu(69, 'e', 'e'), testo('e'), su(69), invio], dati: 'e\r' },
      { nome: 'un tasto vero, poi una dettatura', eventi: [giu(69, 'e', 'e'), su(69), testo('a'), invio], dati: 'ea\r' },
      { nome: 'un emoji composto e cancellato', eventi: [...composizione('😀', '😀'), giu(229), indietro], dati: '😀\x7f' },
      { nome: 'Invio come insertParagraph', eventi: [giu(229), testo('e'), su(), giu(229),
        { tipo: 'beforeinput', inputType: 'insertParagraph', data: null }, su()], dati: 'e\r' },
      // Maiusc premuto a meta' composizione (una maiuscola) non la chiude.
      { nome: 'Maiusc dentro una composizione', eventi: [{ tipo: 'compositionstart' }, { tipo: 'compositionupdate', data: 'c' },
        giu(16, 'Shift'), { tipo: 'compositionupdate', data: 'cA' }, su(16), { tipo: 'compositionend', data: 'cA' }, invio],
      dati: 'cA\r' },
      // xterm.js manda lo spazio (e le maiuscole) dal keypress che segue il keydown.
      { nome: 'uno spazio vero, che xterm.js manda dal keypress', eventi: [giu(32, ' '), { tipo: 'keypress', xterm: ' ' },
        testo(' '), su(32), giu(69, 'e', 'e'), testo('e'), su(69)], dati: ' e' },
    ];
    for (const caso of casi) {
      let dati = '';
      const fermati = new Set();
      const recupero = creaRecupero((d) => {
        dati += d;
      });
      // Ogni evento 100 ms dopo quello di prima, tranne quelli che arrivano `subito`.
      let adesso = 0;
      for (const evento of caso.eventi) {
        adesso += evento.subito ? 0 : 100;
        evento.timeStamp = adesso;
        if (evento.tipo === 'keypress' || evento.tipo === 'paste') {
          // xterm.js manda il tasto dentro il keypress, l'incolla dentro l'evento paste.
          recupero.datiDiXterm({ type: evento.tipo }, evento.xterm);
          dati += evento.xterm;
        } else if (recupero[evento.tipo](evento)) {
          fermati.add(evento.tipo);
        } else if (evento.tipo === 'keydown' && evento.xterm) {
          recupero.datiDiXterm(evento, evento.xterm);  // xterm.js manda il tasto dentro il keydown
          dati += evento.xterm;
        }
      }
      if (dati !== caso.dati || (caso.fermati && !caso.fermati.every((t) => fermati.has(t)))) {
        const mostra = (t) => JSON.stringify(t).replace(/\x7f/g, '\\x7f');
        sbagliati.push(`${caso.nome}: ${mostra(dati)} invece di ${mostra(caso.dati)}; fermati ${[...fermati]}`);
      }
    }
  },

  // Le parole con i prefissi: ogni elenco torna identico, letto tutto insieme o un byte alla
  // volta; i byte scritti sono quelli attesi (il prefisso in comune al piu' 255, anche quando
  // e' un "\n"); parole guaste sono un errore, non parole diverse.
  async prefissi() {
    const lunga = 'a'.repeat(300);
    const casi = [
      { nome: 'vuoto', righe: '', scritti: [] },
      { nome: 'una parola', righe: 'ape\n', scritti: [0, ...byteDi('ape'), 10] },
      { nome: 'prefissi', righe: 'abate\nabati\nabbaglio\nb\n',
        scritti: [0, ...byteDi('abate'), 10, 4, 105, 10, 2, ...byteDi('baglio'), 10, 0, 98, 10] },
      { nome: 'parola uguale e riga vuota', righe: 'ab\nab\n\nab\n', scritti: [0, 97, 98, 10, 2, 10, 0, 10, 0, 97, 98, 10] },
      { nome: 'prefisso di dieci byte', righe: 'abcdefghijk\nabcdefghijz\n',
        scritti: [0, ...byteDi('abcdefghijk'), 10, 10, 122, 10] },
      { nome: 'piu\' di 255 in comune', righe: `${lunga}b\n${lunga}c\n`,
        scritti: [0, ...byteDi(`${lunga}b`), 10, 255, ...byteDi(`${'a'.repeat(45)}c`), 10] },
      { nome: 'UTF-8, Latin-1 e CR', righe: [...byteDi('città\r\ncittà\r\n'), 0xe0, 10] },
    ];
    for (const caso of casi) {
      const righe = byteDi(caso.righe);
      const scritti = scriviConPrefissi(righe);
      if (caso.scritti && !uguali([...scritti], caso.scritti)) {
        sbagliati.push(`prefissi, ${caso.nome}: scritti ${JSON.stringify([...scritti])}\n  attesi ${JSON.stringify(caso.scritti)}`);
      }
      for (const pezzo of [1, 3, scritti.length + 1]) {
        const tornati = await letti(scritti, pezzo);
        if (!uguali([...tornati], [...righe])) {
          sbagliati.push(`prefissi, ${caso.nome}, a pezzi di ${pezzo}: ${JSON.stringify([...tornati])}`);
        }
      }
    }
    const guasti = [
      { nome: 'prefisso piu\' lungo della parola prima', scritti: [0, 97, 10, 2, 98, 10] },
      { nome: 'ultima riga a meta\'', scritti: [0, 97, 98] },
      { nome: 'solo il prefisso', scritti: [0] },
    ];
    for (const caso of guasti) {
      const esito = await letti(Uint8Array.from(caso.scritti), 2).then(() => 'letto', (e) => e.message);
      if (!esito.startsWith('parole guaste')) {
        sbagliati.push(`prefissi, ${caso.nome}: ${esito}`);
      }
    }
    try {
      scriviConPrefissi(byteDi('senza a capo'));
      sbagliati.push('prefissi: un elenco senza "\\n" alla fine si scrive');
    } catch {
      // atteso
    }
  },

  // Le parole che la pagina costruita porta, nel sito e nel file unico: decompresse e lette
  // con i prefissi, sono data/vocab_IT.diz byte per byte.
  async parole() {
    const cartella = process.argv[3];
    const distribuite = readFileSync(join(import.meta.dirname ?? new URL('.', import.meta.url).pathname, '..', '..', 'data', 'vocab_IT.diz'));
    const sito = join(cartella, 'sito');
    const nel = readdirSync(sito).filter((f) => /^vocab_IT\.[0-9a-f]+\.pfx\.gz$/.test(f));
    const pagina = readFileSync(join(cartella, 'impiccato.html'), 'utf8');
    const dentro = pagina.match(/<script type="application\/octet-stream" id="vocabolario">([^<]*)<\/script>/);
    if (nel.length !== 1 || !dentro) {
      sbagliati.push(`parole: nel sito ${nel.join()}, nel file unico ${dentro ? 'si' : 'no'}`);
      return;
    }
    const forme = [['sito', readFileSync(join(sito, nel[0]))], ['file unico', Buffer.from(dentro[1], 'base64')]];
    for (const [dove, compressi] of forme) {
      const tornate = Buffer.from(await letti(gunzipSync(compressi), 4096));
      if (!tornate.equals(distribuite)) {
        const i = [...tornate].findIndex((b, j) => b !== distribuite[j]);
        sbagliati.push(`parole del ${dove}: ${tornate.length} byte invece di ${distribuite.length}, diverse dal byte ${i}`);
      }
    }
  },

  // La coda dell'uscita con un terminale lento, che conferma ogni scrittura solo al giro dopo:
  // un incolla di un megabyte tasto per tasto (l'eco) in mezzo a pezzi grandi e piccoli del
  // gioco. Mai piu' di tre blocchi non confermati nelle mani del terminale; tutto arriva, una
  // volta e in ordine; ogni `fatto` una volta, dopo i suoi byte; Ctrl-C butta solo quello che
  // il terminale non ha ancora avuto.
  async uscita() {
    const inVolo = [];
    let nonConfermati = 0;
    let arrivato = '';
    let massimo = 0;
    const coda = creaCoda((dati, fatto) => {
      arrivato += dati;
      inVolo.push({ lunghezza: dati.length, fatto });
      nonConfermati += dati.length;
      massimo = Math.max(massimo, nonConfermati);
    });
    const conferma = async () => {
      await null;
      const confermati = inVolo.splice(0, inVolo.length);
      for (const p of confermati) {
        nonConfermati -= p.lunghezza;
        p.fatto();
      }
      return confermati.length;
    };
    let atteso = '';
    const fatti = [];
    const incollato = 'abcdefghij'.repeat(100 * 1024);
    for (let i = 0; i < incollato.length; i += 1) {
      coda.mostra(incollato[i]);
      atteso += incollato[i];
      if (i % 50000 === 0) {
        const pezzo = (i % 3 === 0 ? 'G' : 'g').repeat(i % 7 === 0 ? 5 * blocco + 3 : 2 * blocco + 1);
        const lunghezzaPrima = atteso.length + pezzo.length;
        coda.mostra(pezzo, () => fatti.push({ i, visto: arrivato.length >= lunghezzaPrima }));
        atteso += pezzo;
      }
      if (i % 4096 === 0) await conferma();
    }
    // La fine: un pezzo che riempie il terminale e uno che puo' partire solo dopo le conferme.
    for (const pezzo of ['F'.repeat(2 * blocco), 'f'.repeat(4 * blocco + 5)]) {
      coda.mostra(pezzo);
      atteso += pezzo;
    }
    while (await conferma() > 0);
    if (massimo > 3 * blocco) sbagliati.push(`uscita: ${massimo} byte non confermati, oltre tre blocchi (${3 * blocco})`);
    if (massimo < blocco) sbagliati.push(`uscita: al piu' ${massimo} byte in volo: la coda non lascia lavorare il terminale`);
    if (arrivato !== atteso) sbagliati.push(`uscita: arrivati ${arrivato.length} byte, ${arrivato === atteso.slice(0, arrivato.length) ? 'in ordine ma non tutti' : 'non in ordine'} (attesi ${atteso.length})`);
    const pezziGrandi = Math.ceil(incollato.length / 50000);
    if (fatti.length !== pezziGrandi || !fatti.every((f) => f.visto)) {
      sbagliati.push(`uscita: ${fatti.length} fatto su ${pezziGrandi}, ${fatti.filter((f) => !f.visto).length} prima dei loro byte`);
    }
    // Ctrl-C: tre pezzi grandi in coda, il primo gia' al terminale; butta() toglie il resto.
    const prima = arrivato.length;
    coda.mostra('x'.repeat(2 * blocco));
    coda.mostra('y'.repeat(2 * blocco));
    coda.mostra('z'.repeat(2 * blocco));
    coda.butta();
    while (await conferma() > 0);
    coda.mostra('!');
    while (await conferma() > 0);
    if (arrivato.slice(prima) !== `${'x'.repeat(2 * blocco)}!`) {
      sbagliati.push(`uscita: dopo butta() il terminale ha avuto ${arrivato.length - prima} byte invece di ${2 * blocco + 1}`);
    }
  },
};

const nome = process.argv[2];
if (!(nome in prove)) {
  console.log(`uso: node moduli.mjs ${Object.keys(prove).join('|')}`);
  process.exit(2);
}
await prove[nome]();
console.log(sbagliati.length === 0 ? `ok   ${nome}` : `NO   ${nome}\n${sbagliati.join('\n')}`);
process.exitCode = sbagliati.length === 0 ? 0 : 1;

// Il programma: il gioco compilato in WebAssembly (il modulo Impiccato, lo script di emscripten
// che la pagina carica prima di questo), avviato da capo a ogni "Ricomincia" come un processo
// nuovo, e il ponte fra lui e la pagina: le righe della disciplina di linea gli arrivano come
// standard input, quello che scrive va al terminale, "Premere un tasto" aspetta un tasto.
// Usa le parti della pagina (caricamento.mjs), la disciplina di linea (disciplina.mjs), il
// blocco della coda dell'uscita (uscita.mjs) e il terminale (terminale.mjs); quello che si vede
// fuori dal terminale lo fa la pagina, con le funzioni date a collegaLaPagina.
import { conUnaRiprova, parteDecompressa, ritentabile } from './caricamento.mjs';
import { disciplinaDiLinea, rigaNuova } from './disciplina.mjs';
import { leggiConPrefissi } from './prefissi.mjs';
import { blocco } from './uscita.mjs';
import { butta, mostra, terminale } from './terminale.mjs';

const codifica = new TextEncoder();
const nomeDizionario = './vocab_IT.diz';
// I modi iniziali di un terminale appena aperto, per ogni programma che ne riusa uno: CAN
// interrompe una sequenza lasciata a meta', poi il collegamento OSC 8 chiuso, lo schermo
// normale, il reset morbido (attributi, cursore visibile, insieme di caratteri), niente incolla
// delimitato, niente mouse, niente video inverso (non ?6l: porterebbe il cursore in cima). Il
// testo di prima resta nello storico.
const modiIniziali = '\x18\x1b]8;;\x1b\\\x1b[?1047l\x1b[!p\x1b[0m\x1b(B\x1b)B\x0f\x1b[?25h\x1b[?7h' +
  '\x1b[?5l\x1b[?2004l\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1004l\x1b[?1005l' +
  '\x1b[?1006l\x1b[?1015l';

// Le parole distribuite con il gioco, compresse dentro la pagina o nel loro file del sito,
// scritte con i prefissi (prefissi.mjs). Arrivate una volta, restano: tornare a loro non
// chiede piu' niente alla rete (ne' a un sito che intanto e' cambiato).
export const distribuite = ritentabile(() => conUnaRiprova((riprova) => new Response(
  parteDecompressa('vocabolario', riprova).pipeThrough(leggiConPrefissi())).arrayBuffer().then((byte) => new Uint8Array(byte)), 'le parole del gioco'));

// Il modulo compilato, chiesto subito.
const moduloCompilato = ritentabile(() => conUnaRiprova((riprova) => WebAssembly.compileStreaming(new Response(
  parteDecompressa('modulo-wasm', riprova), { headers: { 'Content-Type': 'application/wasm' } })), 'il modulo del gioco'));
// Un fallimento lo vede il programma che lo usa, e lo richiede.
moduloCompilato().catch(() => {});

// Le parole venute da un file del giocatore, con il nome del file: il gioco le estrae tutte, una
// per partita, con la stessa probabilita' (quelle del gioco da 1 a 60448, come nel terminale), e
// i suoi messaggi nominano quel file. Un file che non si e' letto e' un oggetto senza byte: per
// il gioco e' un file che non c'e'.
export const paroleDelGiocatore = new WeakMap();

// Con le parole del giocatore, una lettera non scopre le sue forme accentate (come -a).
let accentiDistinti = false;
// I byte del nome del file scelto che il gioco puo' ricevere (spazio_per_il_nome).
const spazioPerIlNome = 4096;

// Il programma in corso (null quando e' finito) e quello gia' pronto per il prossimo avvio.
let esecuzione = null;
let prossima = null;
// Il programma in corso non ha ancora estratto una parola da quelle scelte nel frattempo.
let daEstrarre = false;

// Quello che fa la pagina (collegaLaPagina): `parole()` la promessa delle parole che valgono
// adesso, `allAvvio()` e `allaFine(stato)` quando un programma parte e finisce, `estratta()`
// quando il programma ha estratto dalle parole nuove, `tastoAtteso()` quando aspetta un tasto,
// `ricarica()` prima di ricominciare: vero se invece carica la pagina di nuovo (una versione
// nuova del sito e' pronta), `nonArrivato(errore)` quando il programma non parte perche' una
// parte del gioco non e' arrivata.
let pagina = null;

// Collega il programma alla pagina e prepara il primo: il suo modulo si prepara mentre il
// browser legge il resto della pagina.
export function collegaLaPagina(funzioni) {
  pagina = funzioni;
  prossima = prepara();
}


// Manda al gioco una riga (o la fine dell'ingresso, null) e sveglia la sua lettura.
function manda(e, riga) {
  e.pronte.push(riga === null ? null : codifica.encode(riga));
  if (e.sveglia) {
    const sveglia = e.sveglia;
    e.sveglia = null;
    sveglia();
  }
}

// Raccoglie i byte scritti dal gioco; vero se e' il momento di aspettare il terminale.
function raccogli(e, byte) {
  if (esecuzione !== e) {
    return true;  // un programma interrotto si ferma alla sua prossima attesa, per sempre
  }
  e.uscita.push(byte);
  e.raccolti += byte.length;
  return e.raccolti >= blocco;
}

// Manda al terminale quello che il gioco ha scritto finora. Si chiama ogni volta che il gioco
// si ferma (aspetta il giocatore o il terminale, o e' finito): il primo di questi fermi apre
// il terminale (vedi `fermato`).
function svuota(e) {
  e.fermo();
  if (esecuzione !== e || e.raccolti === 0) {
    return;
  }
  const tutto = new Uint8Array(e.raccolti);
  let da = 0;
  for (const pezzo of e.uscita) {
    tutto.set(pezzo, da);
    da += pezzo.length;
  }
  e.uscita = [];
  e.raccolti = 0;
  mostra(tutto);
  if (daEstrarre && new TextDecoder('latin1').decode(tutto).includes("La parola e' di ")) {
    daEstrarre = false;
    pagina.estratta();
  }
}

// Il gioco aspetta che il terminale abbia disegnato quello che ha gia' ricevuto. Un programma
// interrotto non riparte piu': la sua attesa non finisce.
function aspettaTerminale(e) {
  svuota(e);
  return new Promise((fatto) => {
    if (esecuzione === e) {
      mostra('', fatto);
    }
  });
}

// La lettura del gioco: copia nella memoria del modulo la prossima riga mandata, al piu'
// `quanti` byte, e ne restituisce il numero; 0 alla fine dell'ingresso.
async function leggi(e, dove, quanti) {
  svuota(e);
  while (e.pronte.length === 0) {
    await new Promise((sveglia) => {
      e.sveglia = sveglia;
    });
  }
  const riga = e.pronte[0];
  if (riga === null) {
    e.pronte.shift();
    return 0;
  }
  const n = Math.min(quanti, riga.length);
  e.modulo.HEAPU8.set(riga.subarray(0, n), dove);
  if (n === riga.length) {
    e.pronte.shift();
  } else {
    e.pronte[0] = riga.subarray(n);
  }
  return n;
}

// "Premere un tasto": quello che era gia' stato scritto si scarta, il tasto non si vede; la
// pagina lo dice anche fuori dal terminale.
function aspettaTasto(e) {
  svuota(e);
  e.riga = rigaNuova();
  e.pronte = [];
  if (esecuzione === e) {
    pagina.tastoAtteso();
  }
  return new Promise((premuto) => {
    e.tasto = premuto;
  });
}

// Prepara un programma nuovo: un'istanza del modulo tutta sua, con la memoria e i file di
// un processo appena avviato e le parole che valgono adesso.
function prepara() {
  // `file`: i byte del dizionario che il programma legge (null: non c'e'; undefined finche'
  // le parole non sono pronte).
  const e = { riga: rigaNuova(), pronte: [], sveglia: null, tasto: null, modulo: null, uscita: [],
    raccolti: 0, file: undefined };
  // `fermato` vale alla prima volta che il programma si ferma (svuota).
  e.fermato = new Promise((fatto) => {
    e.fermo = fatto;
  });
  e.pronto = moduloCompilato().then((compilato) => typeof Impiccato === 'function' ? compilato
    : Promise.reject(Object.assign(new Error('lo script del modulo non e\' arrivato'), { ricaricare: true }))).then((compilato) => Impiccato({
    // Il modulo e' gia' compilato: l'istanza si crea subito, senza un altro giro d'attesa.
    instantiateWasm(importazioni, ricevi) {
      const istanza = new WebAssembly.Instance(compilato, importazioni);
      ricevi(istanza);
      return istanza.exports;
    },
    print: () => {},
    printErr: () => {},
    file: (nome) => (nome === nomeDelleParole(e.file) && e.file instanceof Uint8Array ? e.file : null),
    leggi: (dove, quanti) => leggi(e, dove, quanti),
    scrivi: (byte) => raccogli(e, byte),
    aspettaTerminale: () => aspettaTerminale(e),
    aspettaTasto: () => aspettaTasto(e),
  }));
  return e;
}

// Avvia il programma dalla sua prima riga. Restituisce la promessa della prima volta che il
// programma si ferma e quella della sua fine.
function avvia() {
  const e = prossima ?? prepara();
  prossima = null;
  esecuzione = e;
  e.parole = pagina.parole();
  pagina.allAvvio();
  daEstrarre = false;
  // Il terminale del primo programma nasce gia' nei modi iniziali: rimetterli costerebbe alla
  // prima richiesta un giro in piu' dell'interprete di xterm.js.
  if (terminale !== null) {
    mostra(modiIniziali);
    if (terminale.buffer.active.cursorX !== 0) {
      mostra('\r\n');
    }
  }
  return { fermato: e.fermato, finito: gioca(e) };
}

// Gioca il programma `e` fino alla sua fine.
async function gioca(e) {
  // Le parole servono appena prima di giocare: il modulo non le aspetta per prepararsi. Se
  // nel frattempo il giocatore ne ha scelte altre, valgono quelle (paroleNuove).
  let modulo;
  let parole;
  try {
    [modulo, parole] = await Promise.all([e.pronto, e.parole]);
  } catch (errore) {
    // Una parte del gioco non e' arrivata: il programma non parte, e la pagina lo dice.
    if (esecuzione === e) {
      esecuzione = null;
      pagina.nonArrivato(errore);
    }
    return;
  }
  if (esecuzione !== e) {
    return;
  }
  e.modulo = modulo;
  daiParole(e, e.file === undefined ? parole : e.file);
  const stato = await e.modulo.ccall('gioca_nella_pagina', 'number', [], [], { async: true });
  svuota(e);
  if (esecuzione === e) {
    finito(stato);
  }
}

// Avvia il primo programma; restituisce la promessa della prima volta che si ferma (o finisce,
// o non parte).
export function avviaIlPrimo() {
  const { fermato, finito: fine } = avvia();
  return Promise.race([fine, fermato]);
}

// Fa ricominciare il programma, se e' finito (o, anche durante una partita, carica la pagina
// di nuovo: una versione nuova del sito).
export function ricomincia() {
  if (!pagina.ricarica() && esecuzione === null) {
    avvia();
  }
}

// Il programma e' finito con `stato`.
function finito(stato) {
  esecuzione = null;
  pagina.allaFine(stato);
}

// Le parole che il programma `e` legge alla prossima estrazione; il gioco sa se sono del
// giocatore appena il suo modulo e' pronto (fino ad allora non estrae).
function daiParole(e, parole) {
  e.file = parole;
  if (e.modulo) {
    // Il nome va nella memoria del modulo senza chiamate che usino la sua pila: il gioco puo'
    // essere sospeso in una lettura. Un nome troppo lungo per lo spazio non si apre (il gioco
    // lo dira' come un file che non c'e').
    const nome = paroleDelGiocatore.has(parole) ? codifica.encode(nomeDelleParole(parole)) : new Uint8Array(0);
    e.modulo.HEAPU8.set(nome.subarray(0, spazioPerIlNome), e.modulo._spazio_per_il_nome());
    e.modulo._usa_parole_del_giocatore(nome.length);
    e.modulo._usa_accenti_distinti(accentiDistinti ? 1 : 0);
  }
}

// Il nome con cui il gioco apre le parole: quello del file scelto, o il dizionario distribuito.
function nomeDelleParole(parole) {
  return (parole !== null && typeof parole === 'object' && paroleDelGiocatore.get(parole)) || nomeDizionario;
}

// Le lettere accentate distinte (vero) o scoperte dalla loro lettera: dalla prossima
// estrazione, anche per il programma in corso.
export function lettereAccentate(distinte) {
  accentiDistinti = distinte;
  esecuzione?.modulo?._usa_accenti_distinti(distinte ? 1 : 0);
}

// Parole nuove, arrivate: valgono dalla prossima estrazione anche per il programma in corso, se
// c'e'. Restituisce vero se c'e'.
export function paroleNuove(parole) {
  daEstrarre = esecuzione !== null;
  if (esecuzione !== null) {
    daiParole(esecuzione, parole);
  }
  return esecuzione !== null;
}

// Ctrl-C: come nel terminale il programma muore subito, senza finire quello che faceva.
function interrompi(e) {
  butta();
  mostra('^C');
  if (esecuzione === e) {
    finito(130);
  }
}

// La disciplina di linea: i caratteri si vedono e si correggono, Invio manda la riga.
function scritti(e, dati) {
  for (const azione of disciplinaDiLinea(e.riga, dati, terminale.cols)) {
    if (azione.eco !== undefined) {
      mostra(azione.eco);
    } else if (azione.inizio) {
      iniziaRiga(e.riga);
    } else if (azione.riga !== undefined) {
      manda(e, azione.riga);
    } else if (azione.fine) {
      manda(e, null);
    } else if (azione.interrompi) {
      interrompi(e);
    }
  }
}

// Una riga nuova comincia dopo quello che il terminale ha ancora da scrivere: la sua colonna
// iniziale si sa quando il terminale ci arriva (fino ad allora vale quella di adesso).
function iniziaRiga(riga) {
  riga.colonna = terminale.buffer.active.cursorX;
  mostra('', () => {
    riga.colonna = terminale.buffer.active.cursorX;
  });
}

// Un tocco sul terminale: a programma finito lo fa ricominciare, a "Premere un tasto" e' il
// tasto; durante la partita non e' niente (porta solo il fuoco al terminale).
export function tocco() {
  if (esecuzione === null) {
    ricomincia();
  } else if (esecuzione.tasto) {
    tasti('');
  }
}

// I tasti del giocatore: a programma finito lo fanno ricominciare, a "Premere un tasto" sono il
// tasto, altrimenti passano dalla disciplina di linea.
export function tasti(dati) {
  const e = esecuzione;
  if (e === null) {
    ricomincia();
  } else if (e.tasto) {
    const premuto = e.tasto;
    e.tasto = null;
    premuto();
  } else {
    scritti(e, dati);
  }
}

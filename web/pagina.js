// La pagina intorno al terminale: avvia il gioco compilato in WebAssembly (di nuovo a ogni
// "Ricomincia"), gli passa le righe della disciplina di linea e i tasti di "Premere un tasto",
// apre il terminale xterm.js e tiene i comandi della pagina. I tasti del browser restano del
// browser: Tab sposta il fuoco, Ctrl-C con una selezione copia, Ctrl-V incolla.
// La costruzione mette questo file dopo gli altri moduli della pagina, nella stessa funzione,
// subito dopo il modulo e prima di xterm.js: il modulo si prepara mentre il browser legge il
// resto della pagina; a pagina letta il primo programma parte, e il terminale si apre con
// quello che il programma ha gia' scritto.
const codifica = new TextEncoder();
const statoPagina = document.getElementById('stato');
const pulsante = document.getElementById('ricomincia');
const sceltaDizionario = document.getElementById('dizionario');
const nomeParole = document.getElementById('parole');
const tornaAlleDistribuite = document.getElementById('distribuite');
const lettore = document.getElementById('lettore');
const nomeDizionario = './vocab_IT.diz';
// I modi iniziali di un terminale appena aperto, per ogni programma che ne riusa uno: CAN
// interrompe una sequenza lasciata a meta', poi il collegamento OSC 8 chiuso, lo schermo
// normale, il reset morbido (attributi, cursore visibile, insieme di caratteri), niente incolla
// delimitato, niente mouse, niente video inverso (non ?6l: porterebbe il cursore in cima). Il
// testo di prima resta nello storico.
const modiIniziali = '\x18\x1b]8;;\x1b\\\x1b[?1047l\x1b[!p\x1b[0m\x1b(B\x1b)B\x0f\x1b[?25h\x1b[?7h' +
  '\x1b[?5l\x1b[?2004l\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1004l\x1b[?1005l' +
  '\x1b[?1006l\x1b[?1015l';
// Le parole distribuite con il gioco, compresse dentro la pagina.
const distribuite = () => new Response(decompresso(incorporati('vocabolario'))).arrayBuffer()
  .then((byte) => new Uint8Array(byte));

// Restituisce i byte scritti in base64 dentro un elemento della pagina.
function incorporati(id) {
  const base64 = document.getElementById(id).textContent.trim();
  if (Uint8Array.fromBase64) {
    return Uint8Array.fromBase64(base64);
  }
  const testo = atob(base64);
  const byte = new Uint8Array(testo.length);
  for (let i = 0; i < testo.length; i++) {
    byte[i] = testo.charCodeAt(i);
  }
  return byte;
}

// Restituisce il flusso dei byte decompressi di un gzip, dal decompressore del browser. I byte
// entrano nel flusso cosi' come sono: un Blob li passerebbe prima al processo del browser e
// ritorno, e costerebbe il doppio.
function decompresso(byte) {
  return new ReadableStream({
    start(flusso) {
      flusso.enqueue(byte);
      flusso.close();
    },
  }).pipeThrough(new DecompressionStream('gzip'));
}

const moduloCompilato = WebAssembly.compileStreaming(new Response(
  decompresso(incorporati('modulo-wasm')), { headers: { 'Content-Type': 'application/wasm' } }));
// Le parole della prossima partita: quelle distribuite o quelle scelte dal giocatore (null se
// il file scelto non si e' potuto leggere: il gioco dira' che non c'e').
let dizionario = distribuite();
// I byte delle parole venuti da un file del giocatore: il gioco li estrae tutti, uno per
// partita, con la stessa probabilita' (quelle del gioco da 1 a 60448, come nel terminale).
const delGiocatore = new WeakSet();
// Il nome delle parole scelte dal giocatore (null: quelle del gioco), e se il programma in
// corso non ha ancora estratto una parola da quelle.
let paroleScelte = null;
let daEstrarre = false;

let terminale = null;
// Il programma in corso (null quando e' finito) e quello gia' pronto per il prossimo avvio.
let esecuzione = null;
let prossima = null;

// Uno schermo da toccare, senza mouse (e di solito senza tastiera vera).
const diTocco = () => matchMedia('(hover: none) and (pointer: coarse)').matches;
// Il primo avvio su uno schermo da toccare dice come si scrive; gli altri no.
let toccoSpiegato = false;

// Scrive `testo` nella riga sotto il terminale, e `piccolo`, se c'e', in piccolo dopo.
function diStato(testo, piccolo = null) {
  statoPagina.textContent = testo;
  if (piccolo !== null) {
    const nota = document.createElement('small');
    nota.textContent = ` (${piccolo})`;
    statoPagina.append(nota);
  }
}

// Le parole per il giocatore alla fine di un programma, secondo il suo stato d'uscita.
const fini = { 0: 'Partita finita.', 130: 'Interrotto.' };

// Il programma e' finito con `stato`: lo dice fuori dal terminale e offre un nuovo avvio.
function finito(stato) {
  esecuzione = null;
  const ancora = diTocco() ? 'Tocca il terminale o «Ricomincia» per giocare ancora.'
    : 'Premi un tasto o «Ricomincia» per giocare ancora.';
  diStato(`${fini[stato] ?? 'Il gioco si è fermato per un errore.'} ${ancora}`, `stato d'uscita ${stato}`);
  document.body.dataset.stato = String(stato);
  pulsante.hidden = false;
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

// Tutto quello che va al terminale passa dalla coda dell'uscita. Il primo programma parte
// prima che il terminale si apra: fino ad allora quello che scrive aspetta in `inAttesa`, e
// arriva al terminale appena aperto, in una volta, prima che la pagina si disegni.
let inAttesa = [];
const coda = creaCoda((dati, fatto) => (terminale === null ? inAttesa.push([dati, fatto])
  : terminale.write(dati, fatto)));
const mostra = (dati, fatto = null) => coda.mostra(dati, fatto);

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
    diStato('In gioco.');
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

// "Premere un tasto": quello che era gia' stato scritto si scarta, il tasto non si vede.
function aspettaTasto(e) {
  svuota(e);
  e.riga = rigaNuova();
  e.pronte = [];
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
  e.pronto = moduloCompilato.then((compilato) => Impiccato({
    // Il modulo e' gia' compilato: l'istanza si crea subito, senza un altro giro d'attesa.
    instantiateWasm(importazioni, ricevi) {
      const istanza = new WebAssembly.Instance(compilato, importazioni);
      ricevi(istanza);
      return istanza.exports;
    },
    print: () => {},
    printErr: () => {},
    file: (nome) => (nome === nomeDizionario ? e.file : null),
    leggi: (dove, quanti) => leggi(e, dove, quanti),
    scrivi: (byte) => raccogli(e, byte),
    aspettaTerminale: () => aspettaTerminale(e),
    aspettaTasto: () => aspettaTasto(e),
  }));
  return e;
}

// Avvia il programma dalla sua prima riga.
async function avvia() {
  const e = prossima ?? prepara();
  prossima = null;
  esecuzione = e;
  e.parole = dizionario;
  pulsante.hidden = true;
  delete document.body.dataset.stato;
  diStato(diTocco() && !toccoSpiegato ? 'In gioco. Tocca il terminale per scrivere.' : 'In gioco.');
  toccoSpiegato ||= diTocco();
  daEstrarre = false;
  // Il terminale del primo programma nasce gia' nei modi iniziali: rimetterli costerebbe alla
  // prima richiesta un giro in piu' dell'interprete di xterm.js.
  if (terminale !== null) {
    mostra(modiIniziali);
    if (terminale.buffer.active.cursorX !== 0) {
      mostra('\r\n');
    }
  }
  // Le parole servono appena prima di giocare: il modulo non le aspetta per prepararsi. Se
  // nel frattempo il giocatore ne ha scelte altre, valgono quelle (cambiaParole).
  const [modulo, parole] = await Promise.all([e.pronto, e.parole]);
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

// Le parole che il programma `e` legge alla prossima estrazione; il gioco sa se sono del
// giocatore appena il suo modulo e' pronto (fino ad allora non estrae).
function daiParole(e, parole) {
  e.file = parole;
  e.modulo?._usa_parole_del_giocatore(delGiocatore.has(parole) ? 1 : 0);
}

// Ctrl-C: come nel terminale il programma muore subito, senza finire quello che faceva.
function interrompi(e) {
  coda.butta();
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

// Il cursore lampeggia solo per i primi 10 secondi dopo l'ultimo tasto: poi la pagina ferma
// non lavora piu' (un cursore che lampeggia ridisegna il terminale due volte al secondo). Chi
// chiede meno movimento (prefers-reduced-motion) ha un cursore fermo.
let riposo = null;
const lampeggia = () => !matchMedia('(prefers-reduced-motion: reduce)').matches;
function sveglia() {
  terminale.options.cursorBlink = lampeggia();
  clearTimeout(riposo);
  riposo = setTimeout(() => {
    terminale.options.cursorBlink = false;
  }, 10000);
}

function tastiPremuti(dati) {
  dati = tastiDelGiocatore(dati);
  if (dati === '') {
    return;
  }
  sveglia();
  const e = esecuzione;
  if (e === null) {
    avvia();
  } else if (e.tasto) {
    const premuto = e.tasto;
    e.tasto = null;
    premuto();
  } else {
    scritti(e, dati);
  }
}

// Le parole del giocatore valgono dalla prossima estrazione, come un vocab_IT.diz messo al
// posto di quello distribuito: anche per la prossima partita di un programma gia' avviato.
function cambiaParole(nome, parole, detto) {
  paroleScelte = nome;
  nomeParole.textContent = nome === null ? 'Parole: quelle del gioco' : `Parole: "${nome}"`;
  tornaAlleDistribuite.hidden = nome === null;
  dizionario = Promise.resolve(parole);
  daEstrarre = esecuzione !== null;
  diStato(esecuzione !== null ? `${detto} dalla prossima partita.` : `${detto}.`);
  if (esecuzione !== null) {
    daiParole(esecuzione, parole);
  }
}

// Il file scelto dal giocatore: le sue parole, o nessuna se non si legge (vedi scegliParole).
function fileScelto() {
  const scelto = sceltaDizionario.files[0];
  terminale?.focus();
  if (!scelto) {
    return;
  }
  sceltaDizionario.value = '';
  const lette = scelto.arrayBuffer().then((byte) => {
    const parole = new Uint8Array(byte);
    delGiocatore.add(parole);
    return parole;
  }, () => null);
  scegliParole(lette, scelto.name, (parole) => (parole === null
    ? `Il file "${scelto.name}" non si legge: nessuna parola`
    : `Le parole di "${scelto.name}" (${quanteParole(parole)}) valgono`));
}

// Dice quante parole ha un file, contate come le conta il gioco: sequenze di byte separate da
// spazi, tabulazioni, a capo, ritorni carrello, tabulazioni verticali e salti pagina.
function quanteParole(byte) {
  let quante = 0;
  let dentro = false;
  for (const b of byte) {
    const bianco = b === 32 || (b >= 9 && b <= 13);
    quante += !bianco && !dentro ? 1 : 0;
    dentro = !bianco;
  }
  return quante === 1 ? '1 parola' : `${quante} parole`;
}

// Le parole che `arriveranno` valgono da subito per la prossima estrazione, anche prima di
// arrivare (o mentre la pagina si carica: allora dalla prima partita); arrivate, la pagina le
// annuncia con il nome e la frase di `detto(parole)`, se nel frattempo non ne sono state scelte
// altre, che valgono al loro posto.
async function scegliParole(arriveranno, nome, detto) {
  dizionario = arriveranno;
  const parole = await arriveranno;
  if (dizionario === arriveranno) {
    cambiaParole(nome, parole, detto(parole));
  }
}

// Restituisce falso per i tasti che restano al browser: Tab e Maiusc-Tab spostano il fuoco
// (il gioco non li usa, e cosi' anche Esc), Ctrl-C con del testo selezionato copia, Ctrl-V
// (Cmd-V sul Mac) incolla; Ctrl-C senza selezione resta l'interruzione.
function tastoDelTerminale(evento) {
  const tasto = evento.key.toLowerCase();
  const comando = (evento.ctrlKey || evento.metaKey) && !evento.altKey;
  // WebKitGTK chiama Maiusc-Tab "Unidentified" (e' ISO_Left_Tab): vale il suo codice, 9.
  if (tasto === 'tab' || evento.keyCode === 9 || tasto === 'escape') {
    return false;
  }
  if (comando && tasto === 'c' && terminale.hasSelection()) {
    return false;
  }
  return !(comando && tasto === 'v');
}

// Fa ricominciare il programma, se e' finito.
function ricomincia() {
  if (esecuzione === null) {
    avvia();
  }
}

// Apre il terminale nel riquadro, con il carattere che si legge meglio (vedi adatta).
function apri() {
  Terminal.strings.promptLabel = 'Il terminale del gioco: un carattere, poi Invio. ' +
    'Con un lettore di schermo accendere prima «Lettore di schermo».';
  Terminal.strings.tooMuchOutput = 'Troppo testo insieme: il lettore di schermo ne salta una parte.';
  terminale = new Terminal({
    // La prima misura che adatta prova: cambiarla dopo l'apertura costa una misura in piu'.
    fontSize: 16,
    convertEol: true,
    scrollback: 50000,
    // Come lo vuole sveglia: cambiarlo subito dopo costerebbe un altro disegno.
    cursorBlink: lampeggia(),
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    // I collegamenti scritti dal gioco (OSC 8) non aprono niente: la pagina non va in rete.
    linkHandler: { activate() {}, allowNonHttpProtocols: false },
    screenReaderMode: lettore.checked,
  });
  window.terminale = terminale;
  const adattatore = new FitAddon.FitAddon();
  terminale.loadAddon(adattatore);
  const schermo = document.getElementById('schermo');
  terminale.open(schermo);
  // Il carattere piu' grande, fino a 16 px, con 80 colonne; se 80 colonne non ci stanno
  // nemmeno a 11 px (un telefono), il piu' grande con almeno 40, quante ne servono a ogni riga
  // di un turno. Le misure si provano senza applicarle: il terminale cambia misura una volta
  // sola, perche' ogni cambio di colonne riavvolge le righe (e passare per misure strette le
  // rovina).
  const prova = (dimensione) => {
    if (terminale.options.fontSize !== dimensione) {
      terminale.options.fontSize = dimensione;
    }
    return adattatore.proposeDimensions();
  };
  const misuraPer = (colonne) => {
    let misure = null;
    for (let dimensione = 16; dimensione >= 11; dimensione--) {
      misure = prova(dimensione);
      if (!misure || misure.cols >= colonne) {
        break;
      }
    }
    return misure;
  };
  const adatta = () => {
    let misure = misuraPer(80);
    if (misure && misure.cols < 80) {
      misure = misuraPer(40);
    }
    if (misure && (misure.cols !== terminale.cols || misure.rows !== terminale.rows)) {
      terminale.resize(misure.cols, misure.rows);
    }
  };
  adatta();
  for (const [dati, fatto] of inAttesa) {
    terminale.write(dati, fatto);
  }
  inAttesa = null;
  // Il riquadro cambia misura con la finestra, la tastiera del telefono, la rotazione e le
  // righe di sopra e di sotto che vanno a capo: il terminale si rifa' a ogni cambiamento.
  let rifare = false;
  new ResizeObserver(() => {
    if (!rifare) {
      rifare = true;
      requestAnimationFrame(() => {
        rifare = false;
        adatta();
      });
    }
  }).observe(schermo);
  schermo.addEventListener('pointerup', () => terminale.focus());
  // Sullo schermo da toccare un tocco sul terminale fa ricominciare il programma finito.
  collegaDita(terminale, schermo, ricomincia);
  terminale.attachCustomKeyEventHandler(tastoDelTerminale);
  terminale.onData(collegaTastiere(terminale, tastiPremuti));
  terminale.focus();
  sveglia();

  // Le licenze aperte allungano la pagina, che scorre: il terminale tiene la misura che aveva
  // (presa al clic, prima che i dettagli si aprano; anche Invio e spazio fanno un clic).
  const licenze = document.getElementById('licenze');
  licenze.querySelector('summary').addEventListener('click', () => {
    if (!licenze.open) {
      schermo.style.minHeight = `${schermo.getBoundingClientRect().height}px`;
    }
  });
  licenze.addEventListener('toggle', () => {
    if (!licenze.open) {
      schermo.style.minHeight = '';
    }
  });

  pulsante.addEventListener('click', () => {
    terminale.focus();
    ricomincia();
  });
}

// La pagina e' alta quanto la parte che si vede: dove il browser, aperta la tastiera del
// telefono, rimpicciolisce solo quella (visualViewport), la pagina la segue. In poco spazio
// l'intestazione e il piede lasciano il posto al terminale (pagina.css, bassa e bassissima).
function seguiLaParteVisibile() {
  const vista = window.visualViewport;
  const aggiorna = () => {
    // Con lo zoom delle dita la parte visibile e' piu' piccola ma la pagina no: conta la scala.
    const alta = vista ? vista.height * vista.scale : window.innerHeight;
    document.documentElement.style.setProperty('--alta', `${alta}px`);
    document.body.classList.toggle('bassa', alta < 500);
    document.body.classList.toggle('bassissima', alta < 300);
  };
  aggiorna();
  (vista ?? window).addEventListener('resize', aggiorna);
}

// I comandi che ci sono gia' mentre la pagina si carica valgono subito: le parole scelte sono
// quelle della prima partita, e il modo per i lettori di schermo si accende con il terminale.
document.getElementById('scegli').addEventListener('click', () => sceltaDizionario.click());
sceltaDizionario.addEventListener('change', fileScelto);
sceltaDizionario.addEventListener('cancel', () => {
  terminale?.focus();
  diStato(paroleScelte === null ? 'Nessun file scelto: le parole restano quelle del gioco.'
    : `Nessun file scelto: le parole restano quelle di "${paroleScelte}".`);
});
tornaAlleDistribuite.addEventListener('click', () => {
  terminale?.focus();
  scegliParole(distribuite(), null, () => 'Le parole del gioco valgono');
});
lettore.addEventListener('change', () => {
  if (terminale !== null) {
    terminale.options.screenReaderMode = lettore.checked;
    terminale.focus();
  }
});

// Il sito non conserva l'archivio dei sorgenti: senza rete lo si dice, invece di lasciar
// partire uno scaricamento che fallisce.
for (const collegamento of document.querySelectorAll('a[download]')) {
  collegamento.addEventListener('click', (evento) => {
    if (location.protocol !== 'file:' && !navigator.onLine) {
      evento.preventDefault();
      diStato('Senza rete: i sorgenti si scaricano dal sito quando la rete torna.');
    }
  });
}

prossima = prepara();
// Al DOMContentLoaded il primo programma parte con le parole che valgono allora (anche quelle
// scelte durante il caricamento); il terminale si apre quando il programma aspetta per la prima
// volta (o e' finito, o non e' partito), con tutto quello che ha scritto fin li'.
document.addEventListener('DOMContentLoaded', () => {
  seguiLaParteVisibile();
  const primo = prossima;
  Promise.race([avvia(), primo.fermato]).finally(apri);
});

// La pagina di impiccato: il terminale xterm.js, la disciplina di linea di un terminale vero
// (eco, Backspace, Invio, Ctrl-D, Ctrl-C, un tasto senza eco per "Premere un tasto") e il
// gioco compilato in WebAssembly, avviato di nuovo a ogni "Ricomincia". Questo script viene
// subito dopo il modulo e prima di xterm.js: il modulo si prepara mentre il browser legge il
// resto della pagina, e il terminale si apre quando la pagina e' tutta letta.
'use strict';
(() => {
  const codifica = new TextEncoder();
  const statoPagina = document.getElementById('stato');
  const pulsante = document.getElementById('ricomincia');
  const sceltaDizionario = document.getElementById('dizionario');
  const nomeDizionario = './vocab_IT.diz';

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

  // Restituisce il flusso dei byte decompressi di un gzip, dal decompressore del browser.
  function decompresso(byte) {
    return new Blob([byte]).stream().pipeThrough(new DecompressionStream('gzip'));
  }

  const moduloCompilato = WebAssembly.compileStreaming(new Response(
    decompresso(incorporati('modulo-wasm')), { headers: { 'Content-Type': 'application/wasm' } }));
  // Le parole della prossima partita: quelle distribuite o quelle scelte dal giocatore (null se
  // il file scelto non si e' potuto leggere: il gioco dira' che non c'e').
  let dizionario = new Response(decompresso(incorporati('vocabolario'))).arrayBuffer()
    .then((byte) => new Uint8Array(byte));

  let terminale = null;
  // Il programma in corso (null quando e' finito) e quello gia' pronto per il prossimo avvio.
  let esecuzione = null;
  let prossima = null;

  function diStato(testo) {
    statoPagina.textContent = testo;
  }

  // Il programma e' finito con `stato`: lo dice fuori dal terminale e offre un nuovo avvio.
  function finito(stato, come) {
    esecuzione = null;
    diStato(`${come} (stato d'uscita ${stato}). Premi un tasto o «Ricomincia» per giocare ancora.`);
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

  // La lettura del gioco: copia nella memoria del modulo la prossima riga mandata, al piu'
  // `quanti` byte, e ne restituisce il numero; 0 alla fine dell'ingresso.
  async function leggi(e, dove, quanti) {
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
    e.riga = [];
    e.pronte = [];
    return new Promise((premuto) => {
      e.tasto = premuto;
    });
  }

  // Prepara un programma nuovo: un'istanza del modulo tutta sua, con la memoria e i file di
  // un processo appena avviato e le parole che valgono adesso.
  function prepara() {
    const e = { riga: [], pronte: [], sveglia: null, tasto: null, modulo: null };
    e.parole = dizionario;
    e.pronto = moduloCompilato.then((compilato) => Impiccato({
      // Il modulo e' gia' compilato: l'istanza si crea subito, senza un altro giro d'attesa.
      instantiateWasm(importazioni, ricevi) {
        const istanza = new WebAssembly.Instance(compilato, importazioni);
        ricevi(istanza);
        return istanza.exports;
      },
      print: () => {},
      printErr: () => {},
      leggi: (dove, quanti) => leggi(e, dove, quanti),
      scrivi(byte) {
        if (esecuzione === e) {
          terminale.write(byte);
        }
      },
      aspettaTasto: () => aspettaTasto(e),
    }));
    return e;
  }

  // Avvia il programma dalla sua prima riga.
  async function avvia() {
    const e = prossima ?? prepara();
    prossima = null;
    esecuzione = e;
    pulsante.hidden = true;
    delete document.body.dataset.stato;
    diStato('In gioco.');
    if (terminale.buffer.active.cursorX !== 0) {
      terminale.write('\r\n');
    }
    // Le parole arrivano nel file system del modulo appena prima di giocare: il modulo non le
    // aspetta per prepararsi.
    const [modulo, parole] = await Promise.all([e.pronto, e.parole]);
    if (esecuzione !== e) {
      return;
    }
    e.modulo = modulo;
    if (parole !== null) {
      modulo.FS.writeFile(nomeDizionario, parole);
    }
    const stato = await e.modulo.ccall('gioca_nella_pagina', 'number', [], [], { async: true });
    if (esecuzione === e) {
      finito(stato, stato === 0 ? 'Il gioco è finito' : 'Il gioco è finito con un errore');
    }
  }

  // Ctrl-C: come nel terminale il programma muore subito, senza finire quello che faceva.
  function interrompi(e) {
    terminale.write('^C');
    if (esecuzione === e) {
      finito(130, 'Interrotto con Ctrl-C');
    }
  }

  // La disciplina di linea: i caratteri si vedono e si correggono, Invio manda la riga.
  function scritti(e, dati) {
    if (dati.startsWith('\x1b')) {
      return;  // frecce e tasti funzione: una riga di un terminale non li usa
    }
    for (const c of dati) {
      if (c === '\r' || c === '\n') {
        terminale.write('\r\n');
        manda(e, e.riga.join('') + '\n');
        e.riga = [];
      } else if (c === '\x7f' || c === '\b') {
        if (e.riga.length > 0) {
          e.riga.pop();
          terminale.write('\b \b');
        }
      } else if (c === '\x15') {
        terminale.write('\b \b'.repeat(e.riga.length));
        e.riga = [];
      } else if (c === '\x03') {
        interrompi(e);
        return;
      } else if (c === '\x04') {
        // Su una riga vuota e' la fine dell'ingresso; altrimenti manda la riga senza Invio.
        manda(e, e.riga.length === 0 ? null : e.riga.join(''));
        e.riga = [];
      } else if (c >= ' ' || c === '\t') {
        e.riga.push(c);
        terminale.write(c);
      }
    }
  }

  function tastiPremuti(dati) {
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
  async function paroleScelte() {
    const scelto = sceltaDizionario.files[0];
    terminale.focus();
    if (!scelto) {
      return;
    }
    let parole = null;
    try {
      parole = new Uint8Array(await scelto.arrayBuffer());
      diStato(`Le parole di "${scelto.name}" valgono dalla prossima partita.`);
    } catch {
      diStato(`Il file "${scelto.name}" non si legge: la prossima partita non avrà parole.`);
    }
    dizionario = Promise.resolve(parole);
    const modulo = esecuzione && esecuzione.modulo;
    if (modulo) {
      if (parole !== null) {
        modulo.FS.writeFile(nomeDizionario, parole);
      } else if (modulo.FS.analyzePath(nomeDizionario).exists) {
        modulo.FS.unlink(nomeDizionario);
      }
    }
  }

  // Apre il terminale nel riquadro; rimpicciolisce il carattere finche' ci stanno 80 colonne,
  // ma non sotto una dimensione che si legge ancora (sul telefono le colonne sono meno).
  function apri() {
    terminale = new Terminal({
      convertEol: true,
      scrollback: 50000,
      cursorBlink: true,
      fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    });
    window.terminale = terminale;
    const adattatore = new FitAddon.FitAddon();
    terminale.loadAddon(adattatore);
    const schermo = document.getElementById('schermo');
    terminale.open(schermo);
    const adatta = () => {
      for (let dimensione = 16; dimensione >= 11; dimensione--) {
        terminale.options.fontSize = dimensione;
        adattatore.fit();
        if (terminale.cols >= 80) {
          break;
        }
      }
    };
    adatta();
    window.addEventListener('resize', adatta);
    schermo.addEventListener('pointerup', () => terminale.focus());
    terminale.onData(tastiPremuti);
    terminale.focus();

    pulsante.addEventListener('click', () => {
      terminale.focus();
      if (esecuzione === null) {
        avvia();
      }
    });
    sceltaDizionario.addEventListener('change', paroleScelte);
    document.getElementById('lettore').addEventListener('change', (evento) => {
      terminale.options.screenReaderMode = evento.target.checked;
      terminale.focus();
    });
    avvia();
  }

  prossima = prepara();
  document.addEventListener('DOMContentLoaded', apri);
})();

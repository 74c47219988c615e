// Il terminale della pagina: il terminale xterm.js (Terminal e FitAddon, dallo script di
// xterm.js, che arriva dopo questo: nel file unico piu' avanti nella pagina, nel sito scaricato
// dalla pagina), la coda di tutto quello che gli va mostrato, la sua misura nel riquadro, il
// dito che ne scorre lo storico e il cursore che lampeggia solo quando serve.
// Usa la coda dell'uscita (uscita.mjs) e il recupero dei tasti (ingresso.mjs).
import { collegaTastiere } from './ingresso.mjs';
import { creaCoda } from './uscita.mjs';

// Il terminale, quando e' aperto (null fino ad allora).
export let terminale = null;

// Tutto quello che va al terminale passa dalla coda dell'uscita. Il primo programma parte
// prima che il terminale si apra: fino ad allora quello che scrive aspetta in `inAttesa`, e
// arriva al terminale appena aperto, in una volta, prima che la pagina si disegni.
let inAttesa = [];
const coda = creaCoda((dati, fatto) => (terminale === null ? inAttesa.push([dati, fatto])
  : terminale.write(dati, fatto)));

// Mostra testo o byte, e chiama `fatto`, se c'e', quando il terminale li ha mostrati.
export const mostra = (dati, fatto = null) => coda.mostra(dati, fatto);

// Butta quello che non e' ancora arrivato al terminale (Ctrl-C).
export const butta = () => coda.butta();

// Il cursore lampeggia solo per i primi 10 secondi dopo l'ultimo tasto: poi la pagina ferma
// non lavora piu' (un cursore che lampeggia ridisegna il terminale due volte al secondo). Chi
// chiede meno movimento (prefers-reduced-motion) ha un cursore fermo.
let riposo = null;
const lampeggia = () => !matchMedia('(prefers-reduced-motion: reduce)').matches;
export function sveglia() {
  terminale.options.cursorBlink = lampeggia();
  clearTimeout(riposo);
  riposo = setTimeout(() => {
    terminale.options.cursorBlink = false;
  }, 10000);
}

// Le righe di un turno che devono stare in vista: la parola, la forca (sette righe), la riga
// vuota e le due righe della richiesta.
const righeDiUnTurno = 11;
const famiglia = '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace';
// Le dimensioni del carattere che il terminale puo' avere, dalla piu' grande.
const dimensioni = [16, 15, 14, 13, 12, 11];
// Sullo schermo da toccare lo storico si scorre con il dito: la barra di scorrimento, che li'
// serve solo a vedere dove si e', e' stretta, e un telefono di 320 px ha 40 colonne a 13 px.
const barraStretta = 6;

// Le celle del terminale per ogni dimensione del carattere, misurate come le misura xterm.js
// (il carattere "W" su una tela, alto quanto la sua riga) e arrotondate come lui le arrotonda ai
// pixel dello schermo. Il browser arrotonda l'altezza a ogni dimensione: una sola misura
// moltiplicata la sbaglierebbe. Nessuna cambia il carattere del terminale.
function celle(diTocco) {
  const tela = (typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1)
    : document.createElement('canvas')).getContext('2d');
  const dpr = window.devicePixelRatio || 1;
  return dimensioni.map((dimensione) => {
    tela.font = `${dimensione}px ${famiglia}`;
    const w = tela.measureText('W');
    const alta = w.fontBoundingBoxAscent + w.fontBoundingBoxDescent;
    return { dimensione, larga: w.width, alta: Number.isFinite(alta) ? Math.ceil(alta * dpr) / dpr : dimensione * 1.2,
      barra: diTocco ? barraStretta : 14 };
  });
}

// Le misure del terminale nel riquadro per ogni dimensione, dalla preferita: il carattere piu'
// grande, fino a 16 px, con 80 colonne e un turno intero in vista; se 80 colonne non ci stanno
// (un telefono in verticale) il piu' grande con 40, quante ne servono a ogni riga di un turno.
// Dove un turno non ci sta in altezza (il telefono in orizzontale con la tastiera aperta) il
// carattere scende finche' ci sta; se non ci sta nemmeno a 11 px, 11 px, con piu' righe che si
// puo'. Lo spazio si conta come FitAddon: il riquadro senza la barra di scorrimento.
function misure(riquadro, diTocco) {
  const tutte = celle(diTocco);
  const stile = getComputedStyle(riquadro);
  const alto = parseInt(stile.height, 10);
  const largo = Math.max(0, parseInt(stile.width, 10));
  const di = (c) => ({ dimensione: c.dimensione, cols: Math.max(2, Math.floor((largo - c.barra) / c.larga)),
    rows: Math.max(1, Math.floor(alto / c.alta)) });
  const possibili = tutte.map(di);
  const regole = [[80, righeDiUnTurno], [40, righeDiUnTurno]];
  const conUnTurno = regole.flatMap(([colonne, righe]) => possibili.filter((m) => m.cols >= colonne && m.rows >= righe)
    .map((m) => ({ ...m, colonne, righe })));
  // Un turno non ci sta: le righe piu' che si puo', con 40 colonne se ci stanno.
  const piuRighe = [...possibili].reverse().map((m) => ({ ...m, colonne: Math.min(40, m.cols), righe: 1 }));
  return [...conUnTurno, ...piuRighe];
}

// Apre il terminale nel riquadro `schermo`, gia' della misura giusta (vedi misure), con il modo
// per i lettori di schermo se `lettoreDiSchermo`; i tasti vanno a `tastiPremuti`, tranne quelli
// per cui `tastoDelTerminale(evento)` dice falso, e un tocco che non scorre chiama `tocco()`.
// Sullo schermo da toccare (`diTocco`) la barra di scorrimento e' stretta.
export function apriTerminale(schermo, { lettoreDiSchermo, tastiPremuti, tastoDelTerminale, tocco, diTocco }) {
  Terminal.strings.promptLabel = 'Il terminale del gioco: un carattere, poi Invio. ' +
    'Con un lettore di schermo accendere prima «Lettore di schermo».';
  Terminal.strings.tooMuchOutput = 'Troppo testo insieme: il lettore di schermo ne salta una parte.';
  const prima = misure(schermo, diTocco)[0];
  terminale = new Terminal({
    // La misura giusta fin dalla nascita: cambiarla dopo l'apertura costa una misura e un
    // disegno in piu', e ogni cambio di colonne riavvolge le righe.
    fontSize: prima.dimensione,
    cols: prima.cols,
    rows: prima.rows,
    ...(diTocco ? { overviewRuler: { width: barraStretta } } : {}),
    convertEol: true,
    scrollback: 50000,
    // Come lo vuole sveglia: cambiarlo subito dopo costerebbe un altro disegno.
    cursorBlink: lampeggia(),
    fontFamily: famiglia,
    // I collegamenti scritti dal gioco (OSC 8) non aprono niente: la pagina non va in rete.
    linkHandler: { activate() {}, allowNonHttpProtocols: false },
    screenReaderMode: lettoreDiSchermo,
  });
  window.terminale = terminale;
  const adattatore = new FitAddon.FitAddon();
  terminale.loadAddon(adattatore);
  terminale.open(schermo);
  // Il riquadro ha cambiato misura: la prima misura che xterm.js conferma con le sue celle vere
  // vale (di solito la prima, e il carattere non cambia o cambia una volta sola).
  const adatta = () => {
    for (const m of misure(schermo, diTocco)) {
      if (terminale.options.fontSize !== m.dimensione) {
        terminale.options.fontSize = m.dimensione;
      }
      const vere = adattatore.proposeDimensions();
      if (!vere || (vere.cols >= m.colonne && vere.rows >= m.righe)) {
        if (vere && (vere.cols !== terminale.cols || vere.rows !== terminale.rows)) {
          terminale.resize(vere.cols, vere.rows);
        }
        return;
      }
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
  collegaDita(terminale, schermo, tocco);
  terminale.attachCustomKeyEventHandler(tastoDelTerminale);
  terminale.onData(collegaTastiere(terminale, tastiPremuti));
  terminale.focus();
  sveglia();
}

// Un dito che scorre in verticale sul terminale ne scorre lo storico, come la rotella del
// mouse (xterm.js 6.0.0 non lo fa), nei due sensi; un tocco che non scorre chiama `tocco()`.
function collegaDita(terminale, riquadro, tocco) {
  // Il dito di adesso: dove era alla riga scorsa, dove ha cominciato, se si e' mosso.
  let dito = null;
  riquadro.addEventListener('touchstart', (evento) => {
    const t = evento.touches[0];
    dito = evento.touches.length === 1 ? { y: t.clientY, partenza: t.clientY, mosso: false } : null;
  }, { passive: true });
  riquadro.addEventListener('touchmove', (evento) => {
    if (dito === null || evento.touches.length !== 1) {
      return;
    }
    const y = evento.touches[0].clientY;
    dito.mosso ||= Math.abs(y - dito.partenza) > 10;
    const alta = terminale.element.querySelector('.xterm-screen').getBoundingClientRect().height / terminale.rows;
    // Il dito che sale porta in vista le righe dopo, quello che scende le righe di prima.
    const righe = Math.trunc((dito.y - y) / alta);
    if (righe !== 0) {
      terminale.scrollLines(righe);
      dito.y -= righe * alta;
    }
    evento.preventDefault();
  }, { passive: false });
  riquadro.addEventListener('touchend', () => {
    if (dito !== null && !dito.mosso) {
      tocco();
    }
    dito = null;
  });
  riquadro.addEventListener('touchcancel', () => {
    dito = null;
  });
}

// Il terminale della pagina: il terminale xterm.js (Terminal e FitAddon, gli script di xterm.js
// che la pagina carica dopo questo), la coda di tutto quello che gli va mostrato, la sua misura
// nel riquadro, il dito che ne scorre lo storico e il cursore che lampeggia solo quando serve.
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

// Apre il terminale nel riquadro `schermo`, con il carattere che si legge meglio (vedi adatta)
// e il modo per i lettori di schermo se `lettoreDiSchermo`; i tasti vanno a `tastiPremuti`,
// tranne quelli per cui `tastoDelTerminale(evento)` dice falso, e un tocco che non scorre
// chiama `tocco()`.
export function apriTerminale(schermo, { lettoreDiSchermo, tastiPremuti, tastoDelTerminale, tocco }) {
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
    screenReaderMode: lettoreDiSchermo,
  });
  window.terminale = terminale;
  const adattatore = new FitAddon.FitAddon();
  terminale.loadAddon(adattatore);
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

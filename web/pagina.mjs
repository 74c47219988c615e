// La pagina intorno al terminale: i comandi della pagina (le parole, "Ricomincia", il lettore
// di schermo), la riga dello stato sotto il terminale, i tasti che restano del browser (Tab
// sposta il fuoco, Ctrl-C con una selezione copia, Ctrl-V incolla), l'altezza della parte che
// si vede e il collegamento ai sorgenti. Mette insieme il programma (programma.mjs), il
// terminale (terminale.mjs) e i tasti del giocatore (disciplina.mjs); la costruzione ne fa lo
// script della pagina, dopo il modulo e prima di xterm.js: il modulo si prepara mentre il
// browser legge il resto della pagina; a pagina letta il primo programma parte, e il terminale
// si apre quando il programma ha scritto la sua prima richiesta e xterm.js e' arrivato.
import { conUnaRiprova, parteDecompressa, seguiIlCaricamento, terminaleArrivato } from './caricamento.mjs';
import { tastiDelGiocatore } from './disciplina.mjs';
import {
  avviaIlPrimo, collegaLaPagina, distribuite, lettereAccentate, paroleDelGiocatore, paroleNuove, ricomincia, tasti,
  tocco,
} from './programma.mjs';
import { apriTerminale, sveglia, terminale } from './terminale.mjs';

const statoPagina = document.getElementById('stato');
const pulsante = document.getElementById('ricomincia');
const sceltaDizionario = document.getElementById('dizionario');
const nomeParole = document.getElementById('parole');
const tornaAlleDistribuite = document.getElementById('distribuite');
const lettore = document.getElementById('lettore');
const accenti = document.getElementById('accenti');
// La promessa delle parole della prossima partita: quelle distribuite (chieste subito) o quelle
// scelte dal giocatore (null se il file scelto non si e' potuto leggere: il gioco dira' che non
// c'e'). Quelle distribuite che non sono arrivate si chiedono di nuovo a ogni avvio.
let dizionario = distribuite;
distribuite().catch(() => {});
// Il nome delle parole scelte dal giocatore (null: quelle del gioco).
let paroleScelte = null;

// Uno schermo da toccare, senza mouse (e di solito senza tastiera vera).
const diTocco = () => matchMedia('(hover: none) and (pointer: coarse)').matches;
// Il primo avvio su uno schermo da toccare dice come si scrive; gli altri no.
let toccoSpiegato = false;

// La prima visita del sito, su una rete lenta: finche' le parti arrivano, la barra e la riga
// sotto il terminale dicono quanto e' arrivato, con lo stesso numero, e quello che la pagina
// vuole dire aspetta la fine. La riga e' "occupata" (aria-busy) finche' cambia a ogni pezzo: un
// lettore di schermo dice la riga finita, non ogni percentuale; la barra la dice a chi la cerca.
const avanzamento = document.getElementById('avanzamento');
let caricando = false;
// L'ultima cosa che la pagina ha voluto dire nella riga (il testo e il piccolo), che torna
// quando il caricamento finisce.
let dettoUltimo = null;
// Vero da quando una parte del gioco non e' arrivata fino al prossimo avvio: la riga dice
// quello, e la barra, rossa, non sparisce.
let partiMancanti = false;
seguiIlCaricamento((frazione) => {
  const cento = Math.floor(frazione * 100);
  avanzamento.value = cento;
  if (partiMancanti) {
    avanzamento.setAttribute('aria-valuetext', `${cento}%, caricamento non riuscito`);
    return;
  }
  avanzamento.hidden = cento >= 100;
  avanzamento.setAttribute('aria-valuetext', `${cento}%`);
  const eraCaricando = caricando;
  caricando = cento < 100;
  if (caricando) {
    statoPagina.setAttribute('aria-busy', 'true');
    const detto = `Caricamento\u2026 ${cento}%`;
    if (statoPagina.textContent !== detto) {
      scriviStato(detto);
    }
  } else if (eraCaricando) {
    statoPagina.removeAttribute('aria-busy');
    if (dettoUltimo !== null) {
      scriviStato(...dettoUltimo);
    }
  }
});

// Una versione nuova del sito, installata mentre la pagina e' aperta (non alla prima visita):
// la pagina lo dice, mostra «Ricomincia» anche durante una partita, e la carica a quel clic o
// al prossimo avvio del programma (un tocco o un tasto a programma finito). Le parole scelte
// dal giocatore la pagina non le conserva: lo dice prima.
let versioneNuova = false;
// Vero quando il prossimo avvio deve caricare di nuovo la pagina: una versione nuova, o lo
// script del terminale che non e' arrivato.
let daRicaricare = false;
const diVersioneNuova = () => 'È pronta una nuova versione del gioco: la carica «Ricomincia»' +
  (paroleScelte === null ? '.' : ', poi le parole andranno scelte di nuovo.');
if (navigator.serviceWorker?.controller) {
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    versioneNuova = true;
    daRicaricare = true;
    pulsante.hidden = false;
    diStato(diVersioneNuova());
  });
}

// Prima di ricominciare: con una versione nuova pronta (o un terminale da riprendere) carica
// la pagina di nuovo.
function ricarica() {
  if (daRicaricare) {
    location.reload();
  }
  return daRicaricare;
}

// Una parte del gioco non e' arrivata (`errore` dice quale): il programma non parte. La riga
// lo dice con la via d'uscita, la barra resta dov'era e segnala l'errore, «Ricomincia» chiede
// di nuovo le parti che mancano (o ricarica la pagina, se `errore.ricaricare`).
function nonArrivato(errore) {
  // Uno script che il browser carica da se' (quello del modulo) torna solo con la pagina.
  daRicaricare ||= errore.ricaricare === true;
  partiMancanti = true;
  caricando = false;
  statoPagina.removeAttribute('aria-busy');
  avanzamento.hidden = false;
  avanzamento.classList.add('fallito');
  avanzamento.setAttribute('aria-valuetext', `${avanzamento.value}%, caricamento non riuscito`);
  scriviStato('Una parte del gioco non è arrivata: controllare la rete, poi «Ricomincia».', errore.message);
  document.body.dataset.stato = 'non arrivato';
  pulsante.hidden = false;
}

// Il lavoratore del servizio non ha potuto conservare il gioco (registra_servizio.js): senza
// rete non si giochera', e la pagina lo dice (se non sta gia' dicendo che manca una parte).
window.addEventListener('senzarete', (evento) => {
  if (partiMancanti) {
    return;
  }
  diStato('Senza rete non si potrà giocare: il browser non ha conservato il gioco. Con la rete si gioca lo stesso.',
    evento.detail);
});
// Per registra_servizio.js: lo script della pagina e' partito.
statoPagina.dataset.pagina = 'partita';

// Scrive `testo` nella riga sotto il terminale (dopo il caricamento, se e' in corso), e
// `piccolo`, se c'e', in piccolo dopo.
function diStato(testo, piccolo = null) {
  dettoUltimo = [testo, piccolo];
  if (!caricando) {
    scriviStato(testo, piccolo);
  }
}

function scriviStato(testo, piccolo = null) {
  statoPagina.textContent = testo;
  if (piccolo !== null) {
    const nota = document.createElement('small');
    nota.textContent = ` (${piccolo})`;
    statoPagina.append(nota);
  }
}

// Le parole per il giocatore alla fine di un programma, secondo il suo stato d'uscita.
const fini = { 0: 'Partita finita.', 130: 'Interrotto.' };

// Un programma parte: lo dice (la prima volta, su uno schermo da toccare, anche come si scrive).
function allAvvio() {
  pulsante.hidden = true;
  partiMancanti = false;
  avanzamento.classList.remove('fallito');
  delete document.body.dataset.stato;
  diStato(diTocco() && !toccoSpiegato ? 'In gioco. Tocca il terminale per scrivere.' : 'In gioco.');
  toccoSpiegato ||= diTocco();
}

// Il programma e' finito con `stato`: lo dice fuori dal terminale e offre un nuovo avvio.
function allaFine(stato) {
  const ancora = versioneNuova ? diVersioneNuova() : diTocco() ? 'Tocca il terminale o «Ricomincia» per giocare ancora.'
    : 'Premi un tasto o «Ricomincia» per giocare ancora.';
  diStato(`${fini[stato] ?? 'Il gioco si è fermato per un errore.'} ${ancora}`, `stato d'uscita ${stato}`);
  document.body.dataset.stato = String(stato);
  pulsante.hidden = false;
}

// Il programma aspetta un tasto qualsiasi: lo dice anche fuori dal terminale, a parole per chi
// tocca lo schermo.
function tastoAtteso() {
  diStato(diTocco() ? 'Tocca il terminale per continuare.' : 'Premi un tasto per continuare.');
}

// I tasti del giocatore, senza i rapporti del terminale, vanno al programma; come un terminale
// vero, prima riportano la vista in fondo, dove il gioco scrive (il dito puo' averla portata
// indietro nello storico). Vale per ogni via: i tasti di xterm.js, quelli recuperati dalle
// tastiere dei telefoni, gli incolla.
function tastiPremuti(dati) {
  dati = tastiDelGiocatore(dati);
  if (dati === '') {
    return;
  }
  terminale.scrollToBottom();
  sveglia();
  tasti(dati);
}

// Un tocco che non scorre: come un tasto, porta la vista in fondo.
function toccato() {
  terminale.scrollToBottom();
  tocco();
}

// Le parole del giocatore valgono dalla prossima estrazione, come un vocab_IT.diz messo al
// posto di quello distribuito: anche per la prossima partita di un programma gia' avviato.
function cambiaParole(nome, parole, detto) {
  paroleScelte = nome;
  nomeParole.textContent = nome === null ? 'Parole: quelle del gioco' : `Parole: "${nome}"`;
  tornaAlleDistribuite.hidden = nome === null;
  dizionario = nome === null ? distribuite : () => Promise.resolve(parole);
  diStato(paroleNuove(parole) ? `${detto} dalla prossima partita.` : `${detto}.`);
}

// Il file scelto dal giocatore: le sue parole, o nessuna se non si legge (vedi scegliParole).
function fileScelto() {
  const scelto = sceltaDizionario.files[0];
  terminale?.focus();
  if (!scelto) {
    return;
  }
  sceltaDizionario.value = '';
  const lette = scelto.arrayBuffer().then((byte) => new Uint8Array(byte), () => ({}));
  scegliParole(lette.then((parole) => {
    paroleDelGiocatore.set(parole, scelto.name);
    return parole;
  }), scelto.name, (parole) => (parole instanceof Uint8Array ? leParoleDi(scelto.name, parole)
    : `Il file "${scelto.name}" non si legge: nessuna parola`));
}

// Le parole estratte da un file del giocatore: al piu' queste (le altre non escono mai).
const paroleMassime = 1048576;

// Dice quante parole ha un file, contate come le conta il gioco: il testo in UTF-8 o in UTF-16
// (con il BOM, o uno zero fra i primi due byte), parole separate da spazi, tabulazioni, a capo,
// ritorni carrello, tabulazioni verticali e salti pagina.
function quanteParole(byte) {
  let testo = byte;
  const utf16 = (byte[0] === 0xff && byte[1] === 0xfe) || (byte[0] === 0xfe && byte[1] === 0xff) ||
    (byte.length >= 2 && (byte[0] === 0) !== (byte[1] === 0));
  if (utf16) {
    const grande = byte[0] === 0xfe || byte[0] === 0;
    testo = new TextEncoder().encode(new TextDecoder(grande ? 'utf-16be' : 'utf-16le').decode(byte));
  }
  let quante = 0;
  let dentro = false;
  for (const b of testo) {
    const bianco = b === 32 || (b >= 9 && b <= 13);
    quante += !bianco && !dentro ? 1 : 0;
    dentro = !bianco;
  }
  return quante;
}

// Quello che la pagina dice delle parole di un file appena scelto: quante sono, e se non ce
// n'e' nessuna o sono piu' di quelle che possono uscire.
function leParoleDi(nome, parole) {
  const quante = quanteParole(parole);
  if (quante === 0) {
    return `Il file "${nome}" non contiene parole: nessuna parola`;
  }
  if (quante > paroleMassime) {
    return `Le parole di "${nome}" (${quante}: ne escono solo le prime ${paroleMassime}) valgono`;
  }
  return `Le parole di "${nome}" (${quante === 1 ? '1 parola' : `${quante} parole`}) valgono`;
}

// Le parole che `arriveranno` valgono da subito per la prossima estrazione, anche prima di
// arrivare (o mentre la pagina si carica: allora dalla prima partita); arrivate, la pagina le
// annuncia con il nome e la frase di `detto(parole)`, se nel frattempo non ne sono state scelte
// altre, che valgono al loro posto.
async function scegliParole(arriveranno, nome, detto) {
  const prima = dizionario;
  const scelta = () => arriveranno;
  dizionario = scelta;
  let parole;
  try {
    parole = await arriveranno;
  } catch {
    // Solo le parole del gioco possono non arrivare (la rete): restano quelle di prima.
    if (dizionario === scelta) {
      dizionario = prima;
      diStato('Le parole del gioco non sono arrivate: restano quelle di prima. Si possono riprovare con la rete.');
    }
    return;
  }
  if (dizionario === scelta) {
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

// Apre il terminale nel riquadro, e tiene la sua misura quando le licenze si aprono.
function apri() {
  const schermo = document.getElementById('schermo');
  apriTerminale(schermo, {
    lettoreDiSchermo: lettore.checked, tastiPremuti, tastoDelTerminale, tocco: toccato, diTocco: diTocco(),
  });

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
pulsante.addEventListener('click', () => {
  terminale?.focus();
  terminale?.scrollToBottom();
  ricomincia();
});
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
accenti.addEventListener('change', () => {
  lettereAccentate(accenti.checked);
  terminale?.focus();
  diStato(accenti.checked ? 'Lettere accentate distinte: e non scopre è né é, dalla prossima parola.'
    : 'Una lettera scopre anche le sue forme accentate, dalla prossima parola.');
});
lettereAccentate(accenti.checked);
lettore.addEventListener('change', () => {
  if (terminale !== null) {
    terminale.options.screenReaderMode = lettore.checked;
    terminale.focus();
  }
});

// I testi delle licenze: nel sito arrivano la prima volta che si aprono (senza rete, dalla
// copia del lavoratore).
const testiLicenze = document.getElementById('testi-licenze');
let licenzeChieste = false;
document.getElementById('licenze').addEventListener('toggle', (evento) => {
  if (!evento.currentTarget.open || licenzeChieste || !testiLicenze.dataset.file) {
    return;
  }
  licenzeChieste = true;
  testiLicenze.textContent = 'Caricamento delle licenze\u2026';
  conUnaRiprova((riprova) => new Response(parteDecompressa('testi-licenze', riprova)).json(), 'le licenze').then((testi) => {
    testiLicenze.replaceChildren(...testi.flatMap(([titolo, testo]) => {
      const h2 = document.createElement('h2');
      h2.textContent = titolo;
      const pre = document.createElement('pre');
      pre.tabIndex = 0;
      pre.textContent = testo;
      return [h2, pre];
    }));
  }, () => {
    licenzeChieste = false;
    testiLicenze.textContent = 'Le licenze non sono arrivate: si possono riaprire quando la rete c\'è.';
  });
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

collegaLaPagina({
  parole: () => dizionario(), allAvvio, allaFine, estratta: () => diStato('In gioco.'), tastoAtteso, ricarica,
  nonArrivato,
});
// Al DOMContentLoaded il primo programma parte con le parole che valgono allora (anche quelle
// scelte durante il caricamento); il terminale si apre quando il programma aspetta per la prima
// volta (o e' finito, o non e' partito), con tutto quello che ha scritto fin li'.
document.addEventListener('DOMContentLoaded', () => {
  seguiLaParteVisibile();
  avviaIlPrimo().finally(() => terminaleArrivato().then(apri, (errore) => {
    // Senza terminale non si gioca: «Ricomincia» ricarica la pagina.
    daRicaricare = true;
    nonArrivato(errore);
  }));
});

// L'ingresso dalle tastiere dei telefoni. Chrome su Android manda un tasto come keydown con
// keyCode 229 ("Unidentified") e il testo arriva dopo, nel campo nascosto di xterm.js, con
// gli eventi beforeinput e input (insertText, insertLineBreak, deleteContentBackward) o con
// una composizione (Gboard). xterm.js 6.0.0 ricava quel testo confrontando il campo prima e dopo, in ritardo:
// un Invio che arriva prima svuota il campo, e la lettera si perde o finisce nella riga dopo.
// Qui quei tasti li legge la pagina, dagli eventi stessi, prima che xterm.js li veda; i tasti
// che xterm.js capisce da solo (quelli di una tastiera vera) restano suoi, e un tasto che il
// browser riporta in tutti e due i modi vale una volta sola.

// Due eventi a meno di tanti millisecondi l'uno dall'altro sono lo stesso momento: nessuno
// tocca due volte lo stesso tasto cosi' in fretta.
const stessoMomento = 30;

// Restituisce il recupero dei tasti, che manda il testo ricavato a `emetti(dati)` come se
// venisse da xterm.js. Ogni metodo riceve un evento prima di xterm.js e restituisce vero se
// xterm.js non deve vederlo; `datiDiXterm(evento, dati)` va chiamato quando xterm.js manda dati,
// con l'evento che il browser sta servendo in quel momento (window.event).
export function creaRecupero(emettiAlGioco) {
  // L'ultimo keydown non ancora rilasciato, se xterm.js ne ha gia' mandato il testo e quale.
  let tasto = null;
  // La composizione in corso (null se non c'e'): il testo gia' mandato, e se un tasto vero
  // l'ha chiusa prima della sua fine.
  let composizione = null;
  // L'ultima composizione finita (il testo e quando), che qualche browser riporta subito dopo
  // anche come insertText.
  let appenaComposto = null;
  // L'ultima parola mandata (dall'ultimo spazio o a capo), che una correzione della tastiera
  // (insertReplacementText) sostituisce quando non dice altro.
  let parola = '';

  // Tiene il conto dell'ultima parola per `dati`, mandati al gioco da qui o da xterm.js.
  function segui(dati) {
    for (const c of dati) {
      if (c === '\x7f') {
        parola = [...parola].slice(0, -1).join('');
      } else if (c <= ' ') {
        parola = '';
      } else {
        parola += c;
      }
    }
  }

  function emetti(dati) {
    segui(dati);
    emettiAlGioco(dati);
  }

  // Manda quello che serve perche' `prima`, gia' mandato, diventi `dopo`: Backspace per i
  // caratteri che cambiano, poi quelli nuovi.
  function correggi(prima, dopo) {
    const vecchi = [...prima];
    const nuovi = [...dopo];
    let comuni = 0;
    while (comuni < vecchi.length && comuni < nuovi.length && vecchi[comuni] === nuovi[comuni]) {
      comuni++;
    }
    const dati = '\x7f'.repeat(vecchi.length - comuni) + nuovi.slice(comuni).join('');
    if (dati !== '') {
      emetti(dati);
    }
  }

  // Una correzione della tastiera (insertReplacementText) con il testo `nuovo`: sostituisce
  // quello selezionato nel campo, se c'e' (la riga si puo' correggere solo dalla fine: si
  // cancella fino alla fine del campo e si riscrive il resto), altrimenti l'ultima parola.
  function sostituisci(evento, nuovo) {
    const campo = evento.target;
    if (campo && typeof campo.value === 'string' && campo.selectionEnd > campo.selectionStart) {
      correggi(campo.value.slice(campo.selectionStart), nuovo + campo.value.slice(campo.selectionEnd));
    } else {
      correggi(parola, nuovo);
    }
  }

  return {
    keydown(evento) {
      appenaComposto = null;
      // Backspace dentro una composizione la corregge: lo dice la composizione stessa, con il
      // suo aggiornamento, e xterm.js non deve cancellare un'altra volta.
      const indietro = evento.keyCode === 8 || evento.key === 'Backspace';
      if (composizione !== null && indietro) {
        return true;
      }
      if (composizione !== null && evento.keyCode !== 229 && !['Shift', 'Control', 'Alt', 'Meta']
        .includes(evento.key)) {
        composizione.chiusa = true;  // per esempio Invio: il testo composto e' gia' mandato
      }
      tasto = { evento, gestito: false, dati: '' };
      return evento.keyCode === 229;
    },
    keyup() {
      tasto = null;
      return false;
    },
    // xterm.js manda `dati`: il testo di un tasto dal suo keydown o dal keypress che lo segue (lo
    // spazio, le maiuscole), tutti e due quel tasto; o un incolla, che chiude la composizione in
    // corso senza il suo testo a meta'.
    datiDiXterm(evento, dati = '') {
      if (tasto !== null && (evento === tasto.evento || evento?.type === 'keypress')) {
        tasto.gestito = true;
        tasto.dati += dati;
      }
      if (evento?.type === 'paste' && composizione !== null && !composizione.chiusa) {
        correggi(composizione.mandato, '');
        composizione.chiusa = true;
      }
      segui(dati);
    },
    // Una composizione che comincia mentre il tasto che l'ha aperta e' ancora giu', e xterm.js
    // ne ha gia' mandato il testo, parte da quel testo: non lo manda una seconda volta.
    compositionstart() {
      composizione = { mandato: tasto?.gestito ? tasto.dati : '', chiusa: false };
      return true;
    },
    compositionupdate(evento) {
      if (composizione !== null && !composizione.chiusa) {
        correggi(composizione.mandato, evento.data ?? '');
        composizione.mandato = evento.data ?? '';
      }
      return true;
    },
    compositionend(evento) {
      if (composizione !== null && !composizione.chiusa) {
        correggi(composizione.mandato, evento.data ?? '');
        appenaComposto = { testo: evento.data ?? '', quando: evento.timeStamp };
      }
      composizione = null;
      return true;
    },
    // Il testo si prende da beforeinput: arriva anche quando il campo e' vuoto e non c'e'
    // niente da cancellare, e allora input non arriva (Backspace).
    beforeinput(evento) {
      const tipo = evento.inputType;
      if (composizione !== null || tipo === 'insertCompositionText' || tipo === 'insertFromComposition') {
        return true;  // il testo di una composizione si manda con i suoi eventi
      }
      if (tasto !== null && tasto.gestito) {
        return true;  // xterm.js ha gia' mandato questo tasto
      }
      if (tipo === 'insertText' && evento.data) {
        // La stessa composizione riportata una seconda volta arriva con lei, nello stesso
        // momento; lo stesso testo scritto di nuovo, anche senza keydown, e' un'altra lettera.
        const ripetuta = appenaComposto !== null && evento.data === appenaComposto.testo &&
          Math.abs(evento.timeStamp - appenaComposto.quando) < stessoMomento;
        appenaComposto = null;
        if (!ripetuta) {
          emetti(evento.data);
        }
      } else if (tipo === 'insertReplacementText') {
        sostituisci(evento, evento.data ?? evento.dataTransfer?.getData('text/plain') ?? '');
      } else if (tipo === 'insertLineBreak' || tipo === 'insertParagraph') {
        emetti('\r');
      } else if (tipo === 'deleteContentBackward') {
        emetti('\x7f');
      }
      return true;
    },
    // Il campo e' gia' cambiato: xterm.js non deve ricavarne niente.
    input() {
      return true;
    },
    // Vero se una composizione e' in corso: il campo nascosto non si tocca.
    componendo() {
      return composizione !== null;
    },
  };
}

// Collega il recupero al terminale aperto: gli eventi del campo nascosto passano prima da qui
// (in cattura, sull'elemento del terminale), e il testo recuperato va a `tastiPremuti` come
// quello di xterm.js. Restituisce la funzione da chiamare a ogni onData di xterm.js.
export function collegaTastiere(terminale, tastiPremuti) {
  const recupero = creaRecupero(tastiPremuti);
  const campo = terminale.textarea;
  for (const tipo of ['keydown', 'keyup', 'compositionstart', 'compositionupdate', 'compositionend', 'beforeinput',
    'input']) {
    terminale.element.addEventListener(tipo, (evento) => {
      if (evento.target !== campo || !recupero[tipo](evento)) {
        return;
      }
      evento.stopPropagation();
      // Il campo resta vuoto fra un tasto e l'altro: la tastiera non ricompone le lettere di
      // prima, e xterm.js non ha niente da confrontare.
      if (tipo === 'input' && !recupero.componendo()) {
        campo.value = '';
      } else if (tipo === 'compositionend') {
        setTimeout(() => {
          if (!recupero.componendo()) {
            campo.value = '';
          }
        }, 0);
      }
    }, true);
  }
  return (dati) => {
    recupero.datiDiXterm(window.event, dati);
    tastiPremuti(dati);
  };
}

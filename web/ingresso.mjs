// L'ingresso dalle tastiere dei telefoni. Chrome su Android manda un tasto come keydown con
// keyCode 229 ("Unidentified") e il testo arriva dopo, nel campo nascosto di xterm.js, con
// gli eventi beforeinput e input (insertText, insertLineBreak, deleteContentBackward) o con
// una composizione (Gboard). xterm.js 6.0.0 ricava quel testo confrontando il campo prima e dopo, in ritardo:
// un Invio che arriva prima svuota il campo, e la lettera si perde o finisce nella riga dopo.
// Qui quei tasti li legge la pagina, dagli eventi stessi, prima che xterm.js li veda; i tasti
// che xterm.js capisce da solo (quelli di una tastiera vera) restano suoi, e un tasto che il
// browser riporta in tutti e due i modi vale una volta sola.

// Restituisce il recupero dei tasti, che manda il testo ricavato a `emetti(dati)` come se
// venisse da xterm.js. Ogni metodo riceve un evento prima di xterm.js e restituisce vero se
// xterm.js non deve vederlo; `datiDiXterm(evento)` va chiamato quando xterm.js manda dati,
// con l'evento che il browser sta servendo in quel momento (window.event).
export function creaRecupero(emetti) {
  // L'ultimo keydown non ancora rilasciato, e se xterm.js ne ha gia' mandato il testo.
  let tasto = null;
  // La composizione in corso (null se non c'e'): il testo gia' mandato, e se un tasto vero
  // l'ha chiusa prima della sua fine.
  let composizione = null;
  // Il testo dell'ultima composizione finita, che qualche browser riporta anche come input.
  let appenaComposto = null;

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

  return {
    keydown(evento) {
      appenaComposto = null;
      if (composizione !== null && evento.keyCode !== 229 && !['Shift', 'Control', 'Alt', 'Meta']
        .includes(evento.key)) {
        composizione.chiusa = true;  // per esempio Invio: il testo composto e' gia' mandato
      }
      tasto = { evento, gestito: false };
      return evento.keyCode === 229;
    },
    keyup() {
      tasto = null;
      return false;
    },
    // xterm.js manda il testo di un tasto dal suo keydown o dal keypress che lo segue (lo
    // spazio, le maiuscole): tutti e due sono quel tasto.
    datiDiXterm(evento) {
      if (tasto !== null && (evento === tasto.evento || evento?.type === 'keypress')) {
        tasto.gestito = true;
      }
    },
    compositionstart() {
      composizione = { mandato: '', chiusa: false };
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
        appenaComposto = evento.data ?? '';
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
        if (evento.data === appenaComposto) {
          appenaComposto = null;  // la stessa composizione, riportata una seconda volta
        } else {
          emetti(evento.data);
        }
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
    recupero.datiDiXterm(window.event);
    tastiPremuti(dati);
  };
}

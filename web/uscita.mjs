// La coda dell'uscita: tutto quello che va al terminale (l'eco e l'uscita del gioco) passa da
// qui, in ordine, con meno di tre blocchi alla volta nelle mani di xterm.js (il controllo di
// flusso della guida di xterm.js). Ctrl-C butta quello che aspetta ancora, come un terminale
// vero, e si vede subito anche dopo un incolla enorme.

// Un blocco: il gioco aspetta il terminale quando ha scritto piu' di tanto.
export const blocco = 64 * 1024;

// Restituisce la coda che scrive con `scrivi(dati, fatto)` (terminal.write di xterm.js):
// mostra(dati, fatto) mette in coda testo o byte, e chiama `fatto`, se c'e', quando il
// terminale li ha mostrati; butta() toglie quello che non gli e' ancora arrivato.
export function creaCoda(scrivi) {
  const coda = [];
  let inVolo = 0;

  function spingi() {
    while (inVolo < blocco && coda.length > 0) {
      const pezzo = coda[0];
      let dati = pezzo.dati;
      let fatto = pezzo.fatto;
      // Un pezzo di poco piu' lungo di un blocco va tutto insieme: un resto di pochi byte
      // costerebbe al terminale un giro intero.
      if (dati.length > 2 * blocco) {
        pezzo.dati = dati.slice(blocco);
        dati = dati.slice(0, blocco);
        fatto = null;
      } else {
        coda.shift();
      }
      inVolo += dati.length;
      scrivi(dati, () => {
        inVolo -= dati.length;
        fatto?.();
        spingi();
      });
    }
  }

  return {
    mostra(dati, fatto = null) {
      coda.push({ dati, fatto });
      spingi();
    },
    butta() {
      coda.length = 0;
    },
  };
}

// Solo nel sito, dopo lo script della pagina. Se quello non e' partito (non arrivato, guasto)
// lo dice, invece di lasciare "Caricamento..." per sempre. Poi registra il lavoratore del
// servizio, che conserva il sito per giocare senza rete; se il browser non puo' (niente
// lavoratori, un lavoratore rifiutato o che non riesce a conservare tutto) la pagina lo dice
// (l'evento "senzarete"). Aperta dal disco la pagina non ne ha bisogno.
'use strict';
{
  const stato = document.getElementById('stato');
  if (stato.dataset.pagina !== 'partita') {
    stato.textContent = 'La pagina non è arrivata intera: ricaricarla quando la rete c\'è.';
  }
  const senzaRete = (perche) => window.dispatchEvent(new CustomEvent('senzarete', { detail: perche }));
  if (location.protocol === 'file:') {
    // niente da conservare
  } else if (!('serviceWorker' in navigator)) {
    window.addEventListener('load', () => senzaRete(window.isSecureContext ? 'niente lavoratori del servizio'
      : 'il sito non e\' in https'));
  } else {
    window.addEventListener('load', () => navigator.serviceWorker.register('servizio.js').then((registrazione) => {
      const segui = (lavoratore) => lavoratore?.addEventListener('statechange', () => {
        if (lavoratore.state === 'redundant' && !registrazione.active) {
          senzaRete('non ha conservato tutti i file');
        }
      });
      segui(registrazione.installing);
      registrazione.addEventListener('updatefound', () => segui(registrazione.installing));
    }, (errore) => senzaRete(errore.message)));
  }
}

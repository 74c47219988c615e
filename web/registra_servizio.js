// Solo nel sito: registra il lavoratore del servizio, che conserva il sito per giocare senza
// rete. Aperta dal disco la pagina non ne ha bisogno (e il browser non lo permetterebbe).
'use strict';
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  window.addEventListener('load', () => navigator.serviceWorker.register('servizio.js'));
}

// Il processore usato da una pagina in Chromium, letto da /proc: solo il renderer della pagina,
// non quelli che il browser tiene aperti per conto suo.
import { readFileSync, readdirSync } from 'node:fs';

// I campi di /proc/PID/stat dopo il nome del processo.
const campi = (pid) => readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');

// Restituisce i secondi di processore (utente e sistema) del processo `pid`.
export function secondiDi(pid) {
  const c = campi(pid);
  return (Number(c[11]) + Number(c[12])) / 100;  // USER_HZ
}

// Restituisce, per ogni renderer discendente di `browser`, i suoi secondi di processore.
function renderer(browser) {
  const radice = browser.process().pid;
  const discende = (pid) => {
    for (let p = Number(pid); p > 1; p = Number(campi(p)[1])) {
      if (p === radice) {
        return true;
      }
    }
    return false;
  };
  const secondi = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer') && discende(pid)) {
        secondi.set(pid, secondiDi(pid));
      }
    } catch {
      // un processo finito nel frattempo
    }
  }
  return secondi;
}

// Restituisce il pid del renderer della pagina `p`: fra i renderer del browser lanciato dalla
// prova (i suoi discendenti: mai quelli di un altro browser sulla stessa macchina), quello che
// lavora di gran lunga piu' degli altri mentre la pagina tiene occupato il suo processore per
// un secondo e mezzo (il browser non lo dice alla pagina). Su una macchina carica il renderer
// ha meno di un secondo e mezzo di processore: conta che ne abbia almeno tre volte piu' degli
// altri. Se non si distingue, si riprova.
export async function rendererDellaPagina(browser, p) {
  for (let volta = 0; volta < 5; volta++) {
    const prima = renderer(browser);
    await p.evaluate(() => {
      const inizio = performance.now();
      while (performance.now() - inizio < 1500) {
        // occupato
      }
    });
    const lavoro = [...renderer(browser)].map(([pid, s]) => [pid, s - (prima.get(pid) ?? 0)])
      .sort((x, y) => y[1] - x[1]);
    if (lavoro.length > 0 && lavoro[0][1] >= 0.2 && (lavoro.length === 1 || lavoro[1][1] * 3 < lavoro[0][1])) {
      return lavoro[0][0];
    }
  }
  throw new Error('il renderer della pagina non si riconosce: nessuno o piu\' di uno lavora con lei');
}

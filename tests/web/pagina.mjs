// La pagina impiccato.html in Chromium senza finestra, guidata con tasti veri, aperta dal disco
// come con un doppio clic. Ogni prova controlla anche che la pagina non abbia chiesto niente
// alla rete, non abbia scritto errori nella console e non abbia violato la sua CSP.
// Con --sito le stesse prove valgono per la pagina del sito (sito/index.html), servita da un
// sito statico di prova: allora la pagina puo' chiedere solo i file del sito. Con --firefox
// le prove girano in Firefox ESR (guidato con WebDriver BiDi), tranne quelle che leggono i
// processi di Chromium; con --webkit in WebKitGTK (webkit.mjs), quelle che WebDriver classico
// sa guidare.
//
// Uso: node pagina.mjs CARTELLA_WEB CARTELLA_NATIVA [--sito] [--firefox|--webkit] [PROVA...]
// CARTELLA_WEB ha impiccato.html; CARTELLA_NATIVA il programma nativo impiccato e
// liborologio_fermo.so, per giocare le stesse partite in un terminale vero.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { rendererDellaPagina, secondiDi } from './processore.mjs';
import { servi, sottocartella } from './servitore.mjs';
import { lanciaWebKit } from './webkit.mjs';

const qui = dirname(fileURLToPath(import.meta.url));
const distribuito = readFileSync(join(qui, '..', '..', 'data', 'vocab_IT.diz'));
const [cartellaWeb, cartellaNativa, ...scelte] = process.argv.slice(2).map((a, i) => (i < 2 ? resolve(a) : a));
const suSito = scelte[0] === '--sito' && scelte.shift() !== undefined;
const inFirefox = scelte[0] === '--firefox' && scelte.shift() !== undefined;
const inWebKit = scelte[0] === '--webkit' && scelte.shift() !== undefined;
const servitore = suSito ? await servi(join(cartellaWeb, 'sito')) : null;
const pagina = join(cartellaWeb, suSito ? join('sito', 'index.html') : 'impiccato.html');
const indirizzo = servitore?.indirizzo ?? pathToFileURL(pagina).href;
// Un indirizzo data: non e' una richiesta di rete (l'icona dentro la pagina).
const permessa = (url) => url.startsWith('data:') || (servitore ? url.startsWith(indirizzo) : url === indirizzo);
// Il file unico porta tutto dentro di se'; la pagina del sito e' piccola, le sue parti stanno
// in file a se'.
const dimensioneMassima = suSito ? 100 * 1000 : 1200 * 1000;
// Un secondo qualsiasi, uguale per il gioco nativo e per la pagina.
const secondo = 1765800000;
const tastiera = { width: 1000, height: 760 };

const browser = inWebKit ? await lanciaWebKit() : await puppeteer.launch(inFirefox ? {
  browser: 'firefox',
  protocol: 'webDriverBiDi',
  executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
  headless: true,
  extraPrefsFirefox: { 'intl.locale.requested': 'it-IT' },
} : {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--lang=it-IT'],
});

// Apre la pagina dal disco e ne raccoglie i problemi: richieste oltre al file stesso, messaggi
// d'errore o d'avviso nella console, eccezioni, violazioni della CSP.
// `allInizio`, se c'e', gira in ogni documento prima degli script della pagina.
async function apri({ viewport = tastiera, orologio = null, allInizio = null } = {}) {
  const p = await browser.newPage();
  const problemi = [];
  if (!inWebKit) {
    p.on('request', (r) => {
      if (!permessa(r.url())) {
        problemi.push(`richiesta: ${r.url().slice(0, 100)}`);
      }
    });
    p.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') {
        problemi.push(`console ${m.type()}: ${m.text()}`);
      }
    });
    p.on('pageerror', (e) => problemi.push(`eccezione: ${e.message}`));
  }
  await p.evaluateOnNewDocument((s) => {
    window.violazioniCsp = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.violazioniCsp.push(`${e.violatedDirective} ${e.blockedURI}`);
    });
    if (s !== null) {
      Date.now = () => s * 1000;
    }
  }, orologio);
  if (allInizio !== null) {
    await p.evaluateOnNewDocument(allInizio);
  }
  await p.setViewport(viewport);
  await p.goto(indirizzo, { waitUntil: 'load' });
  if (inWebKit && orologio !== null) {
    await daCapoConLOrologioFermo(p);
  }
  p.problemi = async () => problemi.concat(
    (await p.evaluate(() => window.violazioniCsp)).map((v) => `violazione CSP: ${v}`),
    (await p.evaluate(() => window.erroriDellaPagina ?? [])),
    (servitore?.richieste() ?? []).filter((r) => !r.split(' ')[1].startsWith(`/${sottocartella}/`))
      .map((r) => `richiesta al servitore fuori dal sito: ${r}`));
  return p;
}

// In WebKit l'orologio si ferma solo a pagina caricata, quando il primo programma ha gia'
// estratto la sua parola: quel programma si interrompe, il terminale si azzera e il programma
// ricomincia da capo, con l'orologio fermo.
async function daCapoConLOrologioFermo(p) {
  await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
  await premi(p, '\x03');
  await aspettaFine(p);
  await p.evaluate(() => window.terminale.reset());
  await p.click('#ricomincia');
  await p.waitForFunction(() => document.body.dataset.stato === undefined);
}

// Le righe del terminale della pagina, dall'inizio dello storico; le righe spezzate dal
// margine destro si riuniscono, gli spazi in fondo e le righe vuote finali si tolgono. Nessuna
// riga finche' il terminale non c'e' (si apre quando il primo programma ha scritto).
function righeDi(p, nome = 'terminale') {
  return p.evaluate((nome) => new Promise((fatto) => {
    const t = nome === 'terminale' ? window.terminale : window[nome];
    if (!t) {
      fatto([]);
      return;
    }
    t.write('', () => {
      const b = t.buffer.active;
      const righe = [];
      for (let i = 0; i < b.length; i++) {
        const riga = b.getLine(i);
        const testo = riga.translateToString(true);
        if (riga.isWrapped && righe.length > 0) {
          righe[righe.length - 1] += testo;
        } else {
          righe.push(testo);
        }
      }
      while (righe.length > 0 && righe[righe.length - 1].trim() === '') {
        righe.pop();
      }
      fatto(righe.map((r) => r.trimEnd()));
    });
  }), nome);
}

// Le stesse righe per i byte mostrati da un terminale vero, passati per un terminale xterm.js
// della stessa larghezza: lo stesso modo di disegnare per tutti e due.
async function righeDelTerminale(p, byte) {
  await p.evaluate((dati, colonne) => new Promise((fatto) => {
    window.nativo = new Terminal({ cols: colonne, rows: 50, scrollback: 50000 });
    window.nativo.write(Uint8Array.from(dati), fatto);
  }), [...byte], await p.evaluate(() => window.terminale.cols));
  return righeDi(p, 'nativo');
}

// Le richieste del gioco sullo schermo (le righe hanno perso gli spazi in fondo; l'elenco
// "Lettere gia' inserite:" non e' una richiesta).
const richiesteIn = (righe) => righe.join('\n')
  .split(/per vedere le lettere gia' inserite:|Ancora\?|continuare \. \. \./).length - 1;

// Aspetta che `condizione(righe)` valga; altrimenti fallisce dicendo che cosa c'era.
async function aspetta(p, condizione, cosa, secondi = 15) {
  const fine = Date.now() + secondi * 1000;
  let righe = [];
  while (Date.now() < fine) {
    righe = await righeDi(p);
    if (condizione(righe)) {
      return righe;
    }
    await new Promise((r) => setTimeout(r, 30));
  }
  throw new Error(`non e' arrivato ${cosa}; lo schermo:\n${righe.join('\n')}`);
}

const statoDellaPagina = (p) => p.evaluate(() => document.body.dataset.stato ?? null);

// La riga sotto il terminale alla fine di un programma con `stato`: una frase per il giocatore,
// lo stato d'uscita solo in piccolo.
async function controllaLaFine(p, stato) {
  const frase = { 0: 'Partita finita.', 1: 'Il gioco si è fermato per un errore.', 130: 'Interrotto.' }[stato];
  const [testo, piccolo] = await p.$eval('#stato', (e) => [e.textContent, e.querySelector('small')?.textContent ?? '']);
  if (!testo.startsWith(frase) || !/per giocare ancora/.test(testo) || piccolo.trim() !== `(stato d'uscita ${stato})`) {
    throw new Error(`alla fine con stato ${stato} la riga dice "${testo}"`);
  }
}

async function aspettaFine(p) {
  const fine = Date.now() + 15000;
  while (Date.now() < fine) {
    const stato = await statoDellaPagina(p);
    if (stato !== null) {
      return Number(stato);
    }
    await new Promise((r) => setTimeout(r, 30));
  }
  throw new Error('il programma non e\' finito');
}

// Preme i tasti di una stringa come un giocatore: \r Invio, \x7f Backspace, \x03 e \x04
// Ctrl-C e Ctrl-D, il resto come caratteri.
async function premi(p, tasti) {
  for (const c of tasti) {
    if (c === '\r') {
      await p.keyboard.press('Enter');
    } else if (c === '\x7f') {
      await p.keyboard.press('Backspace');
    } else if (c === '\x03' || c === '\x04') {
      await p.keyboard.down('Control');
      await p.keyboard.press(c === '\x03' ? 'c' : 'd');
      await p.keyboard.up('Control');
    } else {
      await p.keyboard.type(c);
    }
  }
}

// I turni che una riga di tasti gioca: i suoi caratteri, senza gli spazi, i tasti di controllo
// e quelli cancellati da Backspace; almeno uno (la richiesta dopo la riga). Come in
// nel_terminale.py.
function turniDi(tasti) {
  const rimasti = [];
  for (const c of tasti) {
    if (c === '\x7f') {
      rimasti.pop();
    } else if (c > ' ') {
      rimasti.push(c);
    }
  }
  return Math.max(1, rimasti.length);
}

// Gioca i `tasti` nella pagina, ognuno quando il gioco ha scritto tutte le richieste dei tasti
// di prima (una riga con piu' lettere ne fa una per lettera), come nel_terminale.py per il gioco
// nativo; le richieste si contano dalla riga `dalla`. `prima[i]`, se c'e', si fa quando e'
// arrivata la richiesta del tasto i.
async function giocaNellaPagina(p, tasti, dalla = 0, prima = {}) {
  let attese = 1;
  for (const [i, t] of tasti.entries()) {
    await aspetta(p, (r) => richiesteIn(r.slice(dalla)) >= attese, `la richiesta n. ${attese}`);
    attese += turniDi(t);
    await prima[i]?.();
    await premi(p, t);
  }
}

// Gioca i `tasti` con il programma nativo in un terminale vero, con il dizionario dato e
// l'orologio fermo; restituisce i byte mostrati e lo stato d'uscita.
function giocaNelTerminale(tasti, colonne, dizionario = distribuito) {
  const cartella = mkdtempSync(join(tmpdir(), 'impiccato-'));
  try {
    if (dizionario !== null) {
      writeFileSync(join(cartella, 'vocab_IT.diz'), dizionario);
    }
    const esito = spawnSync('python3', [join(qui, 'nel_terminale.py'), cartella, String(colonne),
      join(cartellaNativa, 'impiccato')], {
      input: tasti.map((t) => JSON.stringify(t)).join('\n'),
      env: { ...process.env, IMPICCATO_SECONDO: String(secondo),
        LD_PRELOAD: join(cartellaNativa, 'liborologio_fermo.so') },
      maxBuffer: 1 << 26,
    });
    const uscita = esito.stdout;
    const fine = uscita.lastIndexOf('\nstato ');
    if (esito.status !== 0 || fine < 0) {
      throw new Error(`nel_terminale.py: ${esito.stderr}`);
    }
    return { byte: uscita.subarray(0, fine), stato: Number(uscita.subarray(fine + 7).toString()) };
  } finally {
    rmSync(cartella, { recursive: true, force: true });
  }
}

function confronta(nella, nel, cosa) {
  const n = Math.max(nella.length, nel.length);
  for (let i = 0; i < n; i++) {
    if (nella[i] !== nel[i]) {
      const intorno = (righe) => righe.slice(Math.max(0, i - 6), i + 3).join('\n');
      throw new Error(`${cosa}: la riga ${i + 1} e' diversa\n pagina:    ${JSON.stringify(nella[i])}\n ` +
        `terminale: ${JSON.stringify(nel[i])}\n--- la pagina:\n${intorno(nella)}\n--- il terminale:\n${intorno(nel)}`);
    }
  }
}

// La parola che il gioco nativo estrae nel secondo fermo con il dizionario distribuito.
function parolaDelSecondo() {
  const { byte } = giocaNelTerminale(['1\r', '2\r', '3\r', '4\r', '5\r', '6\r', '7\r', '8\r', '\x04'], 100);
  const parola = byte.toString('latin1').match(/La parola era: (\S+)/);
  if (!parola) {
    throw new Error(`il gioco nativo non ha svelato la parola:\n${byte}`);
  }
  return parola[1];
}

// Sceglie il file `percorso` con il pulsante delle parole e aspetta che la pagina lo dica.
async function scegliParole(p, percorso) {
  await scegliIlFile(p, percorso);
  const nome = percorso.split('/').pop();
  await p.waitForFunction((n) => document.getElementById('stato').textContent.includes(`"${n}"`), {}, nome);
}

// Sceglie il file `percorso` con il pulsante delle parole; in WebKit, dove WebDriver non apre il
// selettore del sistema, lo mette direttamente nel campo del file.
async function scegliIlFile(p, percorso) {
  if (inWebKit) {
    await p.scegliFile('#dizionario', percorso);
  } else {
    const [scelta] = await Promise.all([p.waitForFileChooser(), p.click('#scegli')]);
    await scelta.accept([percorso]);
  }
}

// Sceglie le parole `percorso`, interrompe il programma con Ctrl-C e lo fa ricominciare: la
// sua prima estrazione e' da quelle parole.
async function ricominciaConLeParole(p, percorso) {
  await scegliParole(p, percorso);
  await premi(p, '\x03');
  await aspettaFine(p);
  await p.click('#ricomincia');
}

// Un file di parole in una cartella temporanea; `butta()` la toglie.
function fileDiParole(nome, contenuto) {
  const cartella = mkdtempSync(join(tmpdir(), 'impiccato-parole-'));
  writeFileSync(join(cartella, nome), contenuto);
  return { percorso: join(cartella, nome), butta: () => rmSync(cartella, { recursive: true, force: true }) };
}

// La posizione del cursore del terminale sullo schermo, in pixel, e il riquadro del piede.
const cursoreEPiede = (p) => p.evaluate(() => new Promise((fatto) => window.terminale.write('', () => {
  const t = window.terminale;
  const schermo = document.querySelector('.xterm-screen').getBoundingClientRect();
  const riquadro = document.getElementById('schermo').getBoundingClientRect();
  const alta = schermo.height / t.rows;
  const riga = t.buffer.active.baseY + t.buffer.active.cursorY - t.buffer.active.viewportY;
  fatto({ fondo: schermo.top + (riga + 1) * alta, piede: document.querySelector('footer').getBoundingClientRect().top,
    riquadro: riquadro.bottom });
})));

// La disciplina di linea: tasti in un pezzo solo (come li manda xterm.js), poi quello che si
// vede e lo stato del programma.
const casiDellaDisciplina = [
  // Ctrl-J manda la riga come Invio: il turno si gioca.
  { nome: 'ctrl_j', tasti: ['e\n'], richieste: 2, ultima: /inserite:$/ },
  // Backspace su una riga vuota non mangia la richiesta.
  { nome: 'backspace_a_vuoto', tasti: ['\x7f\x7f\x7f'], richieste: 1, ultima: /per vedere le lettere gia' inserite:$/ },
  // Ctrl-U cancella la riga sullo schermo e nella riga; la lettera dopo e' quella giocata.
  { nome: 'ctrl_u', tasti: ['xyz\x15', 'e\r'], richieste: 2, ultima: /inserite:$/, giocata: 'e' },
  // Una lettera e Ctrl-D: la riga parte senza Invio, e il gioco va avanti.
  { nome: 'lettera_e_ctrl_d', tasti: ['e\x04'], richieste: 2, ultima: /inserite:$/, giocata: 'e' },
  // "b", Ctrl-C e "xyz" in un pezzo solo: l'ultimo testo e' "b^C", il programma e' interrotto.
  { nome: 'b_ctrl_c_xyz', tasti: ['b\x03xyz'], richieste: 1, ultima: /inserite: b\^C$/, stato: '130' },
  // Una tabulazione incollata e Backspace: il cursore torna dove era, come in un terminale.
  { nome: 'tabulazione_e_backspace', tasti: ['\t', '\x7f'], richieste: 1, stessaColonna: true },
  // L'incolla delimitato (se una parola lo accende): i delimitatori non sono testo.
  { nome: 'incolla_delimitato', tasti: ['\x1b[200~e\r\x1b[201~'], richieste: 2, ultima: /inserite:$/, giocata: 'e' },
  // Un incolla che comincia con una sequenza di escape tiene il suo testo.
  { nome: 'incolla_che_comincia_con_esc', tasti: ['\x1b[Ae\r'], richieste: 2, ultima: /inserite:$/, giocata: 'e' },
  // I rapporti del fuoco e del mouse nel mezzo di una riga non sono testo.
  { nome: 'rapporti_nella_riga', tasti: ['\x1b[O\x1b[<0;3;4Me\x1b[<0;3;4m\x1b[I\r'], richieste: 2, ultima: /inserite:$/,
    giocata: 'e' },
];

const prove = {
  // Una sconfitta con l'elenco e un rifiuto, la rivincita vinta con una correzione e un altro
  // elenco, poi "n": lo stesso schermo del gioco nativo in un terminale, riga per riga.
  async partiteComeNelTerminale() {
    const parola = parolaDelSecondo();
    const lettere = [...new Set(parola)];
    // La vittoria con le lettere a due a due su una riga, separate da spazi (come scrive chi
    // gioca), e una con gli spazi anche intorno.
    const aDueADue = [];
    for (let i = 1; i < lettere.length; i += 2) {
      aDueADue.push(`${lettere.slice(i, i + 2).join(' ')}\r`);
    }
    aDueADue[aDueADue.length - 1] = ` ${aDueADue[aDueADue.length - 1].slice(0, -1)} \r`;
    const tasti = ['|\r', '1\r', '1\r', ...'2345678'.split('').map((c) => `${c}\r`), 's\r',
      `9\x7f${lettere[0]}\r`, '|\r', ...aDueADue, 'n\r'];
    const p = await apri({ orologio: secondo });
    // La fotografia per il README: la forca intera, prima della rivincita.
    const fotografia = () => (inWebKit ? null : p.screenshot({ path: join(cartellaWeb, 'schermata.png') }));
    await giocaNellaPagina(p, tasti, 0, { [tasti.indexOf('s\r')]: fotografia });
    const stato = await aspettaFine(p);
    const nella = await righeDi(p);
    const nativo = giocaNelTerminale(tasti, await p.evaluate(() => window.terminale.cols));
    confronta(nella, await righeDelTerminale(p, nativo.byte), 'sconfitta, rivincita, vittoria');
    if (stato !== 0 || nativo.stato !== 0) {
      throw new Error(`stato ${stato} nella pagina, ${nativo.stato} nel terminale: atteso 0`);
    }
    for (const atteso of ['|Hai perso!!!|', '|Hai vinto!!!|', 'Lettera gia inserita', 'Lettere gia\' inserite:',
      `Lettere gia' inserite: ${lettere[0]}`]) {
      if (!nella.includes(atteso)) {
        throw new Error(`manca "${atteso}"`);
      }
    }
    return p;
  },

  // Ctrl-D su una riga vuota e' la fine dell'ingresso: il gioco chiude con stato 0, come nel
  // terminale; poi un tasto lo riavvia dalla riga dei numeri.
  async fineIngressoERiavvio() {
    const tasti = ['a\r', '\x04'];
    const p = await apri({ orologio: secondo });
    await giocaNellaPagina(p, tasti);
    const stato = await aspettaFine(p);
    const nativo = giocaNelTerminale(tasti, await p.evaluate(() => window.terminale.cols));
    confronta(await righeDi(p), await righeDelTerminale(p, nativo.byte), 'fine dell\'ingresso');
    if (stato !== 0 || nativo.stato !== 0) {
      throw new Error(`stato ${stato} nella pagina, ${nativo.stato} nel terminale: atteso 0`);
    }
    await controllaLaFine(p, 0);
    const prima = (await righeDi(p)).length;
    await premi(p, 'x');
    const righe = await aspetta(p, (r) => r.length > prima + 2 && /^(\d+ {2}){20}La parola/.test(r[prima]),
      'il nuovo avvio');
    if (righe.slice(prima).some((r) => r.includes('x'))) {
      throw new Error('il tasto del nuovo avvio e\' arrivato al gioco');
    }
    return p;
  },

  // Ctrl-C chiude il programma a meta' partita (stato 130, come una shell dopo SIGINT); il
  // pulsante lo riavvia senza ricaricare la pagina, e il gioco nuovo risponde ai tasti.
  async ctrlCERicomincia() {
    const p = await apri();
    await giocaNellaPagina(p, ['a\r', 'b\x03']);
    const stato = await aspettaFine(p);
    if (stato !== 130) {
      throw new Error(`stato ${stato} dopo Ctrl-C`);
    }
    const righe = await righeDi(p);
    if (!righe[righe.length - 1].endsWith('inserite: b^C')) {
      throw new Error(`l'ultima riga e' ${JSON.stringify(righe[righe.length - 1])}`);
    }
    await controllaLaFine(p, 130);
    await p.click('#ricomincia');
    await aspetta(p, (r) => r.length > righe.length && richiesteIn(r.slice(righe.length)) === 1, 'il nuovo avvio');
    await giocaNellaPagina(p, ['e\r'], righe.length);
    await aspetta(p, (r) => richiesteIn(r.slice(righe.length)) === 2, 'la seconda richiesta');
    return p;
  },

  // Le parole del giocatore dal selettore di file: quelle buone si giocano, una parola troppo
  // lunga e un file che non si legge (una cartella) danno il messaggio del gioco, il tasto
  // senza eco e stato 1; e tutto senza mandare niente da nessuna parte.
  async dizionarioDelGiocatore() {
    const cartella = mkdtempSync(join(tmpdir(), 'impiccato-parole-'));
    try {
      const p = await apri();
      const riavvia = async () => {
        await premi(p, '\x03');
        await aspettaFine(p);
        await p.click('#ricomincia');
      };
      writeFileSync(join(cartella, 'mie.txt'), '  casa\r\n');
      await scegliParole(p, join(cartella, 'mie.txt'));
      let prima = (await righeDi(p)).length;
      await riavvia();
      await aspetta(p, (r) => r.slice(prima).some((riga) => riga.endsWith('La parola e\' di 4 lettere')),
        'la parola del giocatore');
      // Piu' righe incollate insieme valgono come scritte una dopo l'altra.
      await aspetta(p, (r) => richiesteIn(r.slice(prima)) === 1, 'la prima richiesta');
      await p.evaluate(() => window.terminale.paste('c\na\ns\nn\n'));
      if (await aspettaFine(p) !== 0 || !(await righeDi(p)).includes('La parola era: casa')) {
        throw new Error('la parola del giocatore non si e\' giocata');
      }
      for (const [nome, contenuto, messaggio] of [
        ['lunga.txt', 'x'.repeat((1 << 20) + 1), 'contiene una parola troppo lunga!!!'],
        ['bianchi.txt', ' \n\t\n', 'non contiene parole!!!'],
        ['cartella', null, 'non presente!!!'],
      ]) {
        if (contenuto === null && inFirefox) {
          continue;  // il pilota di Firefox non sa scegliere una cartella al posto di un file
        }
        const percorso = join(cartella, nome);
        if (contenuto === null) {
          mkdirSync(percorso);
        } else {
          writeFileSync(percorso, contenuto);
        }
        await scegliParole(p, percorso);
        prima = (await righeDi(p)).length;
        await premi(p, 'x');  // il programma e' finito: un tasto lo riavvia
        await aspetta(p, (r) => r.slice(prima).some((riga) => riga.endsWith('continuare . . .')), `il messaggio per ${nome}`);
        await premi(p, 'z');
        const stato = await aspettaFine(p);
        const righe = (await righeDi(p)).slice(prima);
        const detto = righe.find((r) => r.includes('File dizionario'));
        // Il messaggio nomina il file scelto, non il dizionario distribuito.
        if (stato !== 1 || !detto?.endsWith(`File dizionario ${nome} ${messaggio}`) ||
            righe[righe.length - 1] !== 'Premere un tasto per continuare . . .') {
          throw new Error(`${nome}: stato ${stato}, messaggio ${JSON.stringify(detto)}, schermo:\n${righe.join("\n")}`);
        }
      }
      return p;
    } finally {
      rmSync(cartella, { recursive: true, force: true });
    }
  },

  // Sul telefono: niente da scorrere di lato, un tocco sul terminale gli da' la tastiera, le
  // lettere arrivano al gioco.
  async telefono() {
    const p = await apri({ viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 } });
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    await p.evaluate(() => document.activeElement.blur());
    // Niente da scorrere di lato e niente tagliato fuori: la pagina, il terminale e i comandi.
    // (il confronto e' con la larghezza del telefono: se il contenuto e' piu' largo, il browser
    // del telefono allarga la pagina e la rimpicciolisce, e innerWidth cresce con lei)
    const larghezze = await p.evaluate(() => [390, window.innerWidth, document.documentElement.scrollWidth,
      ...['#schermo', '.xterm-screen', 'header', 'footer'].map((s) => document.querySelector(s).getBoundingClientRect().right)]);
    if (larghezze.slice(1).some((l) => l > larghezze[0])) {
      throw new Error(`in uno schermo di ${larghezze[0]} px: pagina, terminale e comandi larghi ${larghezze.slice(1)}`);
    }
    const riquadro = await p.$eval('#schermo', (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
    await p.touchscreen.tap(riquadro[0] + riquadro[2] / 2, riquadro[1] + riquadro[3] / 2);
    const fuoco = await p.evaluate(() => document.activeElement?.className ?? '');
    if (!fuoco.includes('xterm-helper-textarea')) {
      throw new Error(`dopo il tocco il fuoco e' su "${fuoco}", non sul terminale`);
    }
    await giocaNellaPagina(p, ['e\r']);
    await aspetta(p, (r) => richiesteIn(r) === 2 && r.includes('per vedere le lettere gia\' inserite: e'), 'la lettera toccata');
    if (inFirefox) {
      return p;  // Firefox guidato con WebDriver BiDi non fa le veci di uno schermo da toccare
    }
    // Le parole per chi tocca: come si scrive, una volta, nella riga sotto il terminale (non nel
    // gioco), e niente Ctrl-C e Ctrl-V.
    const [stato, aiuto] = await p.evaluate(() => [document.getElementById('stato').textContent,
      getComputedStyle(document.querySelector('.aiuto')).display]);
    if (stato !== 'In gioco. Tocca il terminale per scrivere.' || aiuto !== 'none' ||
        (await righeDi(p)).some((r) => r.includes('Tocca'))) {
      throw new Error(`sul telefono la riga dice "${stato}", l'aiuto di Ctrl-C e' ${aiuto}`);
    }
    // Un dito scorre lo storico nei due sensi (l'elenco ripetuto lo allunga).
    await p.evaluate(() => window.terminale.paste('|\n'.repeat(40)));
    await aspetta(p, (r) => richiesteIn(r) >= 42, 'gli elenchi');
    const trascina = async (da, a) => {
      const x = riquadro[0] + riquadro[2] / 2;
      await p.touchscreen.touchStart(x, da);
      for (let passo = 1; passo <= 10; passo++) {
        await p.touchscreen.touchMove(x, da + ((a - da) * passo) / 10);
      }
      await p.touchscreen.touchEnd();
      return p.evaluate(() => window.terminale.buffer.active.viewportY);
    };
    const fondo = await p.evaluate(() => window.terminale.buffer.active.viewportY);
    const giu = await trascina(riquadro[1] + 100, riquadro[1] + 500);
    const su = await trascina(riquadro[1] + 500, riquadro[1] + 300);
    if (!(giu < fondo - 10) || !(su > giu + 5 && su <= fondo)) {
      throw new Error(`storico: in fondo alla riga ${fondo}, dopo il dito che scende ${giu}, dopo quello che sale ${su}`);
    }
    // Lo zoom delle dita rimpicciolisce la parte visibile, ma non e' una tastiera aperta: la
    // pagina resta alta quanto prima, con le stesse righe, l'intestazione e il piede.
    const altezza = () => p.evaluate(() => [document.documentElement.style.getPropertyValue('--alta'),
      document.body.className, window.terminale.rows]);
    const primaDelloZoom = await altezza();
    const ridimensionata = p.evaluate(() => new Promise((fatto) => {
      // Ascoltata dopo quello della pagina: quando arriva, la pagina ha gia' fatto il suo conto.
      visualViewport.addEventListener('resize', () => requestAnimationFrame(() => fatto(visualViewport.scale)), { once: true });
    }));
    const protocollo = await p.target().createCDPSession();
    await protocollo.send('Emulation.setPageScaleFactor', { pageScaleFactor: 2 });
    const scala = await ridimensionata;
    const conLoZoom = await altezza();
    await protocollo.send('Emulation.setPageScaleFactor', { pageScaleFactor: 1 });
    if (scala !== 2 || JSON.stringify(conLoZoom) !== JSON.stringify(primaDelloZoom)) {
      throw new Error(`con lo zoom delle dita (scala ${scala}) la pagina e' passata da ${primaDelloZoom} a ${conLoZoom}`);
    }
    // Finito il programma, la riga dice di toccare il terminale, e un tocco lo fa ricominciare
    // senza ripetere come si scrive.
    await p.evaluate(() => window.terminale.scrollToBottom());
    await premi(p, '\x03');
    await aspettaFine(p);
    if (!(await p.$eval('#stato', (e) => e.textContent)).includes('Tocca il terminale o «Ricomincia» per giocare ancora.')) {
      throw new Error(`alla fine sul telefono: "${await p.$eval('#stato', (e) => e.textContent)}"`);
    }
    await p.touchscreen.tap(riquadro[0] + riquadro[2] / 2, riquadro[1] + riquadro[3] / 2);
    await p.waitForFunction(() => document.body.dataset.stato === undefined, { timeout: 5000 });
    if (await p.$eval('#stato', (e) => e.textContent) !== 'In gioco.') {
      throw new Error(`al secondo avvio: "${await p.$eval('#stato', (e) => e.textContent)}"`);
    }
    return p;
  },

  // Un carattere che si legge sul telefono: in verticale almeno 14 px e almeno 40 colonne nei
  // telefoni piccoli e grandi, almeno 13 px in quelli di 320 px; sul computer 16 px e 80 colonne
  // o piu', come sempre. (Firefox guidato con WebDriver BiDi non fa le veci di un telefono: le
  // sue barre di scorrimento prendono posto, quelle di un telefono no. Li' solo il computer.)
  async caratterePerIlTelefono() {
    const misure = [];
    let ultima = null;
    const schermi = [[390, 844, 14], [360, 640, 14], [320, 568, 13], [1000, 760, 16]].filter(([w]) => !inFirefox || w === 1000);
    for (const [width, height, almeno] of schermi) {
      const mobile = width < 1000;
      ultima?.close();
      ultima = await apri({ viewport: { width, height, isMobile: mobile, hasTouch: mobile, deviceScaleFactor: mobile ? 3 : 1 } });
      await aspetta(ultima, (r) => richiesteIn(r) === 1, 'la prima richiesta');
      const [dimensione, colonne] = await ultima.evaluate(() => [window.terminale.options.fontSize, window.terminale.cols]);
      misure.push(`${width}x${height}: ${dimensione} px, ${colonne} colonne`);
      if (mobile ? dimensione < almeno || colonne < 40 : dimensione !== 16 || colonne < 80) {
        throw new Error(misure.join('\n'));
      }
    }
    return ultima;
  },

  // Poco alto (il telefono in orizzontale, con la tastiera aperta e senza): dopo ogni mossa la
  // parola, tutta la forca e la richiesta del turno sono in vista (a 844x180 almeno 12 px, a
  // 667x150 il carattere scende anche a 11: a 12 px un turno non ci starebbe); a programma
  // finito l'intestazione e il piede tornano.
  async pocoAlto() {
    let ultima = null;
    // (Firefox guidato con WebDriver BiDi non fa le veci di un telefono: senza i suoi pixel fitti
    // le righe sono piu' alte, e a 150 px un turno non ci sta nemmeno a 11 px.)
    const schermi = [[844, 180, 12], [667, 150, 11], [844, 390, 16]].filter(([, h]) => !inFirefox || h !== 150);
    for (const [width, height, almeno] of schermi) {
      ultima?.close();
      const p = await apri({ viewport: { width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3 } });
      ultima = p;
      await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
      const vista = await p.evaluate(() => document.querySelector('meta[name=viewport]').content);
      if (!vista.includes('interactive-widget=resizes-content')) {
        throw new Error(`viewport "${vista}"`);
      }
      for (const [mossa, tasto] of [[1, 'e\r'], [2, 'k\r'], [3, 'w\r']]) {
        await premi(p, tasto);
        await aspetta(p, (r) => richiesteIn(r) === mossa + 1, `la richiesta dopo la mossa ${mossa}`);
        const { fondo, riquadro } = await cursoreEPiede(p);
        // Le righe in vista, dall'alto: l'ultima richiesta, la riga vuota, la forca e la parola.
        const [dimensione, inVista] = await p.evaluate(() => new Promise((fatto) => window.terminale.write('', () => {
          const t = window.terminale;
          const b = t.buffer.active;
          const righe = [];
          for (let i = b.viewportY; i < b.viewportY + t.rows; i++) {
            righe.push(b.getLine(i)?.translateToString(true) ?? '');
          }
          fatto([t.options.fontSize, righe]);
        })));
        const ultima = inVista.lastIndexOf('per vedere le lettere gia\' inserite: ');
        const turno = inVista.slice(Math.max(0, ultima - 10), ultima + 1);
        const forca = turno.slice(1, 8);
        const intero = ultima >= 10 && /^[_a-z]+$/.test(turno[0]) && forca[6].startsWith('|_____') &&
          forca.slice(1, 6).every((r) => r.startsWith('|')) && turno[9].startsWith('Inserisci una lettera');
        if (!intero || dimensione < almeno || fondo > riquadro + 1 || fondo > height) {
          throw new Error(`${width}x${height}, dopo la mossa ${mossa}: ${dimensione} px, la richiesta finisce a ${fondo} px ` +
            `(il terminale a ${riquadro}); in vista:\n${inVista.join('\n')}`);
        }
      }
      await premi(p, '\x03');
      await aspettaFine(p);
      const visibili = await p.evaluate(() => ['header', '#stato'].map((s) => document.querySelector(s).getBoundingClientRect().height > 0));
      if (visibili.includes(false)) {
        throw new Error(`${width}x${height}: a programma finito intestazione e piede visibili: ${visibili}`);
      }
    }
    return ultima;
  },

  // Il terminale nasce gia' con il carattere e la misura che avra' dopo la prima richiesta: la
  // misura si calcola, non si cerca (al piu' due proposte di FitAddon, quella dell'apertura e
  // quella del primo ResizeObserver), sul telefono in verticale e in orizzontale e sul computer.
  async misuraSenzaRicerca() {
    const conta = () => {
      window.misureDellaPagina = { create: [], proposte: 0 };
      for (const [nome, avvolgi] of [
        ['Terminal', (T) => class extends T { constructor(o) { super(o); window.misureDellaPagina.create.push(o); } }],
        ['FitAddon', (F) => {
          const propose = F.FitAddon.prototype.proposeDimensions;
          F.FitAddon.prototype.proposeDimensions = function proposta() {
            window.misureDellaPagina.proposte += 1;
            return propose.call(this);
          };
          return F;
        }]]) {
        let valore;
        Object.defineProperty(window, nome, { configurable: true, get: () => valore, set: (v) => { valore = avvolgi(v); } });
      }
    };
    let ultima = null;
    const schermi = [[390, 844], [844, 180], [320, 568], [1000, 760]].filter(([w]) => !inFirefox || w === 1000);
    for (const [width, height] of schermi) {
      const mobile = width < 1000;
      ultima?.close();
      const p = await apri({ viewport: { width, height, isMobile: mobile, hasTouch: mobile, deviceScaleFactor: mobile ? 3 : 1 },
        allInizio: conta });
      ultima = p;
      await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
      // Due giri di disegno dopo la prima richiesta: il ResizeObserver ha gia' detto la sua.
      await p.evaluate(() => new Promise((fatto) => requestAnimationFrame(() => requestAnimationFrame(fatto))));
      const { create, proposte, dopo } = await p.evaluate(() => ({ ...window.misureDellaPagina,
        dopo: { fontSize: window.terminale.options.fontSize, cols: window.terminale.cols, rows: window.terminale.rows } }));
      const nato = create[0] ?? {};
      if (create.length !== 1 || nato.fontSize !== dopo.fontSize || nato.cols !== dopo.cols || nato.rows !== dopo.rows || proposte > 2) {
        throw new Error(`${width}x${height}: il terminale e' nato con ${nato.fontSize} px ${nato.cols}x${nato.rows}, ` +
          `dopo la prima richiesta ha ${dopo.fontSize} px ${dopo.cols}x${dopo.rows}; ${proposte} proposte di FitAddon`);
      }
    }
    return ultima;
  },

  // axe-core non trova niente da dire sulla pagina (licenze aperte comprese: i testi che
  // scorrono si raggiungono con la tastiera); con prefers-reduced-motion il cursore non
  // lampeggia; con lo zoom al 200% (meta' dei pixel CSS) l'intestazione prende al piu' un
  // quarto dell'altezza.
  async accessibilita() {
    const p = await apri();
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    await p.click('#licenze summary');
    // Con il protocollo del browser, non come uno script della pagina (la CSP lo vieterebbe).
    await p.evaluate(readFileSync(join(qui, '..', '..', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
    const violazioni = await p.evaluate(async () => (await window.axe.run(document)).violations
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    if (violazioni.length > 0) {
      throw new Error(`axe-core:\n${violazioni.join('\n')}`);
    }
    await p.click('#licenze summary');
    if (!inFirefox && !inWebKit) {
      await p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
      await p.focus('.xterm-helper-textarea');
      await premi(p, 'e');
      if (await p.evaluate(() => window.terminale.options.cursorBlink)) {
        throw new Error('con prefers-reduced-motion il cursore lampeggia');
      }
      await p.emulateMediaFeatures([]);
    }
    // Una finestra di 1000x760 e una di 800x600 (non in WebKit: la finestra del MiniBrowser
    // non si stringe sotto i 447 px della sua barra).
    for (const [width, height] of [[500, 380], [400, 300]].filter(([w]) => !inWebKit || w >= 450)) {
      await p.setViewport({ width, height });
      await new Promise((r) => setTimeout(r, 300));
      const intestazione = await p.evaluate(() => document.querySelector('header').getBoundingClientRect().height);
      if (intestazione > height / 4) {
        throw new Error(`al 200% di una finestra di ${width * 2}x${height * 2}: l'intestazione e' alta ${intestazione} px`);
      }
    }
    return p;
  },

  // Mentre la pagina si carica la riga dice che si carica, e i comandi usati intanto valgono
  // quando il gioco comincia: il modo per i lettori di schermo e le parole scelte.
  async comandiDuranteIlCaricamento() {
    const q = await apri({ allInizio: () => {
      // Il modulo e' pronto solo quando le parole scelte sono arrivate: il primo programma,
      // partito, lo sta ancora aspettando.
      let sceltaFatta;
      const paroleArrivate = new Promise((fatto) => {
        sceltaFatta = fatto;
      });
      const compila = WebAssembly.compileStreaming;
      WebAssembly.compileStreaming = (...a) => compila.apply(WebAssembly, a).then((m) => paroleArrivate.then(() => m));
      // Prima che la pagina apra il terminale (il suo DOMContentLoaded viene dopo questo).
      document.addEventListener('DOMContentLoaded', () => {
        window.statoAlCaricamento = document.getElementById('stato').textContent;
        const lettore = document.getElementById('lettore');
        lettore.checked = true;
        lettore.dispatchEvent(new Event('change', { bubbles: true }));
        // Le parole subito dopo, quando il primo programma e' gia' partito.
        setTimeout(() => {
          const scelta = new DataTransfer();
          scelta.items.add(new File(['zzzzz\n'], 'zeta.txt', { type: 'text/plain' }));
          const campo = document.getElementById('dizionario');
          campo.files = scelta.files;
          campo.dispatchEvent(new Event('change', { bubbles: true }));
          const arrivate = setInterval(() => {
            if (document.getElementById('parole').textContent.includes('zeta.txt')) {
              clearInterval(arrivate);
              sceltaFatta();
            }
          }, 5);
        });
      });
    } });
    const righe = await aspetta(q, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    const [caricamento, lettoreAcceso, spuntato, parole, accetta] = await q.evaluate(() => [window.statoAlCaricamento,
      window.terminale.options.screenReaderMode, document.getElementById('lettore').checked,
      document.getElementById('parole').textContent, document.getElementById('dizionario').accept]);
    if (!/Caricamento/.test(caricamento ?? '') || !lettoreAcceso || !spuntato || !righe.some((r) => r.endsWith('La parola e\' di 5 lettere')) ||
        !parole.includes('zeta.txt') || accetta !== '.diz,.txt,text/plain') {
      throw new Error(`durante il caricamento "${caricamento}"; lettore ${lettoreAcceso}/${spuntato}; ${parole}; ` +
        `accept "${accetta}"; la prima partita:\n${righe.slice(0, 3).join('\n')}`);
    }
    return q;
  },

  // La disciplina di linea, caso per caso (casiDellaDisciplina).
  async disciplinaDiLinea() {
    const sbagliati = [];
    for (const caso of casiDellaDisciplina) {
      const p = await apri();
      try {
        await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
        const colonna = await p.evaluate(() => window.terminale.buffer.active.cursorX);
        for (const t of caso.tasti) {
          await p.evaluate((d) => window.terminale.input(d), t);
          await new Promise((r) => setTimeout(r, 150));
        }
        const righe = await aspetta(p, (r) => richiesteIn(r) >= caso.richieste, `${caso.richieste} richieste`);
        await new Promise((r) => setTimeout(r, 200));
        const finali = await righeDi(p);
        const [x, stato] = await p.evaluate(() => [window.terminale.buffer.active.cursorX, document.body.dataset.stato ?? null]);
        const ultima = finali[finali.length - 1];
        const problemi = [];
        if (richiesteIn(finali) !== caso.richieste) problemi.push(`${richiesteIn(finali)} richieste`);
        if (caso.ultima && !caso.ultima.test(ultima)) problemi.push(`ultima riga ${JSON.stringify(ultima)}`);
        if ((caso.stato ?? null) !== stato) problemi.push(`stato ${stato}`);
        if (caso.stessaColonna && x !== colonna) problemi.push(`cursore alla colonna ${x}, non ${colonna}`);
        if (caso.giocata && !finali.some((r) => r.includes('La parola e\' di')) ) problemi.push('nessun turno');
        if (caso.giocata && !finali.join('\n').includes(`inserite: ${caso.giocata}`)) problemi.push(`giocata non ${caso.giocata}`);
        if (problemi.length > 0) sbagliati.push(`${caso.nome}: ${problemi.join(', ')}\n${righe.slice(-4).join('\n')}`);
        sbagliati.push(...(await p.problemi()).map((q) => `${caso.nome}: ${q}`));
      } finally {
        await p.close();
      }
    }
    if (sbagliati.length > 0) {
      throw new Error(sbagliati.join('\n'));
    }
    return apri();
  },

  // I tasti di una tastiera vera arrivano sulla riga una volta sola, lo spazio compreso (un
  // giocatore scrive spesso le lettere separate da spazi): la riga mostrata e' quella scritta.
  async tastiDellaTastiera() {
    const p = await apri();
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    const sbagliati = [];
    for (const [nome, tasti] of [['lettere e spazi', 'e r t'], ['spazio da solo', ' '], ['due spazi', 'a  b'],
      ['cifre', '0 1 9'], ['punteggiatura', '.,;:-?!\'()'], ['accentate', 'è à ù'], ['maiuscole', 'A Z']]) {
      await p.keyboard.type(tasti);
      const richiesta = 'per vedere le lettere gia\' inserite: ';
      const attesa = richiesta + tasti;
      // La riga mostrata senza gli spazi in fondo, e il cursore dopo l'ultimo carattere scritto.
      const vista = async () => {
        const righe = await righeDi(p);
        return [righe[righe.length - 1], await p.evaluate(() => window.terminale.buffer.active.cursorX)];
      };
      const fine = Date.now() + 5000;
      let [riga, colonna] = await vista();
      while ((riga !== attesa.trimEnd() || colonna !== [...attesa].length) && Date.now() < fine) {
        await new Promise((r) => setTimeout(r, 50));
        [riga, colonna] = await vista();
      }
      await new Promise((r) => setTimeout(r, 200));
      [riga, colonna] = await vista();
      if (riga !== attesa.trimEnd() || colonna !== [...attesa].length) {
        sbagliati.push(`${nome}: ${JSON.stringify(riga)}, cursore alla colonna ${colonna} invece di ${[...attesa].length}`);
      }
      // Tanti Backspace quanti i caratteri scritti riportano la riga vuota: nessuno in piu'.
      for (let i = 0; i < [...tasti].length; i++) {
        await p.keyboard.press('Backspace');
      }
      await aspetta(p, (r) => r[r.length - 1] === 'per vedere le lettere gia\' inserite:', `${nome} cancellato`, 5)
        .catch((e) => sbagliati.push(`${nome}: dopo ${[...tasti].length} Backspace ${e.message.split('\n').pop()}`));
    }
    if (sbagliati.length > 0) {
      throw new Error(sbagliati.join('\n'));
    }
    return p;
  },

  // "Premere un tasto": finche' e' sullo schermo il programma non e' finito; il tasto lo chiude.
  async attesaDelTasto() {
    const vuoto = fileDiParole('vuote.txt', ' \n');
    try {
      const p = await apri();
      const prima = (await righeDi(p)).length;
      await ricominciaConLeParole(p, vuoto.percorso);
      await aspetta(p, (r) => r.slice(prima).some((riga) => riga.endsWith('continuare . . .')), 'la richiesta del tasto');
      await new Promise((r) => setTimeout(r, 500));
      if (await statoDellaPagina(p) !== null || await p.$eval('#ricomincia', (b) => !b.hidden)) {
        throw new Error('durante "Premere un tasto" il programma risulta finito');
      }
      const detto = await p.$eval('#stato', (e) => e.textContent);
      if (detto !== 'Premi un tasto per continuare.') {
        throw new Error(`durante "Premere un tasto" la riga sotto il terminale dice "${detto}"`);
      }
      await premi(p, 'q');
      if (await aspettaFine(p) !== 1) {
        throw new Error('il tasto non ha chiuso il programma con stato 1');
      }
      await controllaLaFine(p, 1);
      return p;
    } finally {
      vuoto.butta();
    }
  },

  // Una parola accende i rapporti del fuoco e del mouse: quelli che xterm.js manda poi non sono
  // tasti, ne' a "Premere un tasto" ne' a programma finito (che non ricomincia).
  async rapportiNonSonoTasti() {
    const accende = fileDiParole('accende.txt', '\x1b[?1004h\x1b[?1000h\x1b[?1006h\n');
    const vuoto = fileDiParole('vuote.txt', ' \n');
    try {
      const p = await apri();
      await ricominciaConLeParole(p, accende.percorso);
      await giocaNellaPagina(p, ['a\r', 'b\r', 'd\r', 'e\r', 'f\r', 'g\r', 'i\r', 'j\r']);
      await aspetta(p, (r) => r.some((riga) => riga.endsWith('Ancora?')), 'la domanda "Ancora?"');
      await scegliParole(p, vuoto.percorso);
      await p.focus('.xterm-helper-textarea');
      await premi(p, 's\r');
      await aspetta(p, (r) => r.some((riga) => riga.endsWith('continuare . . .')), 'la richiesta del tasto');
      const rapporti = async () => {
        await p.evaluate(() => document.activeElement.blur());
        await p.focus('.xterm-helper-textarea');
        await p.click('.xterm-screen');
        await new Promise((r) => setTimeout(r, 500));
      };
      await p.evaluate(() => {
        window.datiVisti = [];
        window.terminale.onData((d) => window.datiVisti.push(d));
      });
      await rapporti();
      const visti = await p.evaluate(() => window.datiVisti);
      if (!visti.some((d) => d.includes('\x1b[I')) || !visti.some((d) => d.includes('\x1b[<'))) {
        throw new Error(`xterm.js non ha mandato i rapporti: ${JSON.stringify(visti)}`);
      }
      if (await statoDellaPagina(p) !== null) {
        throw new Error('un rapporto ha chiuso "Premere un tasto"');
      }
      await premi(p, 'q');
      if (await aspettaFine(p) !== 1) {
        throw new Error('il tasto non ha chiuso il programma con stato 1');
      }
      await rapporti();
      if (await statoDellaPagina(p) !== '1') {
        throw new Error('un rapporto ha fatto ricominciare il programma finito');
      }
      return p;
    } finally {
      accende.butta();
      vuoto.butta();
    }
  },

  // Le tastiere dei telefoni, in Chromium come un telefono Android (misure, tocco, agente):
  // per ogni forma in cui il browser manda una lettera (keyCode 229 e insertText, una
  // composizione, insertText da solo, e 229 nel modo per i lettori di schermo), lettere seguite
  // da un Invio vero dopo 0, 20, 150 e 300 ms, poi "x" cancellata con Backspace
  // (deleteContentBackward) e "e" con Invio solo come insertLineBreak: il gioco legge ogni
  // lettera una volta, nell'ordine (l'elenco "|" le dice tutte).
  async tastiereDeiTelefoni() {
    if (inFirefox) {
      return apri();  // le tastiere dei telefoni si imitano solo con il protocollo di Chromium
    }
    const zeta = fileDiParole('zeta.txt', 'zzzz\n');
    const sbagli = [];
    let ultima = null;
    try {
      for (const forma of ['tasto229', 'composizione', 'soloInsertText', 'lettoreDiSchermo']) {
        const p = await apri({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
        if (ultima !== null) {
          sbagli.push(...(await ultima.problemi()));
          await ultima.close();
        }
        ultima = p;
        await p.setUserAgent('Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
          'Chrome/156.0.0.0 Mobile Safari/537.36');
        const cdp = await p.createCDPSession();
        await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
        if (forma === 'lettoreDiSchermo') {
          await p.click('#lettore');
        }
        await ricominciaConLeParole(p, zeta.percorso);
        await p.focus('.xterm-helper-textarea');
        const tasto229 = async (altro = {}) => {
          await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', windowsVirtualKeyCode: 229, key: 'Unidentified', ...altro });
        };
        const lettera = async (l) => {
          if (forma === 'composizione') {
            await cdp.send('Input.imeSetComposition', { text: l, selectionStart: 1, selectionEnd: 1 });
            await cdp.send('Input.insertText', { text: l });
            return;
          }
          if (forma !== 'soloInsertText') {
            await tasto229();
          }
          await cdp.send('Input.insertText', { text: l });
          if (forma !== 'soloInsertText') {
            await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', windowsVirtualKeyCode: 229, key: 'Unidentified' });
          }
        };
        const invioVero = async () => {
          await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', windowsVirtualKeyCode: 13, key: 'Enter', code: 'Enter' });
          await cdp.send('Input.dispatchKeyEvent', { type: 'char', text: '\r', key: 'Enter' });
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', windowsVirtualKeyCode: 13, key: 'Enter', code: 'Enter' });
        };
        let viste = 0;
        const richiesta = async () => {
          const righe = await aspetta(p, (r) => richiesteIn(r) > viste, `la richiesta n. ${viste + 1} (${forma})`);
          viste = richiesteIn(righe);
        };
        for (const [l, pausa] of [['a', 0], ['b', 20], ['c', 150], ['d', 300]]) {
          await richiesta();
          await lettera(l);
          await new Promise((r) => setTimeout(r, pausa));
          await invioVero();
        }
        await richiesta();
        await lettera('x');
        await tasto229({ commands: ['deleteBackward'] });
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', windowsVirtualKeyCode: 229, key: 'Unidentified' });
        await lettera('e');
        await cdp.send('Input.insertText', { text: '\n' });
        await richiesta();
        await lettera('|');
        await invioVero();
        const righe = await aspetta(p, (r) => r.some((riga) => riga.startsWith('Lettere gia\' inserite:')), `l'elenco (${forma})`);
        const elenco = righe.filter((riga) => riga.startsWith('Lettere gia\' inserite:')).pop();
        if (elenco !== 'Lettere gia\' inserite: abcde') {
          sbagli.push(`${forma}: "${elenco}"`);
        }
      }
      if (sbagli.length > 0) {
        throw new Error(`il gioco non ha letto "abcde":\n${sbagli.join('\n')}`);
      }
      return ultima;
    } finally {
      zeta.butta();
    }
  },

  // Ogni ingresso riporta la vista in fondo, dove il gioco scrive, anche dopo che il dito l'ha
  // portata indietro nello storico: una lettera con keyCode 229, una composizione, un Invio come
  // insertLineBreak, un incolla, il tocco che ricomincia e quello che vale come tasto a "Premere
  // un tasto" (che la riga sotto il terminale dice a parole per chi tocca, e che chiude il
  // programma con stato 1).
  async vistaInFondo() {
    if (inFirefox) {
      return apri();  // le tastiere dei telefoni e il dito si imitano solo con il protocollo di Chromium
    }
    const vuoto = fileDiParole('vuote.txt', ' \n');
    try {
      const p = await apri({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
      const cdp = await p.createCDPSession();
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
      await p.evaluate(() => window.terminale.paste('|\n'.repeat(40)));
      await aspetta(p, (r) => richiesteIn(r) >= 41, 'gli elenchi');
      const riquadro = await p.$eval('#schermo', (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
      const centro = [riquadro[0] + riquadro[2] / 2, riquadro[1] + riquadro[3] / 2];
      const vista = () => p.evaluate(() => [window.terminale.buffer.active.viewportY, window.terminale.buffer.active.baseY]);
      // Il dito scende: la vista va indietro nello storico di almeno dieci righe.
      const indietro = async (cosa) => {
        await p.touchscreen.touchStart(centro[0], riquadro[1] + 100);
        for (let passo = 1; passo <= 10; passo++) {
          await p.touchscreen.touchMove(centro[0], riquadro[1] + 100 + 40 * passo);
        }
        await p.touchscreen.touchEnd();
        const [y, fondo] = await vista();
        if (y > fondo - 10) {
          throw new Error(`prima di ${cosa} il dito non ha portato indietro la vista (riga ${y} di ${fondo})`);
        }
      };
      const inFondo = async (cosa) => {
        try {
          await p.waitForFunction(() => window.terminale.buffer.active.viewportY === window.terminale.buffer.active.baseY,
            { timeout: 5000 });
        } catch {
          const [y, fondo] = await vista();
          throw new Error(`dopo ${cosa} la vista e' alla riga ${y}, il fondo alla ${fondo}`);
        }
      };
      await p.focus('.xterm-helper-textarea');
      const ingressi = [
        ['una lettera con keyCode 229', async () => {
          await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', windowsVirtualKeyCode: 229, key: 'Unidentified' });
          await cdp.send('Input.insertText', { text: 'a' });
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', windowsVirtualKeyCode: 229, key: 'Unidentified' });
        }],
        ['una composizione', async () => {
          await cdp.send('Input.imeSetComposition', { text: 'b', selectionStart: 1, selectionEnd: 1 });
          await cdp.send('Input.insertText', { text: 'b' });
        }],
        ['un Invio come insertLineBreak', () => cdp.send('Input.insertText', { text: '\n' })],
        ['un incolla', () => p.evaluate(() => window.terminale.paste('c'))],
      ];
      for (const [cosa, ingresso] of ingressi) {
        await indietro(cosa);
        await ingresso();
        await inFondo(cosa);
      }
      await premi(p, '\x03');
      await aspettaFine(p);
      await indietro('il tocco che ricomincia');
      await p.touchscreen.tap(...centro);
      await p.waitForFunction(() => document.body.dataset.stato === undefined, { timeout: 5000 });
      await inFondo('il tocco che ricomincia');
      // "Premere un tasto": la riga lo dice per chi tocca, e un tocco e' il tasto.
      await scegliParole(p, vuoto.percorso);
      await premi(p, '\x03');
      await aspettaFine(p);
      await p.touchscreen.tap(...centro);
      await aspetta(p, (r) => r[r.length - 1] === 'Premere un tasto per continuare . . .', 'la richiesta del tasto');
      const detto = await p.$eval('#stato', (e) => e.textContent);
      if (detto !== 'Tocca il terminale per continuare.') {
        throw new Error(`a "Premere un tasto", su un telefono, la riga dice "${detto}"`);
      }
      await indietro('il tocco a "Premere un tasto"');
      await p.touchscreen.tap(...centro);
      if (await aspettaFine(p) !== 1) {
        throw new Error('il tocco a "Premere un tasto" non ha chiuso il programma con stato 1');
      }
      await inFondo('il tocco a "Premere un tasto"');
      await controllaLaFine(p, 1);
      return p;
    } finally {
      vuoto.butta();
    }
  },

  // Le forme dell'ingresso che perdevano o raddoppiavano una lettera, con il protocollo del
  // browser su un telefono imitato: ognuna lascia sulla riga della richiesta proprio il testo
  // atteso (poi Ctrl-U la vuota): una correzione della tastiera, Backspace dentro una
  // composizione, la stessa lettera composta e poi scritta di nuovo, un tasto vero seguito dalla
  // sua composizione, un incolla dentro una composizione.
  async formeDellIngresso() {
    if (inFirefox) {
      return apri();  // le tastiere dei telefoni si imitano solo con il protocollo di Chromium
    }
    const p = await apri({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
    const cdp = await p.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    await p.focus('.xterm-helper-textarea');
    const tasto = (keyCode, key, testo = null) => [
      cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', windowsVirtualKeyCode: keyCode, key }),
      ...(testo === null ? [] : [cdp.send('Input.dispatchKeyEvent', { type: 'char', text: testo, key })])];
    const su = (keyCode, key) => cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', windowsVirtualKeyCode: keyCode, key });
    const componi = (testo) => cdp.send('Input.imeSetComposition', { text: testo, selectionStart: testo.length, selectionEnd: testo.length });
    const scrivi = async (testo) => {
      await Promise.all(tasto(229, 'Unidentified'));
      await cdp.send('Input.insertText', { text: testo });
      await su(229, 'Unidentified');
    };
    const forme = [
      ['una correzione della tastiera', 'the', async () => {
        for (const l of 'teh') {
          await scrivi(l);
        }
        await p.evaluate(() => document.activeElement.dispatchEvent(new InputEvent('beforeinput',
          { inputType: 'insertReplacementText', data: 'the', bubbles: true, cancelable: true })));
      }],
      ['Backspace dentro una composizione', 'ac', async () => {
        await componi('a');
        await componi('ab');
        await Promise.all(tasto(8, 'Backspace'));
        await componi('a');
        await su(8, 'Backspace');
        await componi('ac');
        await cdp.send('Input.insertText', { text: 'ac' });
      }],
      ['la stessa lettera composta e poi scritta', 'ee', async () => {
        await componi('e');
        await cdp.send('Input.insertText', { text: 'e' });
        await new Promise((r) => setTimeout(r, 100));
        await cdp.send('Input.insertText', { text: 'e' });
      }],
      ['un tasto vero e poi la sua composizione', 'ab', async () => {
        for (const [codice, l] of [[65, 'a'], [66, 'b']]) {
          await Promise.all(tasto(codice, l, l));
          await componi(l);
          await cdp.send('Input.insertText', { text: l });
          await su(codice, l);
        }
      }],
      ['un incolla dentro una composizione', 'e', async () => {
        await componi('x');
        await p.evaluate(() => {
          const dati = new DataTransfer();
          dati.setData('text/plain', 'e');
          document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dati, bubbles: true, cancelable: true }));
        });
        await cdp.send('Input.insertText', { text: 'x' });
      }],
    ];
    const sbagli = [];
    // Il testo sulla riga della richiesta, quando il terminale ha mostrato tutto.
    const scritto = async () => {
      const righe = await righeDi(p);
      return righe[righe.length - 1].replace(/^per vedere le lettere gia' inserite: ?/, '');
    };
    for (const [nome, atteso, forma] of forme) {
      await forma();
      const fine = Date.now() + 3000;
      let riga = await scritto();
      while (riga !== atteso && Date.now() < fine) {
        await new Promise((r) => setTimeout(r, 30));
        riga = await scritto();
      }
      // Arrivato il testo atteso, niente di piu' dopo il giro degli eventi che restano.
      await p.evaluate(() => new Promise((r) => setTimeout(r, 0)));
      riga = await scritto();
      if (riga !== atteso) {
        sbagli.push(`${nome}: "${riga}" invece di "${atteso}"`);
      }
      await p.keyboard.down('Control');
      await p.keyboard.press('u');
      await p.keyboard.up('Control');
      await aspetta(p, (r) => r[r.length - 1] === 'per vedere le lettere gia\' inserite:', `la riga vuota dopo "${nome}"`);
    }
    if (sbagli.length > 0) {
      throw new Error(sbagli.join('\n'));
    }
    return p;
  },

  // Le parole scelte a meta' partita sono quelle della partita dopo "s"; lo stato lo dice, e
  // dopo l'estrazione non dice piu' "dalla prossima partita". Poi si torna a quelle del gioco.
  async paroleAMetaPartita() {
    const mie = fileDiParole('mie.txt', 'zzzzzzzzzzzzzzzzzzzzzzzz\n');
    try {
      const p = await apri();
      await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
      await scegliParole(p, mie.percorso);
      const detto = await p.$eval('#stato', (e) => e.textContent);
      const nome = await p.$eval('#parole', (e) => e.textContent);
      if (!detto.includes('dalla prossima partita') || !nome.includes('mie.txt')) {
        throw new Error(`stato "${detto}", parole "${nome}"`);
      }
      await p.evaluate(() => window.terminale.paste('1\n2\n3\n4\n5\n6\n7\n8\ns\n'));
      await aspetta(p, (r) => r.some((riga) => riga.endsWith('La parola e\' di 24 lettere')), 'la parola scelta dopo "s"');
      const dopo = await p.$eval('#stato', (e) => e.textContent);
      if (dopo.includes('prossima')) {
        throw new Error(`dopo l'estrazione lo stato dice ancora "${dopo}"`);
      }
      await p.click('#distribuite');
      // Le parole del gioco si decomprimono prima di valere.
      await p.waitForFunction(() => document.getElementById('stato').textContent.includes('Le parole del gioco'));
      const tornato = await p.$eval('#parole', (e) => e.textContent);
      if (tornato.includes('mie.txt') || await p.$eval('#distribuite', (b) => !b.hidden)) {
        throw new Error(`tornati alle parole del gioco: "${tornato}"`);
      }
      // Una scelta annullata lascia le parole com'erano, e lo dice.
      await p.evaluate(() => document.getElementById('dizionario').dispatchEvent(new Event('cancel')));
      const annullato = await p.$eval('#stato', (e) => e.textContent);
      if (!annullato.includes('restano quelle del gioco')) {
        throw new Error(`dopo l'annullamento: "${annullato}"`);
      }
      // L'ultima scelta vale, anche se le parole del gioco, chieste prima, arrivano dopo: qui
      // il decompressore ci mette 300 ms.
      await scegliParole(p, mie.percorso);
      await p.evaluate(() => {
        const veloce = DecompressionStream;
        window.DecompressionStream = class extends veloce {
          get readable() {
            return super.readable.pipeThrough(new TransformStream({
              start: () => new Promise((fatto) => setTimeout(fatto, 300)),
            }));
          }
        };
      });
      await p.click('#distribuite');
      await scegliParole(p, mie.percorso);
      await new Promise((r) => setTimeout(r, 1500));
      const ultima = await p.$eval('#parole', (e) => e.textContent);
      if (!ultima.includes('mie.txt')) {
        throw new Error(`le parole del gioco, arrivate dopo, hanno preso il posto di quelle scelte: "${ultima}"`);
      }
      return p;
    } finally {
      mie.butta();
    }
  },

  // Una lista di tre parole scelta con il selettore: la pagina dice quante sono, e a secondi
  // diversi escono tutte e tre (estratte da 1 a 60448, come le parole del gioco, uscirebbe
  // quasi sempre l'ultima).
  // La lista di una maestra, salvata dal Blocco note (BOM e a capo di Windows), con le parole
  // accentate: la lunghezza conta i caratteri, un tasto accentato e' una mossa (un errore solo se
  // non c'e': due errori, la trave solo all'ultimo turno), una lettera semplice scopre la sua forma accentata, salvo con "Accenti distinti";
  // con il protocollo di Chromium, anche una lettera composta da una tastiera Android. Appena
  // scelta, la pagina dice quando una lista non ha parole o ne ha piu' di quelle che escono.
  async paroleAccentate() {
    const lista = fileDiParole('maestra.txt', Buffer.from('\ufeffcittà\r\n', 'utf8'));
    const vuota = fileDiParole('vuota.txt', ' \r\n');
    const troppe = fileDiParole('troppe.txt', 'a\n'.repeat(1048577));
    try {
      const p = await apri();
      // Prima la parola del primo programma: estratta dopo la scelta, il suo "In gioco." prenderebbe
      // il posto di quello che la pagina dice della lista.
      await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
      await scegliParole(p, lista.percorso);
      const detto = await p.$eval('#stato', (e) => e.textContent);
      if (!detto.includes('"maestra.txt" (1 parola)')) {
        throw new Error(`scelta la lista, lo stato dice "${detto}"`);
      }
      await premi(p, '\x03');
      await aspettaFine(p);
      let prima = (await righeDi(p)).length;
      await p.click('#ricomincia');
      await aspetta(p, (r) => r.slice(prima).some((riga) => riga.endsWith('La parola e\' di 5 lettere')) &&
        richiesteIn(r.slice(prima)) === 1,
        'la parola della lista');
      await giocaNellaPagina(p, ['è\r', 'a\r'], prima);
      if (!inFirefox && !inWebKit) {
        // Una tastiera Android: la lettera arriva come composizione, poi come testo.
        await aspetta(p, (r) => richiesteIn(r.slice(prima)) === 3, 'la terza richiesta');
        const cdp = await p.createCDPSession();
        await p.focus('.xterm-helper-textarea');
        await cdp.send('Input.imeSetComposition', { text: 'ì', selectionStart: 1, selectionEnd: 1 });
        await cdp.send('Input.insertText', { text: 'ì' });
        await p.keyboard.press('Enter');
      } else {
        await giocaNellaPagina(p, ['ì\r'], prima, {});
      }
      await aspetta(p, (r) => richiesteIn(r.slice(prima)) === 4, 'la quarta richiesta');
      await premi(p, '|\r');
      const righe = (await aspetta(p, (r) => r.slice(prima).some((riga) => riga.startsWith('Lettere gia\' inserite: ')),
        'l\'elenco')).slice(prima);
      const mascherate = righe.filter((_, i) => i > 0 && righe[i - 1].includes('La parola e\' di '));
      const elenco = righe.find((riga) => riga.startsWith('Lettere gia\' inserite: '));
      if (mascherate.join(' ') !== '_____ _____ ____à ____à' || elenco !== 'Lettere gia\' inserite: èaì' ||
          righe.filter((riga) => riga === '______').length !== 1 || righe.includes('|/   |')) {
        throw new Error(`la partita con le accentate:\n${righe.join('\n')}`);
      }
      // Accenti distinti: dalla prossima parola "a" non scopre piu' "à".
      await premi(p, '\x03');
      await aspettaFine(p);
      await p.click('#accenti');
      prima = (await righeDi(p)).length;
      await p.click('#ricomincia');
      await giocaNellaPagina(p, ['a\r', 'à\r'], prima);
      const distinte = await aspetta(p, (r) => richiesteIn(r.slice(prima)) === 3, 'le mosse con gli accenti distinti');
      const dopo = distinte.slice(prima);
      const righeDopo = dopo.filter((_, i) => i > 0 && dopo[i - 1].includes('La parola e\' di '));
      if (righeDopo.join(' ') !== '_____ _____ ____à') {
        throw new Error(`con gli accenti distinti:\n${dopo.join('\n')}`);
      }
      // Una lista senza parole: la pagina lo dice appena scelta.
      await scegliParole(p, vuota.percorso);
      const vuotaDetto = await p.$eval('#stato', (e) => e.textContent);
      if (!vuotaDetto.includes('"vuota.txt" non contiene parole')) {
        throw new Error(`scelta una lista vuota, lo stato dice "${vuotaDetto}"`);
      }
      // Piu' parole di quelle che possono uscire: la pagina lo dice.
      await scegliParole(p, troppe.percorso);
      const troppeDetto = await p.$eval('#stato', (e) => e.textContent);
      if (!troppeDetto.includes('"troppe.txt" (1048577: ne escono solo le prime 1048576)')) {
        throw new Error(`scelta una lista di 1048577 parole, lo stato dice "${troppeDetto}"`);
      }
      return p;
    } finally {
      lista.butta();
      vuota.butta();
      troppe.butta();
    }
  },

  async ogniParolaDellaLista() {
    const tre = fileDiParole('tre.txt', 'cane\n\ngatto topo\r\n');
    try {
      const p = await apri();
      await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
      // L'orologio avanza di un secondo a ogni partita, quando lo dice la prova.
      await p.evaluate((s) => {
        window.secondoFinto = s;
        Date.now = () => window.secondoFinto * 1000;
      }, secondo);
      await scegliParole(p, tre.percorso);
      const detto = await p.$eval('#stato', (e) => e.textContent);
      if (!detto.includes('"tre.txt" (3 parole)')) {
        throw new Error(`scelta la lista, lo stato dice "${detto}"`);
      }
      await premi(p, '\x03');
      await aspettaFine(p);
      const prima = (await righeDi(p)).length;
      await p.click('#ricomincia');
      const svelate = [];
      for (let partita = 1; partita <= 12; partita++) {
        await aspetta(p, (r) => richiesteIn(r.slice(prima)) === 9 * partita - 8, `la partita ${partita}`);
        await p.evaluate(() => window.terminale.paste('1\n2\n3\n4\n5\n6\n7\n8\n'));
        const righe = await aspetta(p, (r) => r.slice(prima).filter((riga) => riga.startsWith('La parola era: ')).length === partita,
          `la fine della partita ${partita}`);
        svelate.push(righe.slice(prima).filter((riga) => riga.startsWith('La parola era: ')).pop().slice(15));
        await p.evaluate(() => {
          window.secondoFinto += 1;
        });
        await p.evaluate((ancora) => window.terminale.paste(ancora), partita < 12 ? 's\n' : 'n\n');
      }
      if (await aspettaFine(p) !== 0 || ['cane', 'gatto', 'topo'].some((parola) => !svelate.includes(parola)) ||
          svelate.some((parola) => !['cane', 'gatto', 'topo'].includes(parola))) {
        throw new Error(`in 12 partite sono uscite: ${svelate.join(' ')}`);
      }
      return p;
    } finally {
      tre.butta();
    }
  },

  // Le licenze: il testo della GPL mostrato e' LICENSE, byte per byte (anche < e &), e aprirle
  // non rimpicciolisce il terminale.
  async licenze() {
    const p = await apri();
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    const prima = await p.evaluate(() => [window.terminale.rows, window.terminale.cols]);
    await p.click('#licenze summary');
    await new Promise((r) => setTimeout(r, 500));
    const [dopo, testo] = await p.evaluate(() => [[window.terminale.rows, window.terminale.cols],
      [...document.querySelectorAll('#licenze pre')].pop().textContent]);
    if (testo !== readFileSync(join(qui, '..', '..', 'LICENSE'), 'utf8')) {
      throw new Error('il testo della licenza mostrato non e\' LICENSE');
    }
    if (dopo[0] < prima[0] || dopo[1] !== prima[1]) {
      throw new Error(`con le licenze aperte il terminale passa da ${prima} a ${dopo}`);
    }
    return p;
  },
  // Ctrl-C con del testo selezionato copia (la "e" di "La parola e' di") e il gioco va avanti;
  // Ctrl-V incolla quella "e" nella riga (nessun ^V al gioco), e con Invio e' la mossa.
  async copiaEIncolla() {
    const p = await apri();
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    await p.evaluate(() => {
      window.copiato = null;
      document.addEventListener('copy', (e) => { window.copiato = e.clipboardData.getData('text/plain'); });
      const b = window.terminale.buffer.active;
      for (let y = 0; y < b.length; y++) {
        const x = b.getLine(y).translateToString(true).indexOf("parola e' di");
        if (x >= 0) {
          window.terminale.select(x + 7, y, 1);
          break;
        }
      }
    });
    const selezione = await p.evaluate(() => window.terminale.getSelection());
    await p.keyboard.down('Control');
    await p.keyboard.press('c');
    await p.keyboard.up('Control');
    await new Promise((r) => setTimeout(r, 300));
    const [copiato, stato] = await p.evaluate(() => [window.copiato, document.body.dataset.stato ?? null]);
    if (selezione !== 'e' || copiato !== selezione || stato !== null) {
      throw new Error(`copiato ${JSON.stringify(copiato)} invece di ${JSON.stringify(selezione)}, stato ${stato}`);
    }
    await p.evaluate(() => window.terminale.clearSelection());
    await p.keyboard.down('Control');
    await p.keyboard.press('v');
    await p.keyboard.up('Control');
    await new Promise((r) => setTimeout(r, 300));
    await premi(p, '\r');
    const righe = await aspetta(p, (r) => richiesteIn(r) === 2, 'la lettera incollata');
    if (righe.join('\n').includes('^V') || !righe.join('\n').includes('inserite: e\n')) {
      throw new Error(`Ctrl-V non ha incollato la "e":\n${righe.slice(-14).join('\n')}`);
    }
    return p;
  },

  // Ogni programma comincia con il terminale nei suoi modi iniziali, qualunque cosa abbia
  // scritto una parola del programma di prima; i collegamenti non aprono niente.
  async ogniAvvioDaCapo() {
    const modi = fileDiParole('modi.txt', '\x1b[8m\x1b[?25l\x1b[?2004h\x1b[?1000h\x1b[?1049h\x1b(0\x1b]0;\n');
    const link = fileDiParole('link.txt', '\x1b]8;;https://example.invalid/\x07collegamento\x1b]8;;\x07\n');
    try {
      const p = await apri();
      const pagine = (await browser.pages()).length;
      const dialoghi = [];
      p.on('dialog', async (d) => {
        dialoghi.push(d.message());
        await d.dismiss();
      });
      // Gioca una partita persa con le parole del file (la parola si vede intera) e risponde "n".
      const perdiCon = async (file) => {
        await scegliParole(p, file.percorso);
        await premi(p, '\x03');
        await aspettaFine(p);
        await p.click('#ricomincia');
        await aspetta(p, (r) => richiesteIn(r) >= 1, 'la prima richiesta');
        // Otto lettere che la parola non ha.
        await p.evaluate(() => window.terminale.paste('Q\nW\nZ\nX\nY\nK\nJ\nV\n'));
        await new Promise((r) => setTimeout(r, 1500));
      };
      await perdiCon(modi);
      await premi(p, 'n\r');
      await aspettaFine(p);
      const prima = await p.evaluate(() => window.terminale.buffer.normal.length);
      await p.click('#ricomincia');
      await aspetta(p, (r) => richiesteIn(r.slice(prima - 1)) >= 1, 'la richiesta del programma nuovo');
      const stato = await p.evaluate((da) => {
        const t = window.terminale;
        const b = t.buffer.active;
        let invisibili = 0;
        for (let y = da; y < b.length; y++) {
          const riga = b.getLine(y);
          for (let x = 0; x < t.cols; x++) {
            const c = riga.getCell(x);
            invisibili += c && c.getChars() !== '' && c.isInvisible() ? 1 : 0;
          }
        }
        return { schermo: b.type, incolla: t.modes.bracketedPasteMode, mouse: t.modes.mouseTrackingMode,
          cursoreNascosto: t._core.coreService.isCursorHidden, invisibili,
          // Il set di caratteri normale: "q" resta "q", non una linea del disegno.
          ultima: b.getLine(b.baseY + b.cursorY).translateToString(true) };
      }, prima);
      if (stato.schermo !== 'normal' || stato.incolla || stato.mouse !== 'none' || stato.cursoreNascosto ||
          stato.invisibili > 0 || !stato.ultima.includes('inserite:')) {
        throw new Error(`il programma nuovo comincia con ${JSON.stringify(stato)}`);
      }
      // L'incolla arriva al gioco anche dopo una parola che aveva acceso l'incolla delimitato.
      await p.evaluate(() => window.terminale.paste('e\n'));
      await aspetta(p, (r) => r.join('\n').includes('inserite: e'), 'la lettera incollata');
      // Il collegamento di una parola, cliccato, non apre niente e non chiede niente.
      await perdiCon(link);
      const dove = await p.evaluate(() => {
        const t = window.terminale;
        const b = t.buffer.active;
        for (let y = b.viewportY; y < b.viewportY + t.rows; y++) {
          const x = b.getLine(y).translateToString(true).indexOf('collegamento');
          if (x >= 0) {
            const s = document.querySelector('.xterm-screen').getBoundingClientRect();
            return [s.left + (x + 3.5) * s.width / t.cols, s.top + (y - b.viewportY + 0.5) * s.height / t.rows];
          }
        }
        return null;
      });
      if (!dove) {
        throw new Error('il collegamento non e\' sullo schermo');
      }
      await p.mouse.move(dove[0], dove[1]);
      await new Promise((r) => setTimeout(r, 300));
      await p.mouse.click(dove[0], dove[1]);
      await new Promise((r) => setTimeout(r, 500));
      if (dialoghi.length > 0 || (await browser.pages()).length > pagine) {
        throw new Error(`il collegamento ha aperto qualcosa; dialoghi: ${dialoghi}`);
      }
      return p;
    } finally {
      modi.butta();
      link.butta();
    }
  },

  // Tab e Maiusc-Tab portano il fuoco fuori dal terminale, ai comandi della pagina, e indietro.
  async tabNonIntrappola() {
    const p = await apri();
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    const fuoco = () => p.evaluate(() => document.activeElement?.id || document.activeElement?.className || '');
    await p.keyboard.press('Tab');
    const avanti = await fuoco();
    await p.keyboard.down('Shift');
    await p.keyboard.press('Tab');
    await p.keyboard.up('Shift');
    const indietro = await fuoco();
    await p.keyboard.down('Shift');
    await p.keyboard.press('Tab');
    await p.keyboard.up('Shift');
    const ancoraIndietro = await fuoco();
    const righe = await righeDi(p);
    if (avanti.includes('xterm') || !indietro.includes('xterm-helper-textarea') || ancoraIndietro.includes('xterm') ||
        righe[righe.length - 1].includes('\t') || (await p.evaluate(() => window.terminale.buffer.active.cursorX)) !==
        righe[righe.length - 1].length + 1) {
      throw new Error(`fuoco: dopo Tab "${avanti}", dopo Maiusc-Tab "${indietro}", poi "${ancoraIndietro}"`);
    }
    return p;
  },

  // Sul telefono la riga del cursore resta sopra il piede, anche quando lo stato va a capo
  // (parole scelte a meta' partita, programma finito).
  async rigaInVista() {
    const mie = fileDiParole('un_nome_di_file_lungo_per_andare_a_capo.txt', 'casa\n');
    try {
      let ultima = null;
      for (const [width, height] of [[360, 640], [390, 844]]) {
        const p = await apri({ viewport: { width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3 } });
        ultima = p;
        await aspetta(p, (r) => richiesteIn(r) === 1, `la prima richiesta a ${width}x${height}`);
        // Tre errori riempiono lo schermo: il cursore e' sull'ultima riga del terminale.
        await p.evaluate(() => window.terminale.paste('1\n2\n3\n'));
        await aspetta(p, (r) => richiesteIn(r) === 4, 'tre turni');
        await scegliParole(p, mie.percorso);
        await new Promise((r) => setTimeout(r, 500));
        const aMeta = await cursoreEPiede(p);
        await premi(p, '\x03');
        await aspettaFine(p);
        await new Promise((r) => setTimeout(r, 500));
        const allaFine = await cursoreEPiede(p);
        for (const [quando, v] of [['a meta\' partita', aMeta], ['alla fine', allaFine]]) {
          if (v.fondo > v.piede + 0.5 || v.fondo > v.riquadro + 0.5) {
            throw new Error(`${width}x${height} ${quando}: il cursore finisce a ${v.fondo} px, il piede comincia a ${v.piede}`);
          }
        }
        if (width === 360) {
          await p.close();
        }
      }
      return ultima;
    } finally {
      mie.butta();
    }
  },

  // Il file unico porta la sua icona dentro di se' (data:, che la CSP lascia caricare):
  // servito da un sito, non fa chiedere /favicon.ico ne' altro.
  async iconaDentro() {
    const p = await apri();
    const icona = await p.evaluate(async () => {
      const link = document.querySelector('link[rel~=icon]');
      if (!link || !link.href.startsWith('data:image/svg+xml')) {
        return link ? [-1, link.href] : null;
      }
      const img = new Image();
      img.src = link.href;
      await img.decode();
      return [img.naturalWidth, atob(link.href.split(',')[1])];
    });
    // Il sito ha invece le sue icone PNG accanto alla pagina.
    const attesa = suSito ? icona?.[1]?.endsWith('/icona-192.png')
      : icona?.[0] > 0 && icona[1] === readFileSync(join(qui, '..', '..', 'data', 'impiccato.svg'), 'utf8');
    if (!attesa) {
      throw new Error(`icona della pagina: ${icona?.[0]}`);
    }
    if (!suSito) {
      const servitore = await servi(cartellaWeb);
      try {
        const q = await browser.newPage();
        await q.goto(`${servitore.indirizzo}impiccato.html`, { waitUntil: 'load' });
        await new Promise((r) => setTimeout(r, 1500));
        await q.close();
        const chieste = servitore.richieste().filter((r) => !r.endsWith('/impiccato.html'));
        if (chieste.length > 0) {
          throw new Error(`richieste oltre alla pagina: ${chieste}`);
        }
      } finally {
        await servitore.butta();
      }
    }
    return p;
  },

  // L'uscita aspetta il terminale: 200 000 lettere su una riga danno tutti i turni (una
  // richiesta per lettera, niente buttato) e finiscono a una richiesta; un tasto premuto nel
  // mezzo si vede entro mezzo secondo (il gioco non corre avanti al terminale). Durante un
  // milione di lettere Ctrl-C si vede entro mezzo secondo, e quello che aspettava ancora di
  // essere scritto non si scrive piu'.
  async uscitaCheAspetta() {
    const p = await apri();
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    await p.evaluate(() => {
      const t = window.terminale;
      const scrivi = t.write.bind(t);
      const decodifica = new TextDecoder('latin1');
      window.richiesteScritte = 0;
      window.scritti = null;  // si raccolgono solo dopo l'ultimo Ctrl-C
      let resto = '';
      const richiesta = "per vedere le lettere gia' inserite: ";
      t.write = (dati, fatto) => {
        // Una richiesta spezzata fra due scritture si conta una volta, in quella dove finisce.
        const testo = typeof dati === 'string' ? dati : decodifica.decode(dati);
        const unito = resto + testo;
        for (let i = unito.indexOf(richiesta); i >= 0; i = unito.indexOf(richiesta, i + 1)) {
          window.richiesteScritte += i + richiesta.length > resto.length ? 1 : 0;
        }
        resto = unito.slice(-(richiesta.length - 1));
        window.scritti?.push(testo);
        // Il gioco non scrive mai una x: e' l'eco del tasto premuto nel mezzo.
        scrivi(dati, testo.includes('x') ? () => {
          window.xVista ??= performance.now();
          fatto?.();
        } : fatto);
      };
    });
    const n = Number(process.env.LETTERE ?? 200000);
    await p.evaluate((n) => {
      window.terminale.paste('a'.repeat(n) + '\n');
      setTimeout(() => {
        window.xPremuta = performance.now();
        window.terminale.input('x');
      }, 1000);
    }, n);
    await p.waitForFunction((n) => {
      const b = window.terminale.buffer.active;
      // Con la x in fondo se e' arrivata solo dopo tutta l'uscita: lo dice il controllo dopo.
      return window.richiesteScritte >= n &&
        /inserite:( x)?$/.test(b.getLine(b.baseY + b.cursorY).translateToString(true).trimEnd());
    }, { timeout: 120000, polling: 200 }, n).catch(async (errore) => {
      throw new Error(`${errore.message}: ${await p.evaluate(() => [window.richiesteScritte,
        JSON.stringify(window.terminale.buffer.active.getLine(window.terminale.buffer.active.baseY +
          window.terminale.buffer.active.cursorY).translateToString(true))])} richieste scritte`);
    });
    const [scritte, eco] = await p.evaluate(() => [window.richiesteScritte, window.xVista - window.xPremuta]);
    // Una richiesta per lettera (la prima c'era gia').
    if (scritte !== n) {
      throw new Error(`${scritte} richieste scritte per ${n} lettere`);
    }
    console.log(`     ${n} lettere giocate; la x premuta nel mezzo vista dopo ${eco.toFixed(0)} ms`);
    if (!(eco <= 500)) {
      throw new Error(`la x premuta durante l'uscita si e' vista dopo ${eco.toFixed(0)} ms`);
    }
    // Ctrl-C presto, mentre l'eco del milione di lettere e l'uscita del gioco sono ancora in coda.
    await p.evaluate(() => window.terminale.paste('b'.repeat(1000000) + '\n'));
    await new Promise((r) => setTimeout(r, 300));
    const prima = Date.now();
    await premi(p, '\x03');
    await p.waitForFunction(() => {
      const b = window.terminale.buffer.active;
      return b.getLine(b.baseY + b.cursorY).translateToString(true).includes('^C');
    }, { timeout: 20000, polling: 10 });
    const dopo = Date.now() - prima;
    console.log(`     Ctrl-C visto dopo ${dopo} ms`);
    if (dopo > 500 || await aspettaFine(p) !== 130) {
      throw new Error(`Ctrl-C si e' visto dopo ${dopo} ms`);
    }
    // Ctrl-C subito dietro a un milione di lettere: dopo il tasto il terminale riceve solo "^C".
    await p.click('#ricomincia');
    await aspetta(p, (r) => r[r.length - 1].endsWith('inserite:'), 'la prima richiesta del nuovo avvio');
    const dopoCtrlC = await p.evaluate(async () => {
      window.terminale.paste('c'.repeat(1000000) + '\n');
      window.scritti = [];
      window.terminale.input('\x03');
      while (document.body.dataset.stato === undefined) {
        await new Promise((r) => setTimeout(r, 10));
      }
      await new Promise((r) => setTimeout(r, 500));
      return window.scritti.join('');
    });
    if (dopoCtrlC !== '^C') {
      throw new Error(`dopo Ctrl-C il terminale ha ricevuto ${dopoCtrlC.length} caratteri: ` +
        `${JSON.stringify(dopoCtrlC.slice(0, 40))}...`);
    }
    return p;
  },

  // La pagina ferma non lavora: 10 s dopo l'ultimo tasto il suo renderer usa al piu' l'1% di un
  // core, alla richiesta di una lettera, a "Premere un tasto" e a programma finito.
  async aRiposo() {
    const vuoto = fileDiParole('vuote.txt', ' \n');
    try {
      const p = await apri();
      await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
      const renderer = await rendererDellaPagina(browser, p);
      const misura = async (stato) => {
        await new Promise((r) => setTimeout(r, 10500));
        const prima = secondiDi(renderer);
        await new Promise((r) => setTimeout(r, 10000));
        const parte = (secondiDi(renderer) - prima) / 10;
        console.log(`     ${stato}: ${(parte * 100).toFixed(1)}% di un core`);
        if (parte > 0.01) {
          throw new Error(`a riposo, ${stato}, la pagina usa il ${(parte * 100).toFixed(1)}% di un core`);
        }
      };
      await misura('alla richiesta');
      await scegliParole(p, vuoto.percorso);
      await premi(p, '\x03');
      await aspettaFine(p);
      await p.click('#ricomincia');
      await aspetta(p, (r) => r[r.length - 1].endsWith('continuare . . .'), 'la richiesta del tasto');
      await misura('a "Premere un tasto"');
      await premi(p, 'q');
      await aspettaFine(p);
      await misura('a programma finito');
      return p;
    } finally {
      vuoto.butta();
    }
  },

  // Il sito si gioca senza il suo servitore: alla prima visita il lavoratore del servizio
  // conserva i file; spento il servitore, la pagina riaperta (dalla cartella e da index.html)
  // gioca un turno. Qui la rete manca davvero (il servitore non c'e' piu'), anche dove il
  // browser non sa imitarne la mancanza.
  async giocaSenzaServitore() {
    if (!suSito) {
      throw new Error('solo con --sito');
    }
    const p = await apri();
    await p.evaluate(() => navigator.serviceWorker.ready);
    await p.goto(indirizzo);
    if (!await p.evaluate(() => navigator.serviceWorker.controller !== null)) {
      throw new Error('la pagina riaperta non e\' del lavoratore del servizio');
    }
    const chieste = servitore.richieste().length;
    await servitore.ferma();
    for (const dove of [indirizzo, `${indirizzo}index.html`]) {
      await p.goto(dove);
      await aspetta(p, (r) => richiesteIn(r) === 1, `la prima richiesta di ${dove} senza servitore`);
      await premi(p, 'e\r');
      await aspetta(p, (r) => richiesteIn(r) === 2 && r.some((riga) => /^[_e]+$/.test(riga)), 'il turno giocato');
    }
    if (servitore.richieste().length !== chieste) {
      throw new Error('richieste al servitore spento');
    }
    return p;
  },

  // Il lettore di schermo si accende dalla pagina.
  async lettoreDiSchermo() {
    const p = await apri();
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    // Chi arriva con un lettore di schermo sente subito, dal terminale che ha il fuoco, che
    // c'e' "Lettore di schermo"; la casella ha la sua spiegazione.
    const [etichetta, spiegazione] = await p.evaluate(() => [document.activeElement.getAttribute('aria-label'),
      document.getElementById(document.getElementById('lettore').getAttribute('aria-describedby'))?.textContent]);
    if (!etichetta?.includes('Lettore di schermo') || !spiegazione?.includes('Lettore di')) {
      throw new Error(`etichetta del terminale "${etichetta}", spiegazione "${spiegazione}"`);
    }
    await p.click('#lettore');
    const acceso = await p.evaluate(() => window.terminale.options.screenReaderMode &&
      document.querySelector('.xterm-accessibility') !== null);
    if (!acceso) {
      throw new Error('il modo per il lettore di schermo non si e\' acceso');
    }
    return p;
  },

  // La pagina intera sta nel bilancio, e dichiara lingua, titolo e un solo selettore di file.
  async dimensioniEIntestazione() {
    const byte = statSync(pagina).size;
    console.log(`     ${basename(pagina)}: ${byte} byte (al piu' ${dimensioneMassima})`);
    if (byte > dimensioneMassima) {
      throw new Error(`${byte} byte`);
    }
    const p = await apri();
    const [lingua, titolo, file, csp] = await p.evaluate(() => [document.documentElement.lang, document.title,
      document.querySelectorAll('input[type=file]').length,
      document.querySelector('meta[http-equiv="Content-Security-Policy"]').content]);
    if (lingua !== 'it' || titolo !== 'Impiccato' || file !== 1) {
      throw new Error(`lang=${lingua}, title=${titolo}, ${file} selettori di file`);
    }
    // Il file unico non registra nessun lavoratore e non chiede nessun manifesto (aperto dal
    // disco non chiede niente), il sito si'; tutti e due nominano l'archivio dei sorgenti, che
    // la costruzione ha scritto accanto.
    const testo = readFileSync(pagina, 'utf8');
    const [manifesti, archivio] = await p.evaluate(() => [document.querySelectorAll('link[rel=manifest]').length,
      document.getElementById('sorgenti').getAttribute('href')]);
    const registra = testo.includes('serviceWorker.register');
    if (manifesti !== (suSito ? 1 : 0) || registra !== suSito ||
        !/^[\w.-]+\.tar\.gz$/.test(archivio) || !statSync(join(dirname(pagina), archivio)).isFile()) {
      throw new Error(`${manifesti} manifesti, lavoratore del servizio ${registra}, ` +
        `archivio dei sorgenti ${archivio}`);
    }
    // Il terminale ha il fuoco appena aperta la pagina, almeno 80 colonne in una finestra larga
    // 1000 px e uno storico per una serata di partite (una partita e' meno di 200 righe).
    await aspetta(p, (r) => richiesteIn(r) === 1, 'la prima richiesta');
    const [fuoco, colonne, storico] = await p.evaluate(() => [document.activeElement?.className ?? '',
      window.terminale.cols, window.terminale.options.scrollback]);
    if (!fuoco.includes('xterm-helper-textarea') || colonne < 80 || storico < 10000) {
      throw new Error(`fuoco su "${fuoco}", ${colonne} colonne, storico di ${storico} righe`);
    }
    // Il file unico ha tutto dentro di se': niente parti da scaricare, nessuna barra. Il sito,
    // caricato, nemmeno.
    const [parti, barra] = await p.evaluate(() => [document.getElementById('parti') !== null,
      document.getElementById('avanzamento').hidden]);
    if (parti !== suSito || !barra) {
      throw new Error(`parti fuori dalla pagina: ${parti}; barra del caricamento nascosta: ${barra}`);
    }
    // La CSP ha proprio queste direttive, con questi valori: gli script del file unico solo per
    // impronta (tre: il modulo, la pagina, il terminale), quelli del sito dal sito (e per impronta quello che registra il lavoratore), piu'
    // il modulo WebAssembly; niente <base> ne' form; le immagini del file unico dentro di lui;
    // le parti, le immagini, il lavoratore e il manifesto del sito dal sito stesso.
    const direttive = Object.fromEntries(csp.split(';').map((d) => d.trim().split(/\s+/))
      .map(([nome, ...valori]) => [nome, valori.join(' ')]));
    const attese = {
      'default-src': "'none'", 'style-src': "'unsafe-inline'", 'base-uri': "'none'", 'form-action': "'none'",
      ...(suSito ? {
        'script-src': /^'self' 'sha256-[A-Za-z0-9+/]+=*' 'wasm-unsafe-eval'$/, 'connect-src': "'self'",
        'img-src': "'self'", 'worker-src': "'self'", 'manifest-src': "'self'",
      } : { 'script-src': /^('sha256-[A-Za-z0-9+/]+=*' ){3}'wasm-unsafe-eval'$/, 'img-src': 'data:' }),
    };
    const diverse = Object.keys({ ...attese, ...direttive }).filter((nome) => (attese[nome] instanceof RegExp
      ? !attese[nome].test(direttive[nome] ?? '') : attese[nome] !== direttive[nome]));
    if (diverse.length > 0) {
      throw new Error(`CSP: le direttive ${diverse.join(', ')} non sono quelle attese in ${csp}`);
    }
    return p;
  },
};

let sbagliate = 0;
// L'elenco delle prove, con dove ciascuna non gira e perche': lo stesso da cui
// tests/web/prove_web.cmake fa i test di CTest. Una prova scritta qui e non nell'elenco, o il
// contrario, e' un errore: non resterebbe fuori da CTest senza che nessuno lo sappia.
const elenco = JSON.parse(readFileSync(join(qui, 'prove_della_pagina.json'), 'utf8'));
const soloNelCodice = Object.keys(prove).filter((n) => !(n in elenco));
const soloNellElenco = Object.keys(elenco).filter((n) => !(n in prove));
if (soloNelCodice.length + soloNellElenco.length > 0) {
  console.log(`NO   l'elenco tests/web/prove_della_pagina.json non e' quello delle prove: ` +
    `mancano ${soloNelCodice.join(' ') || 'nessuna'}, in piu' ${soloNellElenco.join(' ') || 'nessuna'}`);
  sbagliate++;
}
// Perche' una prova non gira nel browser di adesso, o null se ci gira.
function nonQui(nome) {
  const { soloChromium, nonInWebKit, soloSito } = elenco[nome] ?? {};
  if ((inFirefox || inWebKit) && soloChromium) {
    return `solo in Chromium: ${soloChromium}`;
  }
  if (inWebKit && nonInWebKit) {
    return `non in WebKit: ${nonInWebKit}`;
  }
  return soloSito && !suSito ? 'solo per il sito' : null;
}
const nomi = scelte.length > 0 ? scelte : Object.keys(prove).filter((n) => nonQui(n) === null);
for (const nome of nomi) {
  let problemi = [];
  try {
    if (!(nome in prove)) {
      throw new Error('prova sconosciuta');
    }
    if (nonQui(nome) !== null) {
      throw new Error(nonQui(nome));
    }
    const p = await prove[nome]();
    problemi = await p.problemi();
    await p.close();
  } catch (e) {
    problemi.push(e.message);
  }
  console.log(`${problemi.length === 0 ? 'ok  ' : 'NO  '} ${nome}`);
  for (const problema of problemi) {
    console.log('     ' + problema.replace(/\n/g, '\n     '));
  }
  sbagliate += problemi.length > 0 ? 1 : 0;
}
await browser.close();
await servitore?.butta();
process.exitCode = sbagliate > 0 ? 1 : 0;

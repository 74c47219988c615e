// WebKitGTK (il motore di ogni browser dell'iPhone) per le prove della pagina: WebKitWebDriver,
// con WebDriver classico, avvia il suo MiniBrowser in uno schermo Xvfb tutto suo. Qui c'e' un
// cliente WebDriver minimo e, sopra, le poche funzioni di una pagina di puppeteer che le prove
// usano, con lo stesso nome, perche' le stesse prove girino anche qui.
//
// Quello che WebDriver classico non sa fare, e come si fa qui:
// - niente script prima di quelli della pagina (evaluateOnNewDocument): quelli dati girano
//   subito dopo il caricamento, come aggiunte;
// - niente console, richieste ed eccezioni da ascoltare: gli errori e le violazioni della CSP
//   si raccolgono nella pagina, dal caricamento in poi;
// - il selettore di file del sistema non si apre: il file va nell'<input type="file">, come fa
//   WebDriver ("Element Send Keys"), e la pagina riceve il suo "change".
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createServer } from 'node:net';

const binario = process.env.WEBKIT_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const attesa = (ms) => new Promise((r) => setTimeout(r, ms));

// I tasti di WebDriver per i nomi dei tasti di puppeteer.
const tasti = { Enter: '\uE007', Backspace: '\uE003', Tab: '\uE004', Escape: '\uE00C', Shift: '\uE008',
  Control: '\uE009', Alt: '\uE00A', Meta: '\uE03D' };
const tasto = (nome) => tasti[nome] ?? nome;

// Restituisce il numero di uno schermo Xvfb nuovo (scelto da Xvfb stesso, senza corse con
// altre prove che girano insieme) e il suo processo.
async function schermoVirtuale() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1400x1000x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const numero = await new Promise((trovato, fallito) => {
    let detto = '';
    xvfb.stdio[3].on('data', (d) => {
      detto += d.toString();
      if (detto.includes('\n')) {
        trovato(detto.trim());
      }
    });
    xvfb.on('error', fallito);
    xvfb.on('exit', (stato) => fallito(new Error(`Xvfb e' uscito con ${stato}`)));
  });
  return { schermo: `:${numero}`, xvfb };
}

// Restituisce una porta TCP libera su 127.0.0.1 (il pilota non sa sceglierla da solo).
const portaLibera = () => new Promise((trovata) => {
  const s = createServer();
  s.listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => trovata(port));
  });
});

// Avvia Xvfb e WebKitWebDriver; restituisce un "browser" con newPage() e close().
export async function lanciaWebKit() {
  const { schermo, xvfb } = await schermoVirtuale();
  const porta = await portaLibera();
  const pilota = spawn(process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver', [`--port=${porta}`],
    { stdio: 'ignore', env: { ...process.env, DISPLAY: schermo } });
  const base = `http://127.0.0.1:${porta}`;

  // Una richiesta al pilota; restituisce il suo "value", o lancia il suo errore.
  async function chiedi(metodo, via, corpo) {
    const risposta = await fetch(base + via, {
      method: metodo,
      headers: { 'Content-Type': 'application/json' },
      body: corpo === undefined ? undefined : JSON.stringify(corpo),
    });
    const { value } = await risposta.json();
    if (!risposta.ok) {
      throw new Error(`WebDriver ${via.replace(/\/session\/[^/]+/, '')}: ${value.error}: ${value.message}`);
    }
    return value;
  }

  for (let volta = 0; ; volta++) {
    try {
      await chiedi('GET', '/status');
      break;
    } catch (e) {
      if (volta === 100) {
        throw new Error(`WebKitWebDriver non risponde: ${e.message}`);
      }
      await attesa(50);
    }
  }

  // Una sessione sola (il pilota non ne tiene due), una finestra per pagina: ogni comando di
  // una pagina passa prima alla sua finestra.
  let sessione = null;
  let corrente = null;
  let aperte = 0;

  async function newPage() {
    let maniglia;
    if (sessione === null) {
      ({ sessionId: sessione } = await chiedi('POST', '/session', { capabilities: { alwaysMatch: {
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: binario, args: ['--automation'] },
      } } }));
      maniglia = await chiedi('GET', `/session/${sessione}/window`);
    } else {
      ({ handle: maniglia } = await chiedi('POST', `/session/${sessione}/window/new`, { type: 'window' }));
    }
    corrente = null;
    aperte++;
    const sessionId = sessione;
    const s = (via) => `/session/${sessionId}${via}`;
    const comando = async (metodo, via, corpo) => {
      if (corrente !== maniglia) {
        await chiedi('POST', s('/window'), { handle: maniglia });
        corrente = maniglia;
      }
      return chiedi(metodo, s(via), corpo);
    };
    const dopoIlCaricamento = [];
    const esegui = (script, args) => comando('POST', '/execute/sync', { script, args });
    // Come in puppeteer: una funzione con i suoi argomenti, o il testo di uno script.
    const evaluate = (funzione, ...args) => (typeof funzione === 'string' ? esegui(funzione, [])
      : esegui(`return (${funzione}).apply(null, arguments);`, args));
    const elemento = async (selettore) =>
      Object.values(await comando('POST', '/element', { using: 'css selector', value: selettore }))[0];
    const azioni = (passi) => comando('POST', '/actions', { actions: [{ type: 'key', id: 'tastiera', actions: passi }] });

    const p = {
      async evaluateOnNewDocument(funzione, ...args) {
        dopoIlCaricamento.push([funzione, args]);
      },
      // La parte della pagina grande come chiesto: la finestra ha in piu' la barra del
      // MiniBrowser, che si misura e si aggiunge.
      async setViewport({ width, height }) {
        let finestra = { width, height };
        for (let volta = 0; volta < 5; volta++) {
          await comando('POST', '/window/rect', finestra);
          // La pagina prende la misura nuova un poco dopo: vale quando due letture concordano.
          let [w, h] = [-1, -1];
          for (let lettura = 0; lettura < 40; lettura++) {
            const [nw, nh] = await evaluate(() => [window.innerWidth, window.innerHeight]);
            if (nw === w && nh === h) {
              break;
            }
            [w, h] = [nw, nh];
            await attesa(50);
          }
          if (w === width && h === height) {
            return;
          }
          finestra = { width: finestra.width + width - w, height: finestra.height + height - h };
        }
        throw new Error(`la pagina non si fa di ${width}x${height}`);
      },
      async goto(indirizzo) {
        await comando('POST', '/url', { url: indirizzo });
        // Gli errori e le violazioni della CSP, da qui in poi.
        await evaluate(() => {
          window.erroriDellaPagina = [];
          window.addEventListener('error', (e) => window.erroriDellaPagina.push(`eccezione: ${e.message}`));
          window.addEventListener('unhandledrejection', (e) => window.erroriDellaPagina.push(`promessa: ${e.reason}`));
        });
        for (const [funzione, args] of dopoIlCaricamento) {
          await evaluate(funzione, ...args);
        }
      },
      evaluate,
      async $eval(selettore, funzione, ...args) {
        return esegui(`return (${funzione}).apply(null, [document.querySelector(arguments[0]), ...arguments[1]]);`,
          [selettore, args]);
      },
      async click(selettore) {
        await comando('POST', `/element/${await elemento(selettore)}/click`, {});
      },
      async focus(selettore) {
        await evaluate((sel) => document.querySelector(sel).focus(), selettore);
      },
      async waitForFunction(funzione, { timeout = 15000 } = {}, ...args) {
        const fine = Date.now() + timeout;
        while (!(await evaluate(funzione, ...args))) {
          if (Date.now() > fine) {
            throw new Error(`non e' mai stato vero: ${String(funzione).slice(0, 100)}`);
          }
          await attesa(30);
        }
      },
      // Mette il file `percorso` nell'<input type="file"> `selettore`.
      async scegliFile(selettore, percorso) {
        await comando('POST', `/element/${await elemento(selettore)}/value`, { text: percorso });
      },
      keyboard: {
        press: (nome) => azioni([{ type: 'keyDown', value: tasto(nome) }, { type: 'keyUp', value: tasto(nome) }]),
        down: (nome) => azioni([{ type: 'keyDown', value: tasto(nome) }]),
        up: (nome) => azioni([{ type: 'keyUp', value: tasto(nome) }]),
        type: (testo) => azioni([...testo].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }])),
      },
      async screenshot({ path }) {
        writeFileSync(path, Buffer.from(await comando('GET', '/screenshot'), 'base64'));
      },
      async close() {
        aperte--;
        if (aperte === 0) {
          await chiedi('DELETE', s(''));
          sessione = null;
        } else {
          await comando('DELETE', '/window');
        }
        corrente = null;
      },
    };
    return p;
  }

  return {
    newPage,
    async close() {
      if (sessione !== null) {
        await chiedi('DELETE', `/session/${sessione}`).catch(() => {});
      }
      pilota.kill();
      xvfb.kill();
    },
  };
}

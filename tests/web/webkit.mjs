// WebKitGTK (il motore di ogni browser dell'iPhone) per le prove della pagina: WebKitWebDriver,
// con WebDriver classico, avvia il suo MiniBrowser in uno schermo Xvfb tutto suo. Il protocollo
// lo parla selenium-webdriver (il cliente di Selenium per node); qui sopra ci sono le poche
// funzioni di una pagina di puppeteer che le prove usano, con lo stesso nome, perche' le
// stesse prove girino anche qui.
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
import { Builder, By, Capabilities, Key } from 'selenium-webdriver';

const binario = process.env.WEBKIT_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const attesa = (ms) => new Promise((r) => setTimeout(r, ms));

// I tasti di WebDriver per i nomi dei tasti di puppeteer.
const tasti = { Enter: Key.ENTER, Backspace: Key.BACK_SPACE, Tab: Key.TAB, Escape: Key.ESCAPE, Shift: Key.SHIFT,
  Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META };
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
  for (let volta = 0; ; volta++) {
    try {
      await fetch(`${base}/status`);
      break;
    } catch (e) {
      if (volta === 100) {
        throw new Error(`WebKitWebDriver non risponde: ${e.message}`);
      }
      await attesa(50);
    }
  }

  // Una sessione sola (il pilota non ne tiene due), per tutte le pagine: la prima finestra resta
  // aperta, vuota, finche' il browser si chiude (chiudere l'ultima finestra chiuderebbe la
  // sessione, e ogni sessione nuova avvia un MiniBrowser nuovo: lento, e su una macchina carica
  // qualche volta non risponde piu'). Una finestra per pagina: ogni comando di una pagina passa
  // prima alla sua finestra.
  let pilotato = null;
  let riserva = null;
  let corrente = null;

  async function newPage() {
    if (pilotato === null) {
      pilotato = await new Builder().usingServer(base).withCapabilities(new Capabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: binario, args: ['--automation'] },
      })).build();
      riserva = await pilotato.getWindowHandle();
      corrente = riserva;
    }
    if (corrente !== riserva) {
      await pilotato.switchTo().window(riserva);
    }
    await pilotato.switchTo().newWindow('window');
    const maniglia = await pilotato.getWindowHandle();
    corrente = maniglia;
    const d = pilotato;
    // Il pilota, dopo essere passato alla finestra di questa pagina.
    const qui = async () => {
      if (corrente !== maniglia) {
        await d.switchTo().window(maniglia);
        corrente = maniglia;
      }
      return d;
    };
    const dopoIlCaricamento = [];
    // Come in puppeteer: una funzione con i suoi argomenti, o il testo di uno script.
    const evaluate = async (funzione, ...args) => (await qui()).executeScript(typeof funzione === 'string'
      ? funzione : `return (${funzione}).apply(null, arguments);`, ...args);
    const elemento = async (selettore) => (await qui()).findElement(By.css(selettore));
    const azioni = async (passi) => {
      let catena = (await qui()).actions();
      for (const [su, nome] of passi) {
        catena = su ? catena.keyUp(tasto(nome)) : catena.keyDown(tasto(nome));
      }
      await catena.perform();
    };

    const p = {
      async evaluateOnNewDocument(funzione, ...args) {
        dopoIlCaricamento.push([funzione, args]);
      },
      // La parte della pagina grande come chiesto: la finestra ha in piu' la barra del
      // MiniBrowser, che si misura e si aggiunge.
      async setViewport({ width, height }) {
        let finestra = { width, height };
        for (let volta = 0; volta < 5; volta++) {
          await (await qui()).manage().window().setRect(finestra);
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
        await (await qui()).get(indirizzo);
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
        return evaluate(`return (${funzione}).apply(null, [document.querySelector(arguments[0]), ...arguments[1]]);`,
          selettore, args);
      },
      async click(selettore) {
        await (await elemento(selettore)).click();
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
        await (await elemento(selettore)).sendKeys(percorso);
      },
      keyboard: {
        press: (nome) => azioni([[false, nome], [true, nome]]),
        down: (nome) => azioni([[false, nome]]),
        up: (nome) => azioni([[true, nome]]),
        type: (testo) => azioni([...testo].flatMap((c) => [[false, c], [true, c]])),
      },
      async screenshot({ path }) {
        writeFileSync(path, Buffer.from(await (await qui()).takeScreenshot(), 'base64'));
      },
      async close() {
        await (await qui()).close();
        corrente = null;
      },
    };
    return p;
  }

  return {
    newPage,
    async close() {
      if (pilotato !== null) {
        await pilotato.quit().catch(() => {});
      }
      pilota.kill();
      xvfb.kill();
    },
  };
}

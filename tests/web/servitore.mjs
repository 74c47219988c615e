// Un sito statico di prova: `python3 -m http.server` su 127.0.0.1, a una porta libera, con la
// cartella del sito in una sottocartella (come su un sito vero che non la mette in cima), e
// l'elenco delle richieste che gli sono arrivate.
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const sottocartella = 'gioco';

// Il servitore di http.server che manda i file .gz con "Content-Encoding: gzip", come certi siti
// configurati cosi': il browser li decomprime da se'.
const conCodifica = `import http.server, sys
class Servitore(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        if self.path.split("?")[0].endswith(".gz"):
            self.send_header("Content-Encoding", "gzip")
        super().end_headers()
http.server.test(Servitore, http.server.ThreadingHTTPServer, port=0, bind="127.0.0.1")`;

// Serve una copia di `cartella`; restituisce { indirizzo, radice, richieste, ferma }.
// `radice` e' la copia servita (si puo' cambiare mentre il servitore gira); `richieste()` i
// percorsi chiesti finora, come li scrive il servitore. Con `codificaGzip` i file .gz arrivano
// con "Content-Encoding: gzip".
export async function servi(cartella, { codificaGzip = false } = {}) {
  const cima = mkdtempSync(join(tmpdir(), 'impiccato-sito-'));
  const radice = join(cima, sottocartella);
  cpSync(cartella, radice, { recursive: true });
  const processo = spawn('python3', codificaGzip ? ['-u', '-c', conCodifica]
    : ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', cima, '0'],
  { stdio: ['ignore', 'pipe', 'pipe'], cwd: cima });
  const richieste = [];
  const risposte = [];
  let resto = '';
  processo.stderr.on('data', (dati) => {
    resto += dati.toString();
    const righe = resto.split('\n');
    resto = righe.pop();
    for (const riga of righe) {
      const richiesta = riga.match(/"([A-Z]+) (\S+) HTTP\/[\d.]+" (\d+)/);
      if (richiesta) {
        richieste.push(`${richiesta[1]} ${richiesta[2]}`);
        risposte.push({ percorso: richiesta[2], stato: Number(richiesta[3]) });
      }
    }
  });
  const porta = await new Promise((trovata, fallita) => {
    let detto = '';
    processo.stdout.on('data', (dati) => {
      detto += dati.toString();
      const porta = detto.match(/port (\d+)/);
      if (porta) {
        trovata(Number(porta[1]));
      }
    });
    processo.on('exit', (stato) => fallita(new Error(`http.server e' uscito con ${stato}: ${detto}`)));
  });
  let fermato = false;
  const cartelle = [sottocartella];
  return {
    indirizzo: `http://127.0.0.1:${porta}/${sottocartella}/`,
    radice,
    richieste: () => [...richieste],
    // Le risposte date finora: il percorso chiesto e lo stato HTTP (200, 304...).
    risposte: () => [...risposte],
    // Le richieste che non sono per una delle copie servite.
    fuori: () => richieste.filter((r) => !cartelle.some((c) => r.split(' ')[1].startsWith(`/${c}/`))),
    // Serve anche una copia di `altra` nella sottocartella `nome`, accanto alla prima; ne
    // restituisce l'indirizzo.
    accanto(nome, altra) {
      cpSync(altra, join(cima, nome), { recursive: true });
      cartelle.push(nome);
      return `http://127.0.0.1:${porta}/${nome}/`;
    },
    async ferma() {
      if (!fermato) {
        fermato = true;
        const finito = new Promise((fatto) => processo.on('exit', fatto));
        processo.kill();
        await finito;
      }
    },
    async butta() {
      await this.ferma();
      rmSync(cima, { recursive: true, force: true });
    },
  };
}

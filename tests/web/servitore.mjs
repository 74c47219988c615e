// Un sito statico di prova: `python3 -m http.server` su 127.0.0.1, a una porta libera, con la
// cartella del sito in una sottocartella (come su un sito vero che non la mette in cima), e
// l'elenco delle richieste che gli sono arrivate.
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { gzipSync } from 'node:zlib';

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

// Un sito statico di prova in node che guasta le risposte come un sito o una rete veri:
// `guasto(nome, volta)`, per il file `nome` chiesto per la `volta`-esima volta (da 1), dice
// null (il file com'e') o uno dei guasti: 'byte' (200 con gli stessi byte, uno cambiato in
// mezzo: un file copiato durante un aggiornamento), '404' (un aggiornamento a meta'),
// 'tagliato' (la lunghezza intera, meta' dei byte, poi la connessione chiusa), 'doppio' (un
// .gz compresso una seconda volta, con "Content-Encoding: gzip"), 'tipo' (tutto come
// application/octet-stream). Il guasto si cambia mentre il servitore gira (`guasto`), per
// aggiustare il sito. Le risposte hanno Last-Modified, e le domande con If-Modified-Since
// hanno 304, come da http.server.
export async function serviConGuasti(cartella, guasto) {
  const cima = mkdtempSync(join(tmpdir(), 'impiccato-sito-'));
  const radice = join(cima, sottocartella);
  cpSync(cartella, radice, { recursive: true });
  const tipi = { '.html': 'text/html', '.js': 'text/javascript', '.webmanifest': 'application/manifest+json',
    '.png': 'image/png', '.gz': 'application/gzip' };
  const volte = new Map();
  const risposte = [];
  const servitore = {
    guasto,
    radice,
    risposte: () => [...risposte],
    richieste: () => risposte.map((r) => `GET ${r.percorso}`),
    fuori: () => [],
  };
  const http = createServer((richiesta, risposta) => {
    const percorso = decodeURIComponent(new URL(richiesta.url, 'http://x').pathname);
    const nome = percorso.slice(`/${sottocartella}/`.length) || 'index.html';
    const file = join(radice, nome);
    const volta = (volte.get(nome) ?? 0) + 1;
    volte.set(nome, volta);
    const g = servitore.guasto?.(nome, volta) ?? null;
    const rispondi = (stato, intestazioni = {}, byte = null) => {
      risposte.push({ percorso, stato, guasto: g });
      risposta.writeHead(stato, intestazioni);
      risposta.end(byte);
    };
    if (!percorso.startsWith(`/${sottocartella}/`) || !existsSync(file) || statSync(file).isDirectory() || g === '404') {
      rispondi(404);
      return;
    }
    const data = statSync(file).mtime;
    const vista = richiesta.headers['if-modified-since'];
    if (g === null && vista && Math.floor(data.getTime() / 1000) <= Math.floor(Date.parse(vista) / 1000)) {
      rispondi(304);
      return;
    }
    let byte = readFileSync(file);
    const intestazioni = { 'Content-Type': g === 'tipo' ? 'application/octet-stream' : tipi[extname(nome)] ?? 'application/octet-stream',
      'Last-Modified': data.toUTCString() };
    if (g === 'byte') {
      byte = Buffer.from(byte);
      byte[byte.length >> 1] ^= 0x55;
    } else if (g === 'doppio' && nome.endsWith('.gz')) {
      byte = gzipSync(byte);
      intestazioni['Content-Encoding'] = 'gzip';
    }
    intestazioni['Content-Length'] = byte.length;
    if (g === 'tagliato') {
      risposte.push({ percorso, stato: 200, guasto: g });
      risposta.writeHead(200, intestazioni);
      risposta.write(byte.subarray(0, byte.length >> 1), () => risposta.destroy());
      return;
    }
    rispondi(200, intestazioni, byte);
  });
  await new Promise((pronto) => http.listen(0, '127.0.0.1', pronto));
  servitore.indirizzo = `http://127.0.0.1:${http.address().port}/${sottocartella}/`;
  let fermato = false;
  servitore.ferma = async () => {
    if (!fermato) {
      fermato = true;
      http.closeAllConnections();
      await new Promise((fatto) => http.close(fatto));
    }
  };
  servitore.butta = async () => {
    await servitore.ferma();
    rmSync(cima, { recursive: true, force: true });
  };
  return servitore;
}

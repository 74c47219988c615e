#!/usr/bin/env python3
"""Gioca una partita con il programma nativo in uno pseudo-terminale di COLONNE colonne, come
un giocatore: ogni tasto (o riga) parte solo quando il gioco ha scritto la richiesta seguente.
I tasti arrivano su standard input, uno per riga, in JSON (stringhe). Scrive su standard
output tutto quello che il terminale ha mostrato, eco compresa, e alla fine una riga
"stato N" (N negativo: ucciso da un segnale).

Uso: nel_terminale.py CARTELLA COLONNE COMANDO [ARGOMENTI...] < tasti
"""
import fcntl
import json
import os
import pty
import select
import struct
import sys
import termios
import time

# Le richieste del gioco (l'elenco "Lettere gia' inserite: " non e' una richiesta).
RICHIESTE = (b"per vedere le lettere gia' inserite: ", b"Ancora?", b"continuare . . . ")

if len(sys.argv) < 4:
    sys.exit(__doc__)
cartella, colonne, comando = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
tasti = [json.loads(riga) for riga in sys.stdin if riga.strip()]

figlio, terminale = pty.fork()
if figlio == 0:
    os.chdir(cartella)
    os.execvp(comando[0], comando)
fcntl.ioctl(terminale, termios.TIOCSWINSZ, struct.pack("HHHH", 50, colonne, 0, 0))
schermo = b""


def richieste():
    return sum(schermo.count(r) for r in RICHIESTE)


def leggi_fino(condizione, secondi=20):
    """Legge lo schermo finche' vale la condizione o il programma chiude il terminale."""
    global schermo
    fine = time.time() + secondi
    while not condizione() and time.time() < fine:
        if select.select([terminale], [], [], 0.05)[0]:
            try:
                dati = os.read(terminale, 65536)
            except OSError:
                return False
            if not dati:
                return False
            schermo += dati
    return condizione()


def turni(tasto):
    """I turni che una riga di tasti gioca: i suoi caratteri, senza gli spazi, i tasti di
    controllo e quelli cancellati da Backspace; almeno uno. Come turniDi in pagina.mjs."""
    rimasti = []
    for c in tasto:
        if c == "\x7f":
            rimasti = rimasti[:-1]
        elif c > " ":
            rimasti.append(c)
    return max(1, len(rimasti))


# Ogni riga parte quando sono arrivate tutte le richieste delle righe di prima.
attese = 1
for tasto in tasti:
    if not leggi_fino(lambda: richieste() >= attese):
        break
    attese += turni(tasto)
    os.write(terminale, tasto.encode("utf-8"))
leggi_fino(lambda: False, 1 if tasti else 3)
finito, stato = os.waitpid(figlio, os.WNOHANG)
if finito == 0:  # aspetta ancora un tasto: la prova e' finita prima del programma
    os.kill(figlio, 9)
    _, stato = os.waitpid(figlio, 0)
sys.stdout.buffer.write(schermo)
codice = os.waitstatus_to_exitcode(stato)
sys.stdout.buffer.write(b"\nstato %d\n" % codice)

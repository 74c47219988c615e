#!/usr/bin/env python3
"""Il gioco dentro una shell vera con il controllo dei lavori (dash -i in uno
pseudo-terminale), senza dizionario: si ferma a "Premere un tasto". Qui il gruppo del gioco
non e' orfano, quindi SIGTSTP e SIGTTOU fermano davvero, come al terminale di un giocatore.

Uso: lavori_nel_terminale.py CASO PROGRAMMA
Casi: ucciso_in_sottofondo, fermato_e_ripreso, finestra_ridimensionata, ctrl_s.
Esce con 0 se e' andata come deve, altrimenti con un messaggio che dice che cosa non va.
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import sys
import tempfile
import termios
import time

if len(sys.argv) != 3:
    sys.exit(__doc__)
caso, programma = sys.argv[1], os.path.abspath(sys.argv[2])
cartella = tempfile.mkdtemp(prefix="impiccato-lavori-")

figlio, terminale = pty.fork()
if figlio == 0:
    os.chdir(cartella)
    os.execvpe("dash", ["dash", "-i"], {"PATH": os.environ["PATH"], "PS1": "pronto> ", "TERM": "dumb"})
schermo = b""


def leggi(secondi, fino_a):
    """Legge lo schermo per al massimo `secondi`; True appena `fino_a` (regex) compare."""
    global schermo
    fine = time.time() + secondi
    while time.time() < fine:
        if re.search(fino_a, schermo):
            return True
        if select.select([terminale], [], [], 0.05)[0]:
            try:
                schermo += os.read(terminale, 4096)
            except OSError:
                return False
    return bool(re.search(fino_a, schermo))


def scrivi(testo):
    os.write(terminale, testo.encode())


def grezzo():
    """Vero se il terminale e' nel modo grezzo del gioco (niente righe, niente eco)."""
    lflag = termios.tcgetattr(terminale)[3]
    return not lflag & (termios.ICANON | termios.ECHO)


def aspetta(condizione, secondi=10):
    fine = time.time() + secondi
    while time.time() < fine:
        if condizione():
            return True
        time.sleep(0.02)
    return condizione()


def stato_del_processo(pid):
    """La lettera dello stato in /proc (T fermo, Z finito e non ancora raccolto), "" se non c'e'."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return ""


def fallisce(messaggio):
    os.kill(figlio, signal.SIGKILL)
    sys.exit(f"{caso}: {messaggio}\n--- lo schermo:\n{schermo.decode(errors='replace')}")


def gioco_in_attesa():
    """Avvia il gioco in primo piano e aspetta che attenda il tasto, in modo grezzo."""
    scrivi(f"{programma}; echo stato=$?\n")
    if not leggi(10, rb"continuare \. \. \. ") or not aspetta(grezzo):
        fallisce("il gioco non e' arrivato all'attesa del tasto in modo grezzo")


def finisce_con(stato):
    if not leggi(10, rb"stato=%d" % stato):
        fallisce(f"il gioco non e' finito con stato {stato}")


if not leggi(10, rb"pronto> "):
    fallisce("la shell non e' partita")

if caso == "ucciso_in_sottofondo":
    # In sottofondo il gioco si ferma per SIGTTOU quando vuole il terminale; SIGTERM con SIGCONT
    # (il kill di bash; quello di dash manda solo SIGTERM) deve chiuderlo, non farlo fermare di
    # nuovo dentro il suo gestore.
    scrivi(f"{programma} &\n")
    time.sleep(1)
    scrivi("jobs\n")
    if not leggi(10, rb"Stopped"):
        fallisce("il gioco in sottofondo non si e' fermato per il terminale")
    scrivi("echo pid=$!\n")
    if not leggi(10, rb"pid=\d+"):
        fallisce("la shell non ha detto il numero del lavoro")
    pid = int(re.search(rb"pid=(\d+)", schermo).group(1))
    scrivi("kill %1; kill -CONT %1\n")
    if not aspetta(lambda: stato_del_processo(pid) in ("Z", "")):
        fallisce(f"dopo SIGTERM e SIGCONT il gioco e' ancora li' (stato {stato_del_processo(pid)})")
elif caso == "fermato_e_ripreso":
    # SIGTSTP da fuori: il gioco si ferma con il terminale com'era (dash non lo rimette da se');
    # con fg torna ad aspettare il tasto in modo grezzo.
    gioco_in_attesa()
    os.killpg(os.tcgetpgrp(terminale), signal.SIGTSTP)
    if not leggi(10, rb"Stopped"):
        fallisce("SIGTSTP non ha fermato il gioco")
    if grezzo():
        fallisce("il gioco fermato ha lasciato il terminale in modo grezzo")
    scrivi("fg\n")
    if not aspetta(grezzo):
        fallisce("ripreso con fg, il gioco non ha rimesso il modo grezzo")
    time.sleep(0.2)
    scrivi("x")
    finisce_con(1)
elif caso == "finestra_ridimensionata":
    # SIGWINCH (la finestra cambia misura) non tocca l'attesa ne' il modo grezzo.
    gioco_in_attesa()
    fcntl.ioctl(terminale, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    time.sleep(0.3)
    if re.search(rb"stato=\d", schermo) or not grezzo():
        fallisce("con SIGWINCH il gioco ha smesso di aspettare il tasto in modo grezzo")
    scrivi("x")
    finisce_con(1)
elif caso == "ctrl_s":
    # Ctrl-S e' un tasto come gli altri, non il controllo di flusso del terminale.
    gioco_in_attesa()
    scrivi("\x13")
    finisce_con(1)
else:
    fallisce("caso sconosciuto")

os.kill(figlio, signal.SIGKILL)
os.waitpid(figlio, 0)
print(f"{caso}: come deve")

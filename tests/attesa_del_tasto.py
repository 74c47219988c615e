#!/usr/bin/env python3
"""Avvia un comando in uno pseudo-terminale, nella cartella data, senza dizionario: il gioco
deve dirlo, aspettare un tasto senza Invio e, al tasto, finire con stato 1.

Uso: attesa_del_tasto.py [--tasto=TASTO] CARTELLA COMANDO [ARGOMENTI...]
TASTO e' quello che il terminale manda per il tasto premuto, in UTF-8 ("x" se non e' dato;
\\e vale ESC): sempre un tasto solo, anche se sono piu' byte (una freccia, "a" accentata).
Esce con 0 se e' andata cosi', altrimenti con un messaggio che dice che cosa non va.
"""
import os
import pty
import re
import select
import sys
import time

argomenti = sys.argv[1:]
tasto = b"x"
if argomenti and argomenti[0].startswith("--tasto="):
    tasto = argomenti.pop(0)[len("--tasto="):].replace("\\e", "\x1b").encode()
if len(argomenti) < 2:
    sys.exit(__doc__)
cartella, comando = argomenti[0], argomenti[1:]
figlio, terminale = pty.fork()
if figlio == 0:
    os.chdir(cartella)
    os.execvp(comando[0], comando)
schermo = b""


def leggi(secondi, fino_a=None):
    """Legge lo schermo per al massimo `secondi`; True appena compare `fino_a`."""
    global schermo
    fine = time.time() + secondi
    while time.time() < fine:
        # Alcune console (quella di Wine) muovono il cursore invece di scrivere gli spazi.
        if fino_a and fino_a in re.sub(rb"\x1b\[[0-9;?]*[a-zA-Z]|\s", b"", schermo):
            return True
        if select.select([terminale], [], [], 0.1)[0]:
            try:
                schermo += os.read(terminale, 4096)
            except OSError:
                return False
    return False


if not leggi(60, b"Premereuntastopercontinuare"):
    sys.exit("la richiesta del tasto non compare: %r" % schermo[-300:])
if b"nonpresente!!!" not in re.sub(rb"\x1b\[[0-9;?]*[a-zA-Z]|\s", b"", schermo):
    sys.exit("manca il messaggio del dizionario: %r" % schermo[-300:])
leggi(1)
if os.waitpid(figlio, os.WNOHANG)[0] != 0:
    sys.exit("finito senza aspettare il tasto")
os.write(terminale, tasto)
fine = time.time() + 30
while time.time() < fine:
    finito, stato = os.waitpid(figlio, os.WNOHANG)
    if finito:
        codice = os.waitstatus_to_exitcode(stato)
        sys.exit(0 if codice == 1 else "stato %d invece di 1" % codice)
    leggi(0.1)
os.kill(figlio, 9)
sys.exit("il tasto non chiude il programma")

#!/usr/bin/env python3
"""Un genitore che tiene il terminale: avvia COMANDO in un gruppo di processi suo, in primo
piano, e non si riprende il terminale quando il comando si ferma (una shell con il controllo
dei lavori se lo riprende a ogni arresto, anche brevissimo). Con SIGUSR1 prende il primo piano
per se' senza fermare il comando, e mette il terminale in un modo suo (canonico, senza eco),
come farebbe un altro lavoro. Esce con lo stato del comando (128 + il segnale che lo ha chiuso).

Uso: tiene_il_terminale.py COMANDO [ARGOMENTI...]
"""
import os
import signal
import sys
import termios

if len(sys.argv) < 2:
    sys.exit(__doc__)

# Dare il terminale a un altro gruppo (e riprenderlo) da un gruppo in sottofondo manda SIGTTOU.
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
figlio = os.fork()
if figlio == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    # Il comando comincia con i segnali come li avrebbe da una shell (Python ne ignora alcuni).
    for segnale in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(segnale, signal.SIG_DFL)
    os.execvp(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(figlio, figlio)
    os.tcsetpgrp(0, figlio)
except OSError:
    pass  # il figlio ha gia' fatto da se'


def prendi_il_terminale(_segnale, _quadro):
    os.tcsetpgrp(0, os.getpgrp())
    modo = termios.tcgetattr(0)
    modo[3] = (modo[3] | termios.ICANON) & ~termios.ECHO
    termios.tcsetattr(0, termios.TCSANOW, modo)


signal.signal(signal.SIGUSR1, prendi_il_terminale)
_, stato = os.waitpid(figlio, 0)
sys.exit(128 + os.WTERMSIG(stato) if os.WIFSIGNALED(stato) else os.WEXITSTATUS(stato))

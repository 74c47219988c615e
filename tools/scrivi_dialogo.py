#!/usr/bin/env python3
"""Scrive la trascrizione attesa di un dialogo di tests/dialoghi: gioca il programma con
l'ingresso della cartella (file `ingresso`), i suoi argomenti (file `argomenti`, uno per riga,
se c'e') e i suoi altri file nella cartella di lavoro (di solito `vocab_IT.diz`), poi scrive in
`uscita` quello che il programma ha scritto dopo i venti numeri dell'avvio, byte per byte (gli
spazi in fondo alle righe compresi), e in `stato` lo stato d'uscita se non e' 0.

Uso: scrivi_dialogo.py [--controlla] PROGRAMMA CARTELLA_DEL_DIALOGO...
Con --controlla non scrive niente: esce con 1 se per qualche cartella `uscita` o `stato` sono
diversi da quelli che scriverebbe, e le nomina.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

DEL_DIALOGO = ("ingresso", "uscita", "stato", "argomenti")
NUMERI = re.compile(rb"(?:[1-9][0-9]{0,4}  ){20}")


def gioca(programma, cartella):
    """Restituisce l'uscita dopo i venti numeri e lo stato d'uscita del dialogo in `cartella`."""
    argomenti = []
    if os.path.exists(os.path.join(cartella, "argomenti")):
        with open(os.path.join(cartella, "argomenti"), encoding="utf-8") as f:
            argomenti = f.read().splitlines()
    with tempfile.TemporaryDirectory(prefix="impiccato-dialogo-") as lavoro:
        for nome in os.listdir(cartella):
            if nome not in DEL_DIALOGO:
                shutil.copy(os.path.join(cartella, nome), lavoro)
        with open(os.path.join(cartella, "ingresso"), "rb") as ingresso:
            esito = subprocess.run([os.path.abspath(programma), *argomenti], stdin=ingresso,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=lavoro,
                                   timeout=60, check=False)
    if esito.stderr:
        sys.exit(f"il programma ha scritto sullo standard error: {esito.stderr[:200]!r}")
    numeri = NUMERI.match(esito.stdout)
    if numeri is None:
        sys.exit(f"manca la riga dei venti numeri: {esito.stdout[:200]!r}")
    return esito.stdout[numeri.end():], esito.returncode


def main():
    argomenti = sys.argv[1:]
    controlla = argomenti[:1] == ["--controlla"]
    if controlla:
        argomenti = argomenti[1:]
    if len(argomenti) < 2:
        sys.exit(__doc__)
    programma, cartelle = argomenti[0], argomenti[1:]
    diverse = []
    for cartella in cartelle:
        uscita, stato = gioca(programma, cartella)
        file_uscita = os.path.join(cartella, "uscita")
        file_stato = os.path.join(cartella, "stato")
        if controlla:
            with open(file_uscita, "rb") as f:
                attesa = f.read()
            stato_atteso = 0
            if os.path.exists(file_stato):
                with open(file_stato, encoding="utf-8") as f:
                    stato_atteso = int(f.read())
            if attesa != uscita or stato_atteso != stato:
                diverse.append(cartella)
            continue
        with open(file_uscita, "wb") as f:
            f.write(uscita)
        if stato != 0:
            with open(file_stato, "w", encoding="utf-8") as f:
                f.write(f"{stato}\n")
        elif os.path.exists(file_stato):
            os.remove(file_stato)
    if diverse:
        sys.exit("la trascrizione scritta ora e' diversa da quella attesa: " + ", ".join(diverse))
    if controlla:
        print(f"{len(cartelle)} dialoghi: ogni trascrizione e' quella che lo strumento scrive")


main()

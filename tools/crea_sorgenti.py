#!/usr/bin/env python3
"""Scrive l'archivio .tar.gz con i sorgenti della costruzione, uguale byte per byte a ogni
costruzione degli stessi file.

Uso: crea_sorgenti.py PROGETTO ARCHIVIO

I file sono quelli che la costruzione ha davanti: in un clone di git quelli che git conosce e
quelli nuovi non ignorati (su un commit pulito, gli stessi di git archive), presi dalla
cartella; fuori da git tutta la cartella, tranne le costruzioni, node_modules e .git. Nel
.tar.gz stanno sotto una cartella che ha il nome dell'archivio senza .tar.gz. Date, utenti e
permessi sono fissi (la data e' SOURCE_DATE_EPOCH, o quella dell'ultimo commit, o zero);
l'archivio si riscrive solo se cambia, cosi' quello che ne dipende non si rifa' per niente.
"""
import gzip
import io
import os
import subprocess
import sys
import tarfile

FUORI_DA_GIT = ("build", "obj-", "node_modules", ".git")


def in_git(progetto):
    """Vero se `progetto` e' la cima di un clone di git."""
    esito = subprocess.run(["git", "-C", progetto, "rev-parse", "--show-toplevel"],
                           capture_output=True, text=True, check=False)
    return esito.returncode == 0 and os.path.samefile(esito.stdout.strip(), progetto)


def file_del_progetto(progetto, git):
    """Restituisce i percorsi relativi dei file dei sorgenti, in ordine."""
    if git:
        elenco = subprocess.run(["git", "-C", progetto, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"],
                                check=True, capture_output=True).stdout
        nomi = {n.decode() for n in elenco.split(b"\0") if n}
        # Un file cancellato e non ancora tolto da git non fa parte di questa costruzione.
        return sorted(n for n in nomi if os.path.lexists(os.path.join(progetto, n)))
    nomi = []
    for cartella, sottocartelle, file in os.walk(progetto):
        sottocartelle[:] = sorted(c for c in sottocartelle if not c.startswith(FUORI_DA_GIT))
        relativa = os.path.relpath(cartella, progetto)
        nomi += [os.path.normpath(os.path.join(relativa, f)) for f in file]
    return sorted(nomi)


def data_dei_sorgenti(progetto, git):
    """Restituisce la data fissa dei file, in secondi."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    if git:
        esito = subprocess.run(["git", "-C", progetto, "log", "-1", "--format=%ct"],
                               capture_output=True, text=True, check=False)
        if esito.returncode == 0 and esito.stdout.strip():
            return int(esito.stdout)
    return 0


def archivio(progetto, radice):
    """Restituisce i byte del .tar.gz dei sorgenti di `progetto`, sotto `radice`/."""
    git = in_git(progetto)
    data = data_dei_sorgenti(progetto, git)
    tar = io.BytesIO()
    with tarfile.open(fileobj=tar, mode="w", format=tarfile.PAX_FORMAT) as uscita:
        for nome in file_del_progetto(progetto, git):
            percorso = os.path.join(progetto, nome)
            info = tarfile.TarInfo(radice + "/" + nome)
            info.mtime = data
            if os.path.islink(percorso):
                info.type = tarfile.SYMTYPE
                info.linkname = os.readlink(percorso)
                info.mode = 0o777
                uscita.addfile(info)
                continue
            with open(percorso, "rb") as f:
                dati = f.read()
            info.size = len(dati)
            info.mode = 0o755 if os.stat(percorso).st_mode & 0o100 else 0o644
            uscita.addfile(info, io.BytesIO(dati))
    return gzip.compress(tar.getvalue(), compresslevel=9, mtime=0)


def main(argomenti):
    if len(argomenti) != 2:
        sys.exit(__doc__)
    progetto, uscita = os.path.abspath(argomenti[0]), argomenti[1]
    radice = os.path.basename(uscita).removesuffix(".tar.gz")
    dati = archivio(progetto, radice)
    try:
        with open(uscita, "rb") as f:
            if f.read() == dati:
                return
    except FileNotFoundError:
        pass
    temporaneo = uscita + ".nuovo"
    with open(temporaneo, "wb") as f:
        f.write(dati)
    os.replace(temporaneo, uscita)


if __name__ == "__main__":
    main(sys.argv[1:])

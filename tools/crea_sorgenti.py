#!/usr/bin/env python3
"""Scrive l'archivio .tar.gz con i sorgenti della costruzione, uguale byte per byte a ogni
costruzione degli stessi file.

Uso: crea_sorgenti.py PROGETTO ARCHIVIO

I file sono quelli che git conosce (su un commit pulito, gli stessi di git archive), presi
dalla cartella, cosi' l'archivio e' dei sorgenti di questa costruzione; quelli che git non
conosce restano fuori, e un avviso li nomina su una riga; cosi' anche un file conosciuto che
nella cartella sta fuori dal progetto (una sua cartella sostituita da un collegamento
simbolico che porta altrove). Un clone (una cartella con .git) che git rifiuta, o senza il
programma git, e' un errore che dice perche': senza git non si sa quali file sono i sorgenti,
e la cartella ha anche file privati. Fuori da git tutta la cartella
tranne le costruzioni, node_modules, i file e le cartelle nascosti (.env, .git), i file di
scambio degli editor, i core dump e quello che non e' un file (FIFO, dispositivi, socket). Nel
.tar.gz stanno sotto una cartella che ha il nome dell'archivio senza .tar.gz. Date, utenti e
permessi sono fissi (la data e' SOURCE_DATE_EPOCH, o quella dell'ultimo commit, o zero);
l'archivio si riscrive solo se cambia, cosi' quello che ne dipende non si rifa' per niente.
"""
import gzip
import io
import os
import re
import shutil
import stat
import subprocess
import sys
import tarfile

FUORI_DA_GIT = ("build", "obj-", "node_modules", ".")
# I file di riserva degli editor e i core dump (quelli di scambio, .nome.swp e .#nome, sono
# gia' fuori perche' nascosti).
DA_NON_PUBBLICARE = re.compile(r".*~|#.*#|core(\.\d+)?|vgcore\.\d+")


def in_git(progetto):
    """Vero se `progetto` e' la cima di un clone di git (ha .git), che git legge; esce con un
    errore se git non c'e' o rifiuta il clone (per esempio "dubious ownership", un clone di un
    altro utente)."""
    if not os.path.lexists(os.path.join(progetto, ".git")):
        return False
    if shutil.which("git") is None:
        sys.exit(f"crea_sorgenti.py: {progetto} e' un clone di git, e senza il programma git non "
                 "si sa quali file sono i sorgenti (apt-get install git)")
    esito = subprocess.run(["git", "-C", progetto, "rev-parse", "--show-toplevel"],
                           capture_output=True, text=True, check=False)
    if esito.returncode != 0:
        sys.exit(f"crea_sorgenti.py: git non legge il clone {progetto}, quindi non si sa quali "
                 f"file sono i sorgenti: {esito.stderr.strip()}")
    if not os.path.samefile(esito.stdout.strip(), progetto):
        sys.exit(f"crea_sorgenti.py: {progetto} ha un .git, ma git dice che il clone e' "
                 f"{esito.stdout.strip()}")
    return True


def git_ls_files(progetto, *scelte):
    """Restituisce i nomi (str, anche quelli che non sono UTF-8) che `git ls-files` elenca."""
    elenco = subprocess.run(["git", "-C", progetto, "ls-files", "-z", *scelte], check=True,
                            capture_output=True).stdout
    return {os.fsdecode(n) for n in elenco.split(b"\0") if n}


def pubblicabile(percorso):
    """Vero se `percorso` e' un file o un collegamento simbolico: mai una FIFO (che aprirla
    fermerebbe la costruzione), un dispositivo, un socket o una cartella."""
    try:
        modo = os.lstat(percorso).st_mode
    except OSError:
        return False  # cancellato e non ancora tolto da git: non fa parte di questa costruzione
    return stat.S_ISREG(modo) or stat.S_ISLNK(modo)


def dentro(progetto, nome):
    """Vero se la cartella del file `nome` e' davvero dentro `progetto`, anche dopo i
    collegamenti simbolici: una cartella conosciuta sostituita da un collegamento che porta
    fuori pubblicherebbe con i nomi dei sorgenti file che non lo sono."""
    radice = os.path.realpath(progetto)
    cartella = os.path.realpath(os.path.join(progetto, os.path.dirname(nome)))
    return os.path.commonpath([radice, cartella]) == radice


def file_del_progetto(progetto, git):
    """Restituisce i percorsi relativi dei file dei sorgenti, in ordine, e quelli lasciati
    fuori di cui avvisare."""
    if git:
        nomi = git_ls_files(progetto, "--cached")
        ignoti = git_ls_files(progetto, "--others", "--exclude-standard") - nomi
        altrove = {n for n in nomi if not dentro(progetto, n)}
        return (sorted(n for n in nomi - altrove if pubblicabile(os.path.join(progetto, n))),
                sorted(ignoti | altrove))
    nomi = []
    for cartella, sottocartelle, file in os.walk(progetto):
        sottocartelle[:] = sorted(c for c in sottocartelle if not c.startswith(FUORI_DA_GIT))
        relativa = os.path.relpath(cartella, progetto)
        nomi += [os.path.normpath(os.path.join(relativa, f)) for f in file
                 if not f.startswith(".") and not DA_NON_PUBBLICARE.fullmatch(f) and
                 pubblicabile(os.path.join(cartella, f))]
    return sorted(nomi), []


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
    """Restituisce i byte del .tar.gz dei sorgenti di `progetto`, sotto `radice`/, e i file
    lasciati fuori di cui avvisare."""
    git = in_git(progetto)
    data = data_dei_sorgenti(progetto, git)
    nomi, ignoti = file_del_progetto(progetto, git)
    tar = io.BytesIO()
    # Un nome che non e' UTF-8 passa com'e' (surrogateescape), byte per byte.
    with tarfile.open(fileobj=tar, mode="w", format=tarfile.PAX_FORMAT, encoding="utf-8",
                      errors="surrogateescape") as uscita:
        for nome in nomi:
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
    return gzip.compress(tar.getvalue(), compresslevel=9, mtime=0), ignoti


def main(argomenti):
    if len(argomenti) != 2:
        sys.exit(__doc__)
    progetto, uscita = os.path.abspath(argomenti[0]), argomenti[1]
    radice = os.path.basename(uscita).removesuffix(".tar.gz")
    dati, ignoti = archivio(progetto, radice)
    if ignoti:
        nomi = ", ".join(n.encode("utf-8", "backslashreplace").decode() for n in ignoti)
        print("avviso: fuori dall'archivio dei sorgenti perche' git non li conosce, o perche' "
              f"stanno fuori dal progetto: {nomi}", file=sys.stderr)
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

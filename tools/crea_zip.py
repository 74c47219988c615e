#!/usr/bin/env python3
"""Scrive lo zip di impiccato per Windows, uguale byte per byte a ogni costruzione.

Uso: crea_zip.py ZIP RADICE PROGETTO VOCE...
Ogni VOCE e' PERCORSO=NOME (copiato com'e') o PERCORSO=NOME=testo (a capo CR LF).
Nello zip, sotto la cartella RADICE, va anche RADICE_SORGENTI.zip (il nome si ricava
togliendo "-win64"): i sorgenti dell'ultimo commit di PROGETTO, presi con git archive.

Le date di tutti i file sono SOURCE_DATE_EPOCH, se c'e', altrimenti quella dell'ultimo
commit; l'ordine, gli attributi e la compressione sono fissi, e il fuso orario non conta.
"""
import io
import os
import subprocess
import sys
import tarfile
import time
import zipfile


def data_dei_sorgenti(progetto):
    """Restituisce la data fissa dei file, come tupla per ZipInfo (mai prima del 1980)."""
    secondi = os.environ.get("SOURCE_DATE_EPOCH")
    if not secondi:
        secondi = subprocess.run(["git", "-C", progetto, "log", "-1", "--format=%ct"],
                                 check=True, capture_output=True, text=True).stdout.strip()
    return max(time.gmtime(int(secondi))[:6], (1980, 1, 1, 0, 0, 0))


def voce(nome, data, eseguibile=False):
    """Restituisce l'intestazione di un file dello zip, con attributi che non dipendono da chi
    costruisce (umask, utente)."""
    info = zipfile.ZipInfo(nome, date_time=data)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix: gli attributi qui sotto valgono per tutti
    info.external_attr = (0o100755 if eseguibile else 0o100644) << 16
    return info


def in_crlf(dati):
    """Restituisce il testo con gli a capo di Windows."""
    return dati.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def zip_dei_sorgenti(progetto, radice, data):
    """Restituisce i byte di uno zip con i sorgenti dell'ultimo commit, sotto `radice`/."""
    tar = subprocess.run(["git", "-C", progetto, "archive", "--format=tar",
                          "--prefix=" + radice + "/", "HEAD"],
                         check=True, capture_output=True).stdout
    memoria = io.BytesIO()
    with tarfile.open(fileobj=io.BytesIO(tar)) as archivio, \
            zipfile.ZipFile(memoria, "w", compresslevel=9) as sorgenti:
        for membro in sorted(archivio.getmembers(), key=lambda m: m.name):
            if membro.isfile():
                dati = archivio.extractfile(membro).read()
                sorgenti.writestr(voce(membro.name, data, membro.mode & 0o111 != 0), dati)
    return memoria.getvalue()


def main(argomenti):
    if len(argomenti) < 4:
        sys.exit(__doc__)
    uscita, radice, progetto, *voci = argomenti
    data = data_dei_sorgenti(progetto)
    radice_sorgenti = radice.removesuffix("-win64") + "-sorgenti"
    file = []
    for descrizione in voci:
        percorso, nome, *modo = descrizione.split("=")
        with open(percorso, "rb") as f:
            dati = f.read()
        file.append((nome, in_crlf(dati) if modo == ["testo"] else dati))
    file.append((radice_sorgenti + ".zip", zip_dei_sorgenti(progetto, radice_sorgenti, data)))
    temporaneo = uscita + ".nuovo"
    with zipfile.ZipFile(temporaneo, "w", compresslevel=9) as zip_finale:
        for nome, dati in sorted(file):
            zip_finale.writestr(voce(radice + "/" + nome, data, nome.endswith(".exe")), dati)
    os.replace(temporaneo, uscita)


if __name__ == "__main__":
    main(sys.argv[1:])

#!/usr/bin/env python3
"""L'archivio dei sorgenti di tools/crea_sorgenti.py, in un clone di git e fuori da git: dentro
solo i sorgenti, mai un file privato, un file di scambio, un core dump, una FIFO o un socket;
un nome che non e' UTF-8 non ferma niente.

Uso: prova_sorgenti.py CREA_SORGENTI
Esce con 0 se e' andata come deve, altrimenti dice che cosa non va.
"""
import os
import socket
import stat
import subprocess
import sys
import tarfile
import tempfile

if len(sys.argv) != 2:
    sys.exit(__doc__)
crea_sorgenti = os.path.abspath(sys.argv[1])
sbagli = []
# Un nome che non e' UTF-8, come lo darebbe os.listdir.
NON_UTF8 = os.fsdecode(b"parole-\xe0.txt")


def scrivi(cartella, nome, testo="x\n"):
    percorso = os.path.join(cartella, nome)
    os.makedirs(os.path.dirname(percorso), exist_ok=True)
    with open(percorso, "w", encoding="utf-8") as f:
        f.write(testo)


def archivio_di(progetto):
    """Crea l'archivio di `progetto`; restituisce {nome: contenuto} sotto la cartella radice e
    lo standard error dello script."""
    uscita = os.path.join(os.path.dirname(progetto), "prova-sorgenti.tar.gz")
    esito = subprocess.run([sys.executable, crea_sorgenti, progetto, uscita], capture_output=True,
                           timeout=60, check=False)
    if esito.returncode != 0:
        sys.exit(f"crea_sorgenti.py e' uscito con {esito.returncode}: {esito.stderr!r}")
    contenuti = {}
    with tarfile.open(uscita, encoding="utf-8", errors="surrogateescape") as tar:
        for membro in tar.getmembers():
            nome = membro.name.split("/", 1)[1]
            contenuti[nome] = tar.extractfile(membro).read() if membro.isfile() else None
    return contenuti, esito.stderr.decode(errors="replace")


def privati(cartella):
    """Mette in `cartella` i file che non vanno mai pubblicati; restituisce i loro nomi."""
    scrivi(cartella, ".env", "TOKEN=segreto\n")
    scrivi(cartella, "src/.gioco.cpp.swp", "swap")
    scrivi(cartella, "note~", "riserva")
    scrivi(cartella, "core", "\x7fELF")
    scrivi(cartella, "src/core.4242", "\x7fELF")
    return {".env", "src/.gioco.cpp.swp", "note~", "core", "src/core.4242"}


def controlla(caso, trovati, attesi):
    if set(trovati) != set(attesi):
        sbagli.append(f"{caso}: di troppo {sorted(set(trovati) - set(attesi))}, "
                      f"mancano {sorted(set(attesi) - set(trovati))}")


with tempfile.TemporaryDirectory(prefix="impiccato-sorgenti-") as temporanea:
    # In un clone di git: i file conosciuti, con il contenuto della cartella; nient'altro.
    clone = os.path.join(temporanea, "clone")
    os.makedirs(clone)
    for nome in ("CMakeLists.txt", "src/gioco.cpp", "vecchio.txt", NON_UTF8):
        scrivi(clone, nome)
    scrivi(clone, ".gitignore", "build/\n")
    git = ["git", "-C", clone, "-c", "user.name=prova", "-c", "user.email=prova@esempio.it"]
    subprocess.run(git + ["init", "-q"], check=True)
    subprocess.run(git + ["add", "-A"], check=True)
    subprocess.run(git + ["commit", "-qm", "primo"], check=True)
    scrivi(clone, "src/gioco.cpp", "cambiato\n")
    os.remove(os.path.join(clone, "vecchio.txt"))
    nascosti = privati(clone) | {"appunti.txt"}
    scrivi(clone, "appunti.txt", "privati\n")
    scrivi(clone, "build/impiccato", "costruito")
    trovati, avvisi = archivio_di(clone)
    controlla("clone", trovati, {"CMakeLists.txt", "src/gioco.cpp", NON_UTF8, ".gitignore"})
    if trovati.get("src/gioco.cpp") != b"cambiato\n":
        sbagli.append("clone: src/gioco.cpp non ha il contenuto della cartella")
    righe = [r for r in avvisi.splitlines() if r]
    if len(righe) != 1 or any(n not in righe[0] for n in nascosti) or "build" in righe[0]:
        sbagli.append(f"clone: l'avviso non e' una riga che nomina i file ignoti: {avvisi!r}")

    # Fuori da git: tutta la cartella, tranne quello che non si pubblica mai.
    fuori = os.path.join(temporanea, "fuori")
    for nome in ("CMakeLists.txt", "src/gioco.cpp", NON_UTF8, ".git/config", "node_modules/x.js",
                 "build-web/pagina.html", ".ci/run"):
        scrivi(fuori, nome)
    privati(fuori)
    os.mkfifo(os.path.join(fuori, "fifo"))
    presa = socket.socket(socket.AF_UNIX)
    presa.bind(os.path.join(fuori, "presa"))
    try:
        os.mknod(os.path.join(fuori, "dispositivo"), 0o600 | stat.S_IFCHR, os.makedev(1, 3))
    except PermissionError:
        pass  # solo root crea un dispositivo
    trovati, _ = archivio_di(fuori)
    presa.close()
    controlla("fuori da git", trovati, {"CMakeLists.txt", "src/gioco.cpp", NON_UTF8})

if sbagli:
    sys.exit("\n".join(sbagli))
print("l'archivio dei sorgenti: come deve")

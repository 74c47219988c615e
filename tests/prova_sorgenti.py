#!/usr/bin/env python3
"""L'archivio dei sorgenti di tools/crea_sorgenti.py, in un clone di git e fuori da git: dentro
solo i sorgenti, mai un file privato, un file di scambio, un core dump, una FIFO o un socket,
ne' un file che sta fuori dal progetto; un nome che non e' UTF-8 non ferma niente; i permessi
di esecuzione restano; un archivio che non cambia non si riscrive; un clone che git rifiuta, o
senza il programma git, e' un errore che lo dice.

Uso: prova_sorgenti.py CREA_SORGENTI
Esce con 0 se e' andata come deve, altrimenti dice che cosa non va.
"""
import os
import shutil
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


def crea(progetto, ambiente=None):
    """Lancia crea_sorgenti.py su `progetto`; restituisce l'archivio, lo stato e lo standard
    error."""
    uscita = os.path.join(os.path.dirname(progetto), "prova-sorgenti.tar.gz")
    esito = subprocess.run([sys.executable, crea_sorgenti, progetto, uscita], capture_output=True,
                           timeout=60, check=False, env=ambiente)
    return uscita, esito.returncode, esito.stderr.decode(errors="replace")


def archivio_di(progetto, ambiente=None):
    """Crea l'archivio di `progetto`; restituisce {nome: (contenuto, permessi)} sotto la
    cartella radice e lo standard error dello script."""
    uscita, stato, errori = crea(progetto, ambiente)
    if stato != 0:
        sys.exit(f"crea_sorgenti.py e' uscito con {stato}: {errori!r}")
    contenuti = {}
    with tarfile.open(uscita, encoding="utf-8", errors="surrogateescape") as tar:
        for membro in tar.getmembers():
            nome = membro.name.split("/", 1)[1]
            contenuti[nome] = (tar.extractfile(membro).read() if membro.isfile() else None,
                               membro.mode)
    return contenuti, errori


def rifiutato(caso, progetto, parole, ambiente=None):
    """Controlla che crea_sorgenti.py rifiuti `progetto` con un errore che dice le `parole`,
    senza scrivere l'archivio."""
    vecchio = os.path.join(os.path.dirname(progetto), "prova-sorgenti.tar.gz")
    if os.path.exists(vecchio):
        os.remove(vecchio)
    uscita, stato, errori = crea(progetto, ambiente)
    if (stato == 0 or os.path.exists(uscita) or any(p not in errori for p in parole) or
            "Traceback" in errori):
        sbagli.append(f"{caso}: stato {stato}, archivio scritto {os.path.exists(uscita)}, "
                      f"errore {errori!r}")
    if os.path.exists(uscita):
        os.remove(uscita)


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
    if trovati.get("src/gioco.cpp", (None,))[0] != b"cambiato\n":
        sbagli.append("clone: src/gioco.cpp non ha il contenuto della cartella")
    righe = [r for r in avvisi.splitlines() if r]
    if len(righe) != 1 or any(n not in righe[0] for n in nascosti) or "build" in righe[0]:
        sbagli.append(f"clone: l'avviso non e' una riga che nomina i file ignoti: {avvisi!r}")

    # Una cartella conosciuta sostituita da un collegamento simbolico che porta fuori dal
    # progetto: i file di la' restano fuori, e l'avviso li nomina; i permessi di esecuzione
    # restano (0755 per uno script, 0644 per il resto).
    altrove = os.path.join(temporanea, "altrove")
    scrivi(altrove, "parole.txt", "segreto\n")
    scrivi(clone, "dati/parole.txt", "parole\n")
    scrivi(clone, "prova.sh", "#!/bin/sh\n")
    os.chmod(os.path.join(clone, "prova.sh"), 0o755)
    subprocess.run(git + ["add", "-A"], check=True)
    subprocess.run(git + ["commit", "-qm", "secondo"], check=True)
    shutil.rmtree(os.path.join(clone, "dati"))
    os.symlink(altrove, os.path.join(clone, "dati"))
    trovati, avvisi = archivio_di(clone)
    if "dati/parole.txt" in trovati or "dati/parole.txt" not in avvisi:
        sbagli.append(f"clone: un file conosciuto fuori dal progetto e' nell'archivio, o l'avviso "
                      f"non lo nomina: {avvisi!r}")
    modi = {n: oct(m) for n, (_, m) in trovati.items() if n in ("prova.sh", "CMakeLists.txt")}
    if modi != {"prova.sh": "0o755", "CMakeLists.txt": "0o644"}:
        sbagli.append(f"clone: i permessi nell'archivio sono {modi}")

    # Un archivio che non cambia non si riscrive (quello che ne dipende non si rifa'); uno che
    # cambia si'.
    uscita = crea(clone)[0]
    prima = os.stat(uscita)
    crea(clone)
    dopo = os.stat(uscita)
    if (dopo.st_ino, dopo.st_mtime_ns) != (prima.st_ino, prima.st_mtime_ns):
        sbagli.append("clone: l'archivio uguale e' stato riscritto")
    scrivi(clone, "CMakeLists.txt", "cambiato\n")
    crea(clone)
    if os.stat(uscita).st_ino == prima.st_ino:
        sbagli.append("clone: l'archivio cambiato non e' stato riscritto")

    # Senza il programma git: un clone e' un errore che dice che serve git.
    senza_git = {"PATH": os.path.join(temporanea, "nessun-programma")}
    rifiutato("clone senza git", clone, ["senza il programma git"], senza_git)

    # Un clone che git rifiuta e' un errore che dice perche', mai una cartella percorsa: un
    # .git guasto e, da root, un clone di un altro utente ("dubious ownership").
    guasto = os.path.join(temporanea, "guasto")
    scrivi(guasto, "CMakeLists.txt")
    privati(guasto)
    os.makedirs(os.path.join(guasto, ".git"))
    rifiutato("clone guasto", guasto, ["git non legge il clone"])
    if os.geteuid() == 0:
        for cartella, _, file in os.walk(clone):
            for nome in [cartella] + [os.path.join(cartella, f) for f in file]:
                os.lchown(nome, 65534, 65534)
        rifiutato("clone di un altro utente", clone, ["git non legge il clone", "dubious"],
                  {**os.environ, "HOME": temporanea})

    # Fuori da git: tutta la cartella, tranne quello che non si pubblica mai.
    fuori = os.path.join(temporanea, "fuori")
    for nome in ("CMakeLists.txt", "src/gioco.cpp", NON_UTF8, ".hg/config", "node_modules/x.js",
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
    controlla("fuori da git", trovati, {"CMakeLists.txt", "src/gioco.cpp", NON_UTF8})
    # Senza il programma git, fuori da git, si percorre la cartella come prima.
    trovati, _ = archivio_di(fuori, senza_git)
    presa.close()
    controlla("fuori da git, senza git", trovati, {"CMakeLists.txt", "src/gioco.cpp", NON_UTF8})

if sbagli:
    sys.exit("\n".join(sbagli))
print("l'archivio dei sorgenti: come deve")

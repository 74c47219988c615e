#!/usr/bin/env python3
"""La guida per chi mantiene il codice non invecchia di nascosto: ogni percorso del progetto
che nomina esiste, e ogni file di src/, web/ e tools/ ha la sua riga nella tabella dei file
(una riga che comincia con "| `percorso` |").

Uso: prova_guida.py PROGETTO
Esce con 0 se e' cosi', altrimenti elenca quello che non va.
"""
import os
import re
import sys

if len(sys.argv) != 2:
    sys.exit(__doc__)
progetto = os.path.abspath(sys.argv[1])
with open(os.path.join(progetto, "docs", "ARCHITETTURA.md"), encoding="utf-8") as f:
    guida = f.read()

# Un percorso del progetto: comincia con una sua cartella, o e' uno dei suoi file in cima.
CARTELLE = ("src", "web", "tools", "tests", "data", "cmake", "debian", "man", "docs", ".ci")
FILE_IN_CIMA = ("README.md", "CMakeLists.txt", "CMakePresets.json", "LICENSE", "package.json",
                "package-lock.json", ".clang-format", ".clang-tidy")
percorso = re.compile(r"(?<![\w./$-])((?:%s)/[\w./-]*|(?:%s)(?![\w.-]))" % (
    "|".join(re.escape(c) for c in CARTELLE), "|".join(re.escape(f) for f in FILE_IN_CIMA)))
sbagli = []
for nominato in sorted(set(m.group(1).rstrip(".") for m in percorso.finditer(guida))):
    if not os.path.lexists(os.path.join(progetto, nominato)):
        sbagli.append(f"la guida nomina {nominato}, che non c'e'")

for cartella in ("src", "web", "tools"):
    for nome in sorted(os.listdir(os.path.join(progetto, cartella))):
        file = f"{cartella}/{nome}"
        if nome.startswith(".") or not os.path.isfile(os.path.join(progetto, file)):
            continue
        if not re.search(r"^\| `%s` \|" % re.escape(file), guida, re.MULTILINE):
            sbagli.append(f"{file} non ha una riga nella tabella dei file")

if sbagli:
    sys.exit("\n".join(sbagli))
print("la guida: ogni percorso esiste, ogni file ha la sua riga")

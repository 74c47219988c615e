#!/usr/bin/env python3
"""La guida per chi mantiene il codice non invecchia di nascosto: ogni percorso del progetto
che nomina esiste (anche scritto ./x, $VAR/x, ${VAR}/x o con una lista {a,b}), ogni file di
src/, web/ e tools/ ha la sua riga nella tabella dei file (una riga che comincia con
"| `percorso` |"), ogni preset che nomina (--preset NOME, preset `NOME`) e' in
CMakePresets.json, ogni nome di test che cita (anche una famiglia, `nome.*`) e' quello di un
test CTest e ogni famiglia di test e' nominata almeno una volta: della compilazione
nativa data (ctest -N) o delle prove della pagina (tests/web/prove_web.cmake, letto qui senza
compilare la pagina).

Uso: prova_guida.py PROGETTO [COMPILAZIONE]
Esce con 0 se e' cosi', altrimenti elenca quello che non va.
"""
import itertools
import json
import os
import re
import subprocess
import sys

if len(sys.argv) not in (2, 3):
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
# Gli stessi percorsi dopo ./, $VAR/ o ${VAR}/.
prefissato = re.compile(r"(?:\./|\$\{?\w+\}?/)((?:%s)/[\w./{},-]*)" % "|".join(
    re.escape(c) for c in CARTELLE))
# Un percorso con una lista fra graffe, come tests/web/{pagina,sito}.mjs.
con_graffe = re.compile(r"(?<![\w./$-])((?:%s)/[\w./-]*\{[\w.,-]+\}[\w./-]*)" % "|".join(
    re.escape(c) for c in CARTELLE))


def espansi(nome):
    """I percorsi di un nome con liste fra graffe: a/{b,c}.x da' a/b.x e a/c.x."""
    pezzi = re.split(r"\{([^{}]*)\}", nome)
    scelte = [[p] if i % 2 == 0 else p.split(",") for i, p in enumerate(pezzi)]
    return ["".join(c) for c in itertools.product(*scelte)]


nominati = set(m.group(1).rstrip(".") for m in percorso.finditer(guida))
nominati -= set(m.group(1).split("{")[0].rstrip(".") for m in con_graffe.finditer(guida))
for m in itertools.chain(prefissato.finditer(guida), con_graffe.finditer(guida)):
    nominati.update(p.rstrip(".") for p in espansi(m.group(1)))
sbagli = []
for nominato in sorted(nominati):
    if not os.path.lexists(os.path.join(progetto, nominato)):
        sbagli.append(f"la guida nomina {nominato}, che non c'e'")

for cartella in ("src", "web", "tools"):
    for nome in sorted(os.listdir(os.path.join(progetto, cartella))):
        file = f"{cartella}/{nome}"
        if nome.startswith(".") or not os.path.isfile(os.path.join(progetto, file)):
            continue
        if not re.search(r"^\| `%s` \|" % re.escape(file), guida, re.MULTILINE):
            sbagli.append(f"{file} non ha una riga nella tabella dei file")

# I preset.
with open(os.path.join(progetto, "CMakePresets.json"), encoding="utf-8") as f:
    presets = json.load(f)
nomi_preset = {p["name"] for chiave, lista in presets.items() if chiave.endswith("Presets")
               for p in lista}
for m in re.finditer(r"--preset[ =]\"?([\w-]+)|\bpreset `([\w-]+)`", guida):
    nome = m.group(1) or m.group(2)
    if nome not in nomi_preset:
        sbagli.append(f"la guida nomina il preset {nome}, che CMakePresets.json non ha")


def test_della_pagina():
    """I nomi dei test di tests/web/prove_web.cmake: le prove della pagina dal loro elenco
    (tests/web/prove_della_pagina.json, con le stesse regole di prove_web.cmake), gli altri da
    ogni add_test(NAME ...) con le variabili dei foreach scritti sostituite dai loro valori;
    ${nome} fuori da un elenco scritto e' una cartella dei dialoghi (web.dialogo.NOME)."""
    with open(os.path.join(progetto, "tests", "web", "prove_della_pagina.json"), encoding="utf-8") as f:
        elenco = json.load(f)
    nomi = []
    for prova, dove in elenco.items():
        modi = ["sito.pagina"] + ([] if dove.get("soloSito") else ["pagina"])
        if not dove.get("soloChromium"):
            modi.append("firefox.sito.pagina" if dove.get("soloSito") else "firefox.pagina")
            if not dove.get("nonInWebKit") and not dove.get("soloSito"):
                modi.append("webkit.pagina")
            if dove.get("sitoInWebKit"):
                modi.append("webkit.sito.pagina")
        nomi += [f"web.{modo}.{prova}" for modo in modi]
    with open(os.path.join(progetto, "tests", "web", "prove_web.cmake"), encoding="utf-8") as f:
        testo = re.sub(r"#.*", "", f.read())
    dialoghi = os.listdir(os.path.join(progetto, "tests", "dialoghi"))
    cicli = []  # (variabile, valori) dei foreach aperti
    for m in re.finditer(r"foreach\((\w+)([^)]*)\)|endforeach\(\)|add_test\(NAME\s+(\S+)", testo):
        if m.group(1):
            valori = m.group(2).split()
            cicli.append((m.group(1), None if valori[:1] in (["IN"], ["RANGE"]) else valori))
        elif m.group(0).startswith("endforeach"):
            cicli.pop()
        elif all(valori is not None or "${%s}" % v not in m.group(3) for v, valori in cicli):
            modelli = [m.group(3)]
            for variabile, valori in cicli:
                if valori is not None:
                    modelli = [x.replace("${%s}" % variabile, v) for x in modelli for v in valori]
            nomi += [x.replace("${nome}", v) for x in modelli for v in dialoghi]
    return nomi


if len(sys.argv) == 3:
    elenco = subprocess.run(["ctest", "--test-dir", sys.argv[2], "-N"], capture_output=True,
                            text=True, check=True).stdout
    tutti = re.findall(r"Test\s+#\d+: (\S+)", elenco) + test_della_pagina()
    # Un nome di test citato fra apici inversi, di un test o di un programma di prova (i suoi
    # casi si chiamano programma.Gruppo.Caso); * e <nome> valgono qualsiasi seguito.
    citato = re.compile(r"`((?:web|dialogo|lavori|sorgenti)\.[\w.*<>-]+|test_\w+(?:\.[\w.*<>-]+)?"
                        r"|guida|installazione|[a-z_]+\.\*)`")
    citati = set(m.group(1) for m in citato.finditer(guida))
    for nome in sorted(citati):
        modello = re.escape(nome).replace(r"\*", ".*").replace("<nome>", ".+")
        modello = re.compile(modello + (r"\..+" if nome.startswith("test_") and "." not in nome else "") + "$")
        if not any(modello.match(n) for n in tutti):
            sbagli.append(f"la guida cita il test {nome}, che nessun test CTest ha")
    # Ogni famiglia di test (la parte del nome prima del primo punto) e' nominata nella guida.
    famiglie_citate = set(c.split(".")[0] for c in citati)
    for famiglia in sorted(set(n.split(".")[0] for n in tutti) - famiglie_citate):
        sbagli.append(f"la guida non nomina la famiglia di test {famiglia}")

if sbagli:
    sys.exit("\n".join(sbagli))
print("la guida: ogni percorso esiste, ogni file ha la sua riga")

#!/usr/bin/env python3
"""I messaggi dei commit che si leggono con `git log --oneline`: l'oggetto (la prima riga) di
al piu' 72 caratteri e, se c'e' un corpo con il perche', una riga vuota fra i due.

Uso: controlla_messaggi.py FILE         (un messaggio: come gancio commit-msg di git)
     controlla_messaggi.py --da COMMIT  (i commit da COMMIT, escluso, fino a HEAD)
Esce con 1 se un messaggio non va, e dice quale e perche'.
Il gancio: ln -s ../../tools/controlla_messaggi.py .git/hooks/commit-msg
"""
import subprocess
import sys

MASSIMO = 72


def problemi(messaggio):
    """Che cosa non va nel messaggio (le righe di commento di git non contano)."""
    righe = [r for r in messaggio.splitlines() if not r.startswith("#")]
    while righe and not righe[-1].strip():
        righe.pop()
    if not righe or not righe[0].strip():
        return ["l'oggetto e' vuoto"]
    detti = []
    if len(righe[0]) > MASSIMO:
        detti.append(f"l'oggetto ha {len(righe[0])} caratteri, piu' di {MASSIMO}")
    if len(righe) > 1 and righe[1].strip():
        detti.append("fra l'oggetto e il corpo manca la riga vuota")
    return detti


def main():
    if len(sys.argv) == 2 and not sys.argv[1].startswith("-"):
        with open(sys.argv[1], encoding="utf-8") as f:
            detti = problemi(f.read())
        for detto in detti:
            print(f"messaggio del commit: {detto}", file=sys.stderr)
        return 1 if detti else 0
    if len(sys.argv) != 3 or sys.argv[1] != "--da":
        sys.exit(__doc__)
    commit = subprocess.run(["git", "rev-list", f"{sys.argv[2]}..HEAD"], capture_output=True,
                            text=True, check=True).stdout.split()
    sbagliati = 0
    for c in commit:
        messaggio = subprocess.run(["git", "log", "-1", "--format=%B", c], capture_output=True,
                                   text=True, check=True).stdout
        for detto in problemi(messaggio):
            print(f"{c[:12]} {messaggio.splitlines()[0][:60]}: {detto}")
            sbagliati += 1
    print(f"messaggi dei commit: {len(commit)} controllati, {sbagliati} problemi")
    return 1 if sbagliati else 0


if __name__ == "__main__":
    sys.exit(main())

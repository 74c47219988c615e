#!/usr/bin/env python3
"""Genera data/vocab_IT.diz dal dizionario italiano di hunspell (pacchetto Debian hunspell-it).

Uso: python3 tools/genera_dizionario.py [it_IT.dic] [uscita]

Tiene le radici (il testo prima di "/") fatte solo di lettere da a a z, lunghe da 4 a 29,
senza doppioni; ne sceglie esattamente 60448 con un campionamento a seme fisso sull'intera
lista e le scrive ordinate, una per riga, con fine riga LF. Il generatore pseudo-casuale e'
scritto qui (splitmix64), cosi' l'uscita e' identica byte per byte con qualunque Python 3.
"""
import re
import sys

SORGENTE = "/usr/share/hunspell/it_IT.dic"
USCITA = "data/vocab_IT.diz"
QUANTE = 60448  # i numeri estratti dal gioco vanno da 1 a 60448
SEME = 20261215
PAROLA_VALIDA = re.compile(rb"[a-z]{4,29}")
MASCHERA = (1 << 64) - 1


def splitmix64(stato):
    """Restituisce (nuovo stato, valore a 64 bit)."""
    stato = (stato + 0x9E3779B97F4A7C15) & MASCHERA
    z = stato
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASCHERA
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASCHERA
    return stato, z ^ (z >> 31)


def radici(percorso):
    """Le radici valide del file .dic, senza doppioni, in ordine di byte."""
    with open(percorso, "rb") as f:
        righe = f.read().split(b"\n")
    trovate = set()
    for riga in righe[1:]:  # la prima riga e' il numero di voci
        radice = riga.split(b"/", 1)[0].strip()
        if PAROLA_VALIDA.fullmatch(radice):
            trovate.add(radice)
    return sorted(trovate)


def campione(parole, quante, seme):
    """Fisher-Yates parziale: quante parole distinte scelte con il seme dato."""
    if len(parole) < quante:
        sys.exit(f"servono almeno {quante} parole, il dizionario ne ha {len(parole)}")
    parole = list(parole)
    stato = seme
    for i in range(quante):
        stato, valore = splitmix64(stato)
        j = i + valore % (len(parole) - i)
        parole[i], parole[j] = parole[j], parole[i]
    return sorted(parole[:quante])


def main():
    sorgente = sys.argv[1] if len(sys.argv) > 1 else SORGENTE
    uscita = sys.argv[2] if len(sys.argv) > 2 else USCITA
    scelte = campione(radici(sorgente), QUANTE, SEME)
    with open(uscita, "wb") as f:
        f.write(b"".join(p + b"\n" for p in scelte))


if __name__ == "__main__":
    main()

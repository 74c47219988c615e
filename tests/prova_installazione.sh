#!/usr/bin/env bash
# Installa il gioco con DESTDIR in una cartella temporanea, gioca una partita intera con il
# lanciatore installato partendo da un'altra cartella (anche attraverso un collegamento
# simbolico) e controlla la pagina di manuale. Servono groff e man (groff-base, man-db).
# Uso: prova_installazione.sh COMPILAZIONE SORGENTI CARTELLA_COMANDO CARTELLA_PROGRAMMA
#      CARTELLA_DATI CARTELLA_MANUALE (le cartelle d'installazione, relative al prefisso o assolute)
set -euo pipefail
compilazione=$1
sorgenti=$2
prefisso=/opt/impiccato-prova-installazione

fallito() {
  echo "FALLITO: $*"
  exit 1
}
for strumento in groff man; do
  command -v "$strumento" >/dev/null || fallito "manca il comando $strumento (apt-get install groff-base man-db)"
done

temporanea=$(mktemp -d)
trap 'rm -rf "$temporanea"' EXIT
radice=$temporanea/radice

# Dove finisce una cartella d'installazione sotto DESTDIR.
installata() {
  if [[ $1 == /* ]]; then echo "$radice$1"; else echo "$radice$prefisso/$1"; fi
}
comando=$(installata "$3")/impiccato
programma=$(installata "$4")/impiccato
dizionario=$(installata "$5")/vocab_IT.diz
manuale=$(installata "$6")/man6/impiccato.6

DESTDIR=$radice cmake --install "$compilazione" --prefix "$prefisso" >/dev/null
[[ ! -e $prefisso ]] || fallito "installato fuori da DESTDIR, in $prefisso"
[[ -x $comando ]] || fallito "manca il lanciatore $comando"
[[ -x $programma ]] || fallito "manca il programma $programma"
[[ $programma != */share/* ]] || fallito "il programma compilato e' sotto share/: $programma"
cmp -s "$dizionario" "$sorgenti/data/vocab_IT.diz" ||
  fallito "il dizionario installato in $dizionario non e' quello distribuito"
[[ -f $manuale ]] || fallito "manca la pagina di manuale $manuale"
[[ -z $(find "$radice" -path '*/share/*' -type f -perm -u+x) ]] || fallito "eseguibili sotto share/"

# Una partita persa di sicuro (le cifre non stanno in nessuna parola del dizionario), una volta
# col lanciatore e una attraverso un collegamento simbolico.
ln -s "$comando" "$temporanea/collegamento"
altrove=$temporanea/altrove
mkdir -p "$altrove"
for lanciatore in "$comando" "$temporanea/collegamento"; do
  stato=0
  (cd "$altrove" && printf '0 1 2 3 4 5 6 7\nn\n' | "$lanciatore" >"$temporanea/uscita" 2>"$temporanea/errori") ||
    stato=$?
  [[ $stato -eq 0 ]] || fallito "$lanciatore: stato d'uscita $stato invece di 0"
  [[ ! -s $temporanea/errori ]] || fallito "scritto sullo standard error: $(cat "$temporanea/errori")"
  grep -q '^|Hai perso!!!|$' "$temporanea/uscita" || fallito "nessuna sconfitta all'ottavo errore"
  [[ $(grep -c '^Inserisci una lettera' "$temporanea/uscita") -eq 8 ]] || fallito "non sono otto turni"
  parola=$(sed -n 's/^La parola era: //p' "$temporanea/uscita")
  grep -qx -- "$parola" "$sorgenti/data/vocab_IT.diz" || fallito "la parola '$parola' non e' nel dizionario"
  lunghezza=$(sed -n "1s/.*La parola e' di \([0-9]*\) lettere$/\1/p" "$temporanea/uscita")
  [[ $lunghezza -eq ${#parola} ]] || fallito "lunghezza annunciata $lunghezza, parola di ${#parola}"
  [[ -z $(ls -A "$altrove") ]] || fallito "il gioco ha lasciato file nella cartella di partenza"
done

# La pagina di manuale si impagina senza avvisi.
groff -ww -man -Tutf8 "$manuale" >/dev/null 2>"$temporanea/avvisi"
[[ ! -s $temporanea/avvisi ]] || fallito "avvisi di groff: $(cat "$temporanea/avvisi")"
MANWIDTH=80 man -l "$manuale" >"$temporanea/pagina" 2>"$temporanea/avvisi" ||
  fallito "man -l non riesce"
grep -q 'Ancora?' "$temporanea/pagina" || fallito "man -l non mostra la pagina"
[[ ! -s $temporanea/avvisi ]] || fallito "avvisi di man: $(cat "$temporanea/avvisi")"

# Cartelle d'installazione assolute: il lanciatore le raggiunge lo stesso, a partire da se'.
cmake -S "$sorgenti" -B "$temporanea/assolute" -DIMPICCATO_TEST=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_DATADIR=/usr/share/games -DIMPICCATO_INSTALL_BINDIR=/usr/games \
  -DIMPICCATO_INSTALL_LIBEXECDIR=/usr/lib/games/impiccato >/dev/null
grep -qx 'programma=$qui/../lib/games/impiccato/impiccato' "$temporanea/assolute/lanciatore/impiccato" ||
  fallito "lanciatore sbagliato con cartelle assolute: $(grep '^programma=' "$temporanea/assolute/lanciatore/impiccato")"
grep -qx 'dati=$qui/../share/games/impiccato' "$temporanea/assolute/lanciatore/impiccato" ||
  fallito "lanciatore sbagliato con cartelle assolute: $(grep '^dati=' "$temporanea/assolute/lanciatore/impiccato")"

echo "installazione: tutto in ordine"

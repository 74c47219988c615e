#!/usr/bin/env bash
# Installa il gioco con DESTDIR in una cartella temporanea, gioca una partita intera con il
# lanciatore installato partendo da un'altra cartella (anche attraverso un collegamento
# simbolico e attraverso il comando della voce del menu), controlla la pagina di manuale, la
# voce del menu, l'icona e i dati AppStream. Servono groff, man, desktop-file-validate,
# appstreamcli e python3 (groff-base, man-db, desktop-file-utils, appstream, python3).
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
for strumento in groff man desktop-file-validate appstreamcli python3; do
  command -v "$strumento" >/dev/null ||
    fallito "manca il comando $strumento (apt-get install groff-base man-db desktop-file-utils appstream python3)"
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
condivisi=$radice$prefisso/share
voce=$condivisi/applications/impiccato.desktop
icona=$condivisi/icons/hicolor/scalable/apps/impiccato.svg
metainfo=$condivisi/metainfo/org.example.impiccato.metainfo.xml

DESTDIR=$radice cmake --install "$compilazione" --prefix "$prefisso" >/dev/null
[[ ! -e $prefisso ]] || fallito "installato fuori da DESTDIR, in $prefisso"
[[ -x $comando ]] || fallito "manca il lanciatore $comando"
[[ -x $programma ]] || fallito "manca il programma $programma"
[[ $programma != */share/* ]] || fallito "il programma compilato e' sotto share/: $programma"
cmp -s "$dizionario" "$sorgenti/data/vocab_IT.diz" ||
  fallito "il dizionario installato in $dizionario non e' quello distribuito"
[[ -f $manuale ]] || fallito "manca la pagina di manuale $manuale"
[[ -z $(find "$radice" -path '*/share/*' -type f -perm -u+x) ]] || fallito "eseguibili sotto share/"

# La voce del menu, l'icona, i dati AppStream e la documentazione.
for file in "$voce" "$icona" "$metainfo" "$condivisi/doc/impiccato/README.md" "$condivisi/doc/impiccato/FONTI.md"; do
  [[ -f $file ]] || fallito "manca $file"
done
desktop-file-validate "$voce" || fallito "desktop-file-validate: $voce"
grep -qx 'Terminal=true' "$voce" || fallito "la voce del menu non apre un terminale"
appstreamcli validate --no-net --pedantic "$metainfo" >"$temporanea/appstream" 2>&1 ||
  fallito "appstreamcli: $(cat "$temporanea/appstream")"
! grep -qE '^[EWI]:' "$temporanea/appstream" || fallito "appstreamcli: $(cat "$temporanea/appstream")"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$icona" ||
  fallito "l'icona non e' un file XML valido"
# Il comando della voce del menu e' il lanciatore installato, con il suo percorso assoluto.
esegui=$(sed -n 's/^Exec=//p' "$voce")
[[ $esegui == "$prefisso/"* ]] || fallito "Exec non e' un percorso sotto il prefisso: $esegui"
[[ $radice$esegui -ef $comando ]] || fallito "Exec non e' il lanciatore installato: $esegui"

# Una partita persa di sicuro (le cifre non stanno in nessuna parola del dizionario), col
# lanciatore, attraverso un collegamento simbolico e con il comando della voce del menu.
ln -s "$comando" "$temporanea/collegamento"
altrove=$temporanea/altrove
mkdir -p "$altrove"
for lanciatore in "$comando" "$temporanea/collegamento" "$radice$esegui"; do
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

# Le parole del giocatore con il lanciatore: un FILE relativo vale per la cartella da cui si
# scrive il comando (anche con spazi nel nome, o che comincia con -, o dentro --dizionario=),
# uno assoluto cosi' com'e'; --version e un argomento sbagliato passano al programma.
mkdir -p "$altrove/le mie parole"
printf 'zzzz\n' >"$altrove/le mie parole/lista uno.txt"
printf 'zzzz\n' >"$altrove/-strano.txt"
for argomenti in "-d|le mie parole/lista uno.txt" "--dizionario=le mie parole/lista uno.txt" \
  "--dizionario|./-strano.txt" "-d./-strano.txt" "-d|$altrove/-strano.txt"; do
  IFS='|' read -r -a parole_date <<<"$argomenti"
  (cd "$altrove" && printf 'z\nn\n' | "$temporanea/collegamento" "${parole_date[@]}" >"$temporanea/uscita" 2>&1) ||
    fallito "$argomenti: stato d'uscita $?: $(cat "$temporanea/uscita")"
  grep -qx 'La parola era: zzzz' "$temporanea/uscita" || fallito "$argomenti: non gioca le parole del file"
done
(cd "$altrove" && printf 'z\n' | "$comando" -d manca.txt >"$temporanea/uscita" 2>&1) && fallito "-d manca.txt: stato 0"
grep -q "  File dizionario $altrove/manca.txt non presente!!!$" "$temporanea/uscita" ||
  fallito "-d manca.txt: $(cat "$temporanea/uscita")"
[[ $("$comando" --version 2>&1) == "impiccato 1.0" ]] || fallito "--version: $("$comando" --version 2>&1)"
# Un prefisso con spazi e con i caratteri riservati della riga di comando: la voce del menu li
# mette fra virgolette (Exec) e il comando che dice e' il lanciatore installato, che funziona;
# con un a capo nel prefisso l'installazione si ferma prima di installare qualunque cosa.
strano='/opt/impiccato 100% $HOME "prova" `x`'
DESTDIR=$temporanea/strana cmake --install "$compilazione" --prefix "$strano" >/dev/null ||
  fallito "installazione nel prefisso $strano non riuscita"
voce_strana=$temporanea/strana$strano/share/applications/impiccato.desktop
desktop-file-validate "$voce_strana" || fallito "desktop-file-validate con il prefisso $strano"
detto=$(python3 - "$voce_strana" <<'PY'
import re, sys
valore = re.search(r"^Exec=(.*)$", open(sys.argv[1], encoding="utf-8").read(), re.M).group(1)
valore = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), valore)
if valore.startswith('"'):
    valore = re.sub(r'\\([\\"`$])', r"\1", valore[1:-1])
print(valore.replace("%%", "%"), end="")
PY
)
if [[ $3 == /* ]]; then atteso=$3/impiccato; else atteso=$strano/$3/impiccato; fi
[[ $detto == "$atteso" ]] || fallito "Exec con il prefisso $strano dice: $detto, non $atteso"
[[ $("$temporanea/strana$detto" --version) == "impiccato 1.0" ]] ||
  fallito "il lanciatore nel prefisso $strano non funziona"
if DESTDIR=$temporanea/a_capo cmake --install "$compilazione" --prefix $'/opt/a\ncapo' >/dev/null 2>&1 ||
  [[ -e $temporanea/a_capo ]]; then
  fallito "con un a capo nel prefisso l'installazione non si e' fermata prima di cominciare"
fi

# Gli argomenti sbagliati si dicono sullo standard error, con stato 2 e niente sull'output;
# -d '' resta un nome vuoto (il comando non lo fa diventare la cartella di lavoro).
for argomenti in "parole.txt|argomento in piu'" "-d||il nome del file e' vuoto" \
  "--dizionario=|il nome del file e' vuoto"; do
  IFS='|' read -r -a parole_date <<<"$argomenti"
  atteso=${parole_date[-1]}
  unset 'parole_date[-1]'
  stato=0
  (cd "$altrove" && "$comando" "${parole_date[@]}" >"$temporanea/uscita" 2>"$temporanea/errori") || stato=$?
  [[ $stato -eq 2 && ! -s $temporanea/uscita ]] && grep -q "^impiccato: $atteso" "$temporanea/errori" ||
    fallito "${parole_date[*]}: stato $stato, uscita $(cat "$temporanea/uscita"), errori $(cat "$temporanea/errori")"
done
rm -r "$altrove"/*

# Come dal menu, in un terminale: senza dizionario il comando della voce aspetta un tasto
# prima di chiudersi, cosi' la finestra non sparisce prima che il giocatore legga.
mv "$dizionario" "$dizionario.via"
python3 "$(dirname "$0")/attesa_del_tasto.py" "$altrove" "$radice$esegui" ||
  fallito "la voce del menu in un terminale non aspetta il tasto"
mv "$dizionario.via" "$dizionario"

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

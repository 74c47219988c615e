#!/usr/bin/env bash
# Costruisce il pacchetto Debian da una copia pulita del ramo attuale, lo passa a lintian, lo
# installa, gioca una partita con /usr/games/impiccato da un'altra cartella, controlla la
# pagina di manuale, la voce del menu, l'icona, i dati AppStream e la documentazione, lo
# rimuove con --purge controllando che non resti nessun file installato, poi lancia i suoi
# test da installato (autopkgtest -- null) e lo rimuove di nuovo.
# Installa e rimuove davvero: va lanciato come root su una macchina usa e getta (la CI).
# Servono dpkg-dev, debhelper, lintian, autopkgtest, desktop-file-utils, appstream e quello
# che chiede debian/control (apt-get build-dep .).
set -euo pipefail
cd "$(dirname "$0")/.."

fallito() {
  echo "FALLITO: $*"
  exit 1
}
[[ $(id -u) -eq 0 ]] || fallito "serve root per installare il pacchetto"
for strumento in dpkg-buildpackage dh lintian man autopkgtest desktop-file-validate appstreamcli; do
  command -v "$strumento" >/dev/null ||
    fallito "manca il comando $strumento (apt-get install dpkg-dev debhelper lintian man-db autopkgtest desktop-file-utils appstream)"
done
! dpkg-query -W impiccato >/dev/null 2>&1 || fallito "impiccato e' gia' installato: la prova lo rimuoverebbe"

temporanea=$(mktemp -d)
trap 'rm -rf "$temporanea"' EXIT

echo "== costruzione da una copia pulita"
git clone -q . "$temporanea/impiccato"
(cd "$temporanea/impiccato" && dpkg-buildpackage -us -uc -b >"$temporanea/costruzione.log" 2>&1) || {
  tail -50 "$temporanea/costruzione.log"
  fallito "dpkg-buildpackage"
}
versione=$(dpkg-parsechangelog -l debian/changelog -S Version)
architettura=$(dpkg --print-architecture)
deb=$temporanea/impiccato_${versione}_${architettura}.deb
changes=$temporanea/impiccato_${versione}_${architettura}.changes
[[ -f $deb ]] || fallito "manca $deb"
dpkg-deb -c "$deb"

echo "== lintian"
stato_lintian=0
lintian -EvIL +pedantic --fail-on error,warning,info,pedantic,experimental "$changes" \
  >"$temporanea/lintian.log" 2>&1 || stato_lintian=$?
grep -v 'running with root privileges' "$temporanea/lintian.log" || true
[[ $stato_lintian -eq 0 ]] || fallito "lintian: stato $stato_lintian"
! grep -qE '^[EWIPX]:' "$temporanea/lintian.log" || fallito "lintian ha segnalazioni"
echo "lintian -EvIL +pedantic: nessuna segnalazione"

echo "== installazione e partita"
dpkg -i "$deb"
altrove=$temporanea/altrove
mkdir -p "$altrove"
stato=0
(cd "$altrove" && printf '0 1 2 3 4 5 6 7\nn\n' | /usr/games/impiccato >"$temporanea/uscita" 2>"$temporanea/errori") ||
  stato=$?
cat "$temporanea/uscita"
[[ $stato -eq 0 ]] || fallito "stato d'uscita $stato"
[[ ! -s $temporanea/errori ]] || fallito "standard error: $(cat "$temporanea/errori")"
parola=$(sed -n 's/^La parola era: //p' "$temporanea/uscita")
[[ -n $parola ]] || fallito "nessuna parola svelata"
grep -qx -- "$parola" /usr/share/games/impiccato/vocab_IT.diz ||
  fallito "la parola '$parola' non e' nel dizionario installato"
[[ -z $(ls -A "$altrove") ]] || fallito "il gioco ha lasciato file nella cartella di partenza"
pagina=$(man -w 6 impiccato) || fallito "man -w 6 impiccato non trova la pagina"
echo "pagina di manuale: $pagina"
[[ $pagina == /usr/share/man/man6/impiccato.6.gz ]] || fallito "pagina inattesa: $pagina"
voce=/usr/share/applications/impiccato.desktop
for file in "$voce" /usr/share/icons/hicolor/scalable/apps/impiccato.svg \
  /usr/share/metainfo/org.example.impiccato.metainfo.xml /usr/share/doc/impiccato/FONTI.md; do
  [[ -f $file ]] || fallito "manca $file"
done
ls /usr/share/doc/impiccato/README.md* >/dev/null || fallito "manca il README in /usr/share/doc/impiccato"
desktop-file-validate "$voce" || fallito "desktop-file-validate $voce"
[[ $(sed -n 's/^Exec=//p' "$voce") == /usr/games/impiccato ]] || fallito "Exec non e' /usr/games/impiccato"
appstreamcli validate --no-net --pedantic /usr/share/metainfo/org.example.impiccato.metainfo.xml ||
  fallito "appstreamcli validate"

echo "== rimozione"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$' >"$temporanea/file"
dpkg --purge impiccato
rimasti=0
while read -r installato; do
  if [[ -e $installato || -L $installato ]]; then
    echo "rimasto: $installato"
    rimasti=$((rimasti + 1))
  fi
done <"$temporanea/file"
((rimasti == 0)) || fallito "$rimasti file rimasti dopo dpkg --purge"
for cartella in /usr/libexec/impiccato /usr/share/games/impiccato /usr/share/doc/impiccato; do
  [[ ! -e $cartella ]] || fallito "rimasta la cartella $cartella"
done

echo "== autopkgtest (i test del pacchetto installato)"
# Stato 0: tutti i test passati; 2 vorrebbe dire qualche test saltato, 8 nessun test.
stato=0
autopkgtest "$deb" "$temporanea/impiccato" -- null >"$temporanea/autopkgtest.log" 2>&1 || stato=$?
cat "$temporanea/autopkgtest.log"
dpkg --purge impiccato >/dev/null
[[ $stato -eq 0 ]] || fallito "autopkgtest: stato $stato"
grep -qE '^partita +PASS' "$temporanea/autopkgtest.log" || fallito "autopkgtest: il test partita non e' passato"
echo "pacchetto: tutto in ordine"

#!/usr/bin/env bash
# Costruisce il pacchetto Debian due volte, da due copie pulite in cartelle diverse, con fuso
# orario, lingua, umask e (da root) utente diversi e in due momenti diversi, e controlla che i
# .deb siano uguali byte per byte; se non lo sono, mostra che cosa cambia (diffoscope, se c'e',
# altrimenti il confronto dei contenuti estratti). Controlla anche che la voce di
# debian/changelog, da cui viene SOURCE_DATE_EPOCH, non sia piu' recente dell'ultimo commit.
# Servono dpkg-dev, debhelper e quello che chiede debian/control (apt-get build-dep .).
set -euo pipefail
cd "$(dirname "$0")/.."

fallito() {
  echo "FALLITO: $*"
  exit 1
}

echo "== la data di debian/changelog"
data_voce=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
data_commit=$(git log -1 --format=%ct)
echo "voce: $(date -u -d "@$data_voce"), ultimo commit: $(date -u -d "@$data_commit")"
((data_voce <= data_commit)) ||
  fallito "la voce di debian/changelog e' datata dopo l'ultimo commit: le date dei file trapelerebbero nel pacchetto"

temporanea=$(mktemp -d)
trap 'rm -rf "$temporanea"' EXIT

# costruisci CARTELLA FUSO LINGUA UMASK [UTENTE]: una copia pulita in CARTELLA, il pacchetto
# accanto, costruito dall'utente dato (o da chi lancia la prova).
costruisci() {
  local cartella=$1 fuso=$2 lingua=$3 maschera=$4 utente=${5:-}
  local comando=(env TZ="$fuso" LANG="$lingua" LC_ALL="$lingua" DEB_BUILD_OPTIONS=nocheck
    dpkg-buildpackage -us -uc -b)
  mkdir -p "$(dirname "$cartella")"
  git clone -q . "$cartella"
  if [[ -n $utente ]]; then
    chown -R "$utente" "$(dirname "$cartella")"
    comando=(runuser -u "$utente" -- "${comando[@]}")
  fi
  (
    cd "$cartella"
    umask "$maschera"
    "${comando[@]}" >"$cartella.log" 2>&1
  ) || {
    tail -40 "$cartella.log"
    fallito "dpkg-buildpackage in $cartella"
  }
}

# Da root la seconda costruzione la fa un altro utente (Rules-Requires-Root: no), creato qui.
altro_utente=""
if [[ $(id -u) -eq 0 ]] && command -v runuser >/dev/null && command -v useradd >/dev/null &&
  ! id impiccato-riproduci >/dev/null 2>&1; then
  altro_utente=impiccato-riproduci
  useradd --system --no-create-home "$altro_utente"
  trap 'rm -rf "$temporanea"; userdel "$altro_utente"' EXIT
fi

echo "== due costruzioni"
costruisci "$temporanea/a/impiccato" UTC C.UTF-8 0022
sleep 2  # un altro secondo, perche' si veda un'ora della costruzione finita nel pacchetto
chmod 755 "$temporanea"
costruisci "$temporanea/un/percorso/molto/piu/lungo/impiccato" Pacific/Kiritimati it_IT.UTF-8 0077 \
  "$altro_utente"

diversi=0
for deb in "$temporanea"/a/*.deb; do
  nome=$(basename "$deb")
  altro=$temporanea/un/percorso/molto/piu/lungo/$nome
  [[ -f $altro ]] || fallito "la seconda costruzione non ha $nome"
  primo=$(sha256sum <"$deb" | cut -d' ' -f1)
  secondo=$(sha256sum <"$altro" | cut -d' ' -f1)
  echo "$nome: $primo / $secondo"
  if [[ $primo != "$secondo" ]]; then
    diversi=$((diversi + 1))
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "$deb" "$altro" | head -200 || true
    else
      for lato in uno due; do
        mkdir -p "$temporanea/$lato"
      done
      dpkg-deb -R "$deb" "$temporanea/uno/$nome"
      dpkg-deb -R "$altro" "$temporanea/due/$nome"
      diff -r "$temporanea/uno/$nome" "$temporanea/due/$nome" | head -50 || true
      diff <(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time) \
        <(dpkg-deb --fsys-tarfile "$altro" | tar -tv --full-time) | head -50 || true
    fi
  fi
done
((diversi == 0)) || fallito "$diversi pacchetti diversi fra le due costruzioni"
echo "riproducibile: i pacchetti delle due costruzioni sono uguali byte per byte"

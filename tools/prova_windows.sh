#!/usr/bin/env bash
# Compila il gioco per Windows con MinGW-w64, ne controlla le DLL importate e le risorse
# (icona, versione, manifesto), gioca sotto Wine tutti i dialoghi di tests/dialoghi, controlla
# lo zip per i giocatori (file, a capo CR LF, sorgenti del commit, nessun file scritto dal gioco)
# e che due costruzioni da copie pulite diano gli stessi byte.
# Servono g++-mingw-w64-x86-64-posix, wine, wine64, unzip, librsvg2-bin, icoutils, python3 e i
# sorgenti di GoogleTest (googletest, in /usr/src/googletest).
set -euo pipefail
cd "$(dirname "$0")/.."
sorgenti=$PWD

fallito() {
  echo "FALLITO: $*"
  exit 1
}
for comando in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wine unzip wrestool rsvg-convert; do
  command -v "$comando" >/dev/null ||
    fallito "manca il comando $comando (apt-get install g++-mingw-w64-x86-64-posix wine wine64 unzip icoutils librsvg2-bin)"
done

echo "== compilazione per Windows"
cmake --preset windows >/dev/null
cmake --build --preset windows --target package >/dev/null
exe=$sorgenti/build-windows/impiccato.exe
versione=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
zip=$sorgenti/build-windows/impiccato-$versione-win64.zip
[[ -f $exe ]] || fallito "manca $exe"
[[ -f $zip ]] || fallito "manca $zip"

echo "== DLL importate"
dll=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "$dll"
while read -r nome; do
  case $nome in
  kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
  *) fallito "importa $nome: il programma deve bastare a se stesso" ;;
  esac
done <<<"$dll"

temporanea=$(mktemp -d)
ingressi=$temporanea/ingressi
mkdir -p "$ingressi"
trap 'wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf "$temporanea"' EXIT
export WINEPREFIX=$temporanea/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Il prefisso si prepara prima, cosi' i messaggi della sua creazione non finiscono nelle prove.
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true
# Un wineserver che resta acceso per tutte le prove: se si spegnesse e si riaccendesse fra un
# programma e l'altro, Wine potrebbe scrivere i suoi errori sullo standard error del gioco.
wineserver -p

# Gli argomenti del programma per `gioca`: nessuno, se una prova non ne mette.
argomenti=()
# Gioca in `cartella` con l'ingresso dato; lascia uscita (con gli a capo di Windows), errori
# e stato in `cartella`.
gioca() {
  local cartella=$1 ingresso=$2 programma=${3:-$exe}
  local stato=0
  (cd "$cartella" && wine "$programma" "${argomenti[@]}" <"$ingresso" >.uscita 2>.errori) || stato=$?
  echo "$stato" >"$cartella/.stato"
}

# L'uscita con gli a capo di Windows diventa quella con gli a capo di Linux; un a capo senza il
# suo ritorno carrello e' un errore.
in_linux() {
  python3 - "$1" <<'PY'
import re, sys
dati = open(sys.argv[1], "rb").read()
if re.search(rb"(?<!\r)\n", dati):
    sys.exit("a capo senza ritorno carrello")
sys.stdout.buffer.write(dati.replace(b"\r\n", b"\n"))
PY
}

echo "== dialoghi sotto Wine"
falliti=0
for cartella in "$sorgenti"/tests/dialoghi/*/; do
  nome=$(basename "$cartella")
  qui=$temporanea/dialoghi/$nome
  mkdir -p "$qui"
  # I file della cartella di lavoro (il dizionario, le parole scelte) e gli argomenti.
  find "$cartella" -maxdepth 1 -type f ! -name ingresso ! -name uscita ! -name stato \
    ! -name argomenti -exec cp -t "$qui/" -- {} +
  argomenti=()
  [[ ! -f $cartella/argomenti ]] || mapfile -t argomenti <"$cartella/argomenti"
  gioca "$qui" "$cartella/ingresso"
  argomenti=()
  atteso_stato=0
  [[ ! -f $cartella/stato ]] || atteso_stato=$(cat "$cartella/stato")
  problemi=()
  [[ $(cat "$qui/.stato") -eq $atteso_stato ]] || problemi+=("stato $(cat "$qui/.stato") invece di $atteso_stato")
  [[ ! -s $qui/.errori ]] || problemi+=("standard error: $(head -c 300 "$qui/.errori")")
  if in_linux "$qui/.uscita" >"$qui/.linux" 2>"$qui/.crlf"; then
    python3 - "$qui/.linux" "$cartella/uscita" >"$qui/.confronto" 2>&1 <<'PY' || problemi+=("$(cat "$qui/.confronto")")
import re, sys
uscita = open(sys.argv[1], "rb").read()
atteso = open(sys.argv[2], "rb").read()
riga = re.match(rb"(?:([1-9][0-9]{0,4})  ){20}", uscita)
if not riga or any(not 1 <= int(n) <= 60448 for n in riga.group(0).split()):
    sys.exit("riga d'avvio sbagliata: %r" % uscita[:160])
if uscita[riga.end():] != atteso:
    sys.exit("trascrizione diversa da quella attesa")
PY
  else
    problemi+=("$(cat "$qui/.crlf")")
  fi
  if ((${#problemi[@]} > 0)); then
    echo "$nome: FALLITO: ${problemi[*]}"
    falliti=$((falliti + 1))
  else
    echo "$nome: ok"
  fi
done

echo "== le parole di un file accanto al programma, con il suo percorso di Windows"
qui=$temporanea/parole_altrove
mkdir -p "$qui/cartella con spazi"
printf 'zzzz\r\n' >"$(dirname "$exe")/parole accanto.txt"
printf 'zzzz\r\n' >"$qui/cartella con spazi/le parole.txt"
printf 'z\nn\n' >"$ingressi/zeta"
for file in "$(winepath -w "$(dirname "$exe")/parole accanto.txt")" \
  "$(winepath -w "$qui/cartella con spazi/le parole.txt")"; do
  argomenti=(-d "$file")
  gioca "$qui" "$ingressi/zeta"
  argomenti=()
  if [[ $(cat "$qui/.stato") -eq 0 && ! -s $qui/.errori ]] &&
    grep -q $'^La parola era: zzzz\r$' "$qui/.uscita"; then
    echo "-d $file: ok"
  else
    echo "-d $file: FALLITO (stato $(cat "$qui/.stato")): $(head -c 300 "$qui/.uscita")"
    falliti=$((falliti + 1))
  fi
done
rm -f "$(dirname "$exe")/parole accanto.txt"

echo "== una cartella al posto del dizionario"
qui=$temporanea/cartella_al_posto_del_dizionario
mkdir -p "$qui/vocab_IT.diz"
printf 'c\n' >"$ingressi/una_c"
gioca "$qui" "$ingressi/una_c"
if [[ $(cat "$qui/.stato") -eq 1 && ! -s $qui/.errori ]] &&
  grep -q 'File dizionario ./vocab_IT.diz non presente!!!' "$qui/.uscita"; then
  echo "cartella: ok"
else
  echo "cartella: FALLITO (stato $(cat "$qui/.stato"))"
  falliti=$((falliti + 1))
fi

echo "== dizionario mancante in una console (uno pseudo-terminale per Wine)"
mkdir -p "$temporanea/console"
# Un tasto qualsiasi, una freccia (un tasto solo, anche se sono tre byte) e "a" accentata (0xE0
# nella code page 1252, come il primo byte di una freccia per _getch).
# Ctrl-C e' un tasto anche quando la console lo manda come evento (Wine lo fa).
for tasto in x '\e[A' à $'\x03'; do
  nome=$(printf '%q' "$tasto")
  if python3 tests/attesa_del_tasto.py "--tasto=$tasto" "$temporanea/console" wine "$exe"; then
    echo "console, tasto $nome: aspetta un tasto e finisce con stato 1"
  else
    echo "console, tasto $nome: FALLITO"
    falliti=$((falliti + 1))
  fi
done

echo "== test di GoogleTest compilati per Windows, sotto Wine"
cmake -S . -B build-windows-test -DCMAKE_TOOLCHAIN_FILE="$sorgenti/cmake/mingw-w64.cmake" \
  -DIMPICCATO_TEST=ON -DIMPICCATO_GOOGLETEST_SORGENTI=/usr/src/googletest >/dev/null
cmake --build build-windows-test -j2 >/dev/null
for prova in test_tabellone test_dizionario; do
  stato=0
  (cd "$temporanea" && wine "$sorgenti/build-windows-test/tests/$prova.exe" --gtest_brief=1 \
    >"$ingressi/$prova.log" 2>&1) || stato=$?
  if [[ $stato -eq 0 ]]; then
    echo "$prova: $(grep -E '^\[  PASSED' "$ingressi/$prova.log")"
  else
    cat "$ingressi/$prova.log"
    echo "$prova: FALLITO (stato $stato)"
    falliti=$((falliti + 1))
  fi
done

echo "== eventi scritti nella console, in uno pseudo-terminale per Wine"
# Un tasto premuto prima della richiesta si scarta; un tasto rilasciato, Shift, Ctrl o Alt da
# soli non chiudono l'attesa; Ctrl-C la chiude come un tasto, con stato 1; il resto di un
# incolla non resta nella console; dopo Ctrl-Break la console e' nel modo di prima; un flusso di
# eventi senza fine non tiene fermo il gioco oltre il suo limite.
for caso in tasto_di_prima non_tasti ctrl_c resto_dell_incolla ctrl_break flusso_senza_fine \
  lista_accentata; do
  stato=0
  python3 -c 'import os, pty, sys; sys.exit(os.waitstatus_to_exitcode(pty.spawn(sys.argv[1:])))' \
    wine "$sorgenti/build-windows-test/tests/prova_console.exe" "$(winepath -w "$exe")" \
    "$(winepath -w "$temporanea/console")" "$caso" \
    </dev/null >"$ingressi/console_$caso" 2>&1 || stato=$?
  # Quello che la console di Wine ha scritto, senza le sue sequenze di controllo.
  detto=$(sed -e 's/\x1b\[[0-9;?]*[a-zA-Z]//g' -e 's/\r//g' "$ingressi/console_$caso" | tail -n 1)
  if [[ $stato -eq 0 ]]; then
    echo "console, $caso: ok"
  else
    echo "console, $caso: FALLITO (stato $stato): $detto"
    falliti=$((falliti + 1))
  fi
done

echo "== protezioni dell'intestazione PE"
caratteristiche=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/^DllCharacteristics/,/^SizeOf/p')
for protezione in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  grep -qw "$protezione" <<<"$caratteristiche" || fallito "impiccato.exe senza $protezione"
done
echo "HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT"

echo "== risorse del programma: icona, versione, manifesto"
wrestool -l "$exe"
for tipo in 'type=icon' 'type=group_icon' 'type=version' '--type=24 '; do
  wrestool -l "$exe" | grep -qF -- "$tipo" || fallito "impiccato.exe non ha la risorsa $tipo"
done
(cd "$temporanea" && wine "$sorgenti/build-windows-test/tests/leggi_risorse.exe" "$exe" \
  >"$ingressi/risorse" 2>&1) || true
tr -d '\r' <"$ingressi/risorse" >"$ingressi/risorse.lf"
cat "$ingressi/risorse.lf"
for atteso in "ProductName=Impiccato" "FileVersion=$versione" "ProductVersion=$versione" \
  "OriginalFilename=impiccato.exe" "icone=1" "manifesto=presente"; do
  grep -qxF -- "$atteso" "$ingressi/risorse.lf" || fallito "sotto Wine manca $atteso"
done
grep -qE '^FileDescription=.+' "$ingressi/risorse.lf" || fallito "sotto Wine manca FileDescription"
grep -qE '^LegalCopyright=Copyright .+' "$ingressi/risorse.lf" || fallito "sotto Wine manca LegalCopyright"

echo "== lo zip"
unzip -l "$zip"
radice=impiccato-$versione-win64
radice_sorgenti=impiccato-$versione-sorgenti
elenco=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
atteso=$(printf "$radice/%s\n" AVVISI_TERZE_PARTI.txt CREDITI.txt LEGGIMI.txt LICENSE.txt \
  impiccato.exe "$radice_sorgenti.zip" vocab_IT.diz | LC_ALL=C sort | tr '\n' ' ')
[[ $elenco == "$atteso" ]] || fallito "lo zip contiene: $elenco"
unzip -q "$zip" -d "$temporanea/zip"
cartella_zip=$temporanea/zip/$radice
cmp -s "$cartella_zip/vocab_IT.diz" data/vocab_IT.diz || fallito "il dizionario dello zip non e' data/vocab_IT.diz"
cmp -s "$cartella_zip/impiccato.exe" "$exe" || fallito "il programma dello zip non e' quello compilato"
# Ogni testo con gli a capo di Windows, uguale al suo originale.
for coppia in LEGGIMI.txt:data/LEGGIMI.txt CREDITI.txt:data/CREDITI.txt \
  AVVISI_TERZE_PARTI.txt:data/AVVISI_TERZE_PARTI.txt LICENSE.txt:LICENSE; do
  nome=${coppia%%:*}
  originale=${coppia#*:}
  in_linux "$cartella_zip/$nome" >"$temporanea/testo" || fallito "$nome non ha gli a capo di Windows"
  cmp -s "$temporanea/testo" "$originale" || fallito "$nome non e' $originale"
done
# LEGGIMI nomina ogni file della cartella.
for nome in $(unzip -Z1 "$zip" | sed -n "s|^$radice/||p"); do
  grep -qF -- "$nome" data/LEGGIMI.txt || fallito "LEGGIMI.txt non nomina $nome"
done
# I sorgenti: esattamente i file dell'ultimo commit, uguali.
unzip -q "$cartella_zip/$radice_sorgenti.zip" -d "$temporanea/sorgenti"
diff <(git ls-files | sort) <(cd "$temporanea/sorgenti/$radice_sorgenti" && find . -type f | sed 's|^\./||' | sort) ||
  fallito "i sorgenti dello zip non sono i file del commit"
while read -r file; do
  cmp -s <(git show "HEAD:$file") "$temporanea/sorgenti/$radice_sorgenti/$file" ||
    fallito "sorgente diverso dal commit: $file"
done < <(git ls-files)

# Una partita persa di sicuro con il programma e il dizionario dello zip; poi nella cartella
# e nel disco C: di Wine non c'e' nessun file nuovo (per togliere il gioco basta la cartella).
printf '0 1 2 3 4 5 6 7\r\nn\r\n' >"$ingressi/sconfitta"
touch "$temporanea/prima_della_partita"
sleep 1
gioca "$cartella_zip" "$ingressi/sconfitta" "$cartella_zip/impiccato.exe"
[[ $(cat "$cartella_zip/.stato") -eq 0 && ! -s $cartella_zip/.errori ]] || fallito "partita dallo zip: stato $(cat "$cartella_zip/.stato")"
parola=$(in_linux "$cartella_zip/.uscita" | sed -n 's/^La parola era: //p')
grep -qx -- "$parola" data/vocab_IT.diz || fallito "la parola '$parola' non e' nel dizionario"
echo "partita dallo zip: ok (la parola era $parola)"
echo "riga d'avvio: $(in_linux "$cartella_zip/.uscita" | head -c 140)"
nuovi=$(find "$cartella_zip" "$WINEPREFIX/drive_c" -newer "$temporanea/prima_della_partita" \
  -not -name '.uscita' -not -name '.errori' -not -name '.stato' -not -type d)
[[ -z $nuovi ]] || fallito "il gioco ha scritto file: $nuovi"
echo "nessun file scritto fuori dalle redirezioni della prova"

echo "== due costruzioni da copie pulite: stessi byte"
for copia in uno "due/in/un/percorso/piu/lungo"; do
  git clone -q . "$temporanea/copie/$copia"
done
(cd "$temporanea/copie/uno" && umask 0022 && TZ=UTC cmake --preset windows >/dev/null &&
  TZ=UTC cmake --build --preset windows --target package >/dev/null)
sleep 2
(cd "$temporanea/copie/due/in/un/percorso/piu/lungo" && umask 0077 && TZ=Pacific/Kiritimati cmake --preset windows >/dev/null &&
  TZ=Pacific/Kiritimati cmake --build --preset windows --target package >/dev/null)
for file in impiccato.exe "impiccato-$versione-win64.zip"; do
  uno=$(sha256sum <"$temporanea/copie/uno/build-windows/$file" | cut -d' ' -f1)
  due=$(sha256sum <"$temporanea/copie/due/in/un/percorso/piu/lungo/build-windows/$file" | cut -d' ' -f1)
  echo "$file: $uno / $due"
  if [[ $uno != "$due" ]]; then
    command -v diffoscope >/dev/null && diffoscope --text - "$temporanea/copie/uno/build-windows/$file" \
      "$temporanea/copie/due/in/un/percorso/piu/lungo/build-windows/$file" | head -100
    fallito "$file diverso fra le due costruzioni"
  fi
done

((falliti == 0)) || fallito "$falliti prove sotto Wine"
echo "windows: tutto in ordine"

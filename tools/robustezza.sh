#!/usr/bin/env bash
# Prove di robustezza: tutti i test con AddressSanitizer e UBSan, i dialoghi sotto memcheck di
# valgrind, poi i due fuzzer per SECONDI_FUZZ secondi ciascuno (60 se non detto).
# Servono clang-14 con libFuzzer (libclang-rt-14-dev) e valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
secondi=${SECONDI_FUZZ:-60}

echo "== test con AddressSanitizer e UndefinedBehaviorSanitizer"
cmake --preset sanitizzato >/dev/null
cmake --build --preset sanitizzato
ctest --preset sanitizzato -j2

echo "== dialoghi sotto valgrind memcheck (anche il programma lanciato dai test)"
cmake -S . -B build -DIMPICCATO_TEST=ON >/dev/null
cmake --build build -j2
valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --trace-children=yes build/tests/test_dialoghi --gtest_brief=1

echo "== fuzzer, ${secondi} s ciascuno"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# Il gioco stesso deve essere strumentato, non solo i due programmi dei fuzzer.
oggetti=(build-fuzz/CMakeFiles/impiccato_gioco.dir/src/*.o)
[[ -e ${oggetti[0]} ]] || { echo "nessun oggetto del gioco in build-fuzz"; exit 1; }
for oggetto in "${oggetti[@]}"; do
  # nm per intero prima di cercare: grep -q chiuderebbe la pipe a meta' (e pipefail lo vede).
  simboli=$(nm "$oggetto")
  for simbolo in __sanitizer_cov __asan_; do
    if ! grep -q "$simbolo" <<<"$simboli"; then
      echo "$oggetto: manca la strumentazione ($simbolo)"
      exit 1
    fi
  done
done
echo "gioco strumentato: ${#oggetti[@]} oggetti con copertura e AddressSanitizer"
for nome in partita dizionario; do
  nuovi=$(mktemp -d)
  registro=$(mktemp)
  # Il fuzzer lavora in una cartella sua: i percorsi devono essere assoluti.
  status=0
  "$PWD/build-fuzz/tests/fuzz/fuzz_$nome" -max_total_time="$secondi" -timeout=1 \
    -rss_limit_mb=2048 -print_final_stats=1 "$nuovi" "$PWD/tests/fuzz/corpus_$nome" \
    >"$registro" 2>&1 || status=$?
  grep -E '^(stat::|Done|==|SUMMARY|ERROR|INFO: seed corpus)|DONE' "$registro" || true
  rm -rf "$nuovi" "$registro"
  if [[ $status -ne 0 ]]; then
    echo "fuzz_$nome: fallito (stato $status)"
    exit 1
  fi
  echo "fuzz_$nome: nessun errore"
done

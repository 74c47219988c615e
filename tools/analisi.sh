#!/usr/bin/env bash
# Le abitudini che tengono il codice pulito: formato di clang-format, test compilati con g++ e
# con clang++ con gli avvisi come errori, clang-tidy su src/ e tests/.
# Servono clang-format, clang-tidy-14, clang-14, g++, libgtest-dev e libbenchmark-dev.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== clang-format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "formato: in ordine"

for compilatore in gcc clang; do
  echo "== test con $compilatore, avvisi come errori"
  cmake --preset "$compilatore-werror" >/dev/null
  cmake --build --preset "$compilatore-werror"
  ctest --preset "$compilatore-werror" -j2
done

echo "== clang-tidy"
if ! rapporto=$(run-clang-tidy-14 -p build-clang-werror -quiet "$PWD/(src|tests)/" 2>&1); then
  echo "$rapporto"
  echo "clang-tidy: ci sono avvisi"
  exit 1
fi
echo "clang-tidy: nessun avviso"

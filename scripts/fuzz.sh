#!/usr/bin/env bash
# Fuzzes the readers of what comes from outside the code: the save files, the
# content files (scenes, templates, shapes, animations, sounds, adverts) and
# the input scripts. Builds their libFuzzer targets with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, and runs
# each for about a minute (PEBBLE_FUZZ_SECONDS) from its checked-in corpus.
# Fails if a reader crashes, leaks or hangs; the input that did it is left
# in build-fuzz/ (crash-*, leak-*, timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${PEBBLE_FUZZ_SECONDS:-60}"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DPEBBLE_FUZZ=ON -DPEBBLE_TESTS=OFF -DPEBBLE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_save_reader fuzz_content_loader fuzz_input_script -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz NAME MAX_LEN SEED_FOLDERS...: a fresh working corpus each run, from
# the checked-in files only.
fuzz() {
  local name=$1 max_len=$2
  shift 2
  local corpus=build-fuzz/$name-corpus
  rm -rf "$corpus"
  mkdir -p "$corpus"
  for from in "$@"; do cp "$from" "$corpus"/; done
  echo "fuzzing $name for ${seconds} s"
  build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix=build-fuzz/"$name"- "$corpus"
}
fuzz save_reader 65536 tests/persistence/fixtures/*.dat fuzz/seeds/*.dat
fuzz content_loader 131072 fuzz/corpus/content_loader/*
fuzz input_script 16384 fuzz/corpus/input_script/*

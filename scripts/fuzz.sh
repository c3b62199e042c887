#!/usr/bin/env bash
# Fuzzes the save-file reader: builds its libFuzzer target with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, and runs it
# for about a minute (PEBBLE_FUZZ_SECONDS) starting from the save-file
# fixtures and fuzz/seeds/. Fails if the reader crashes, leaks or hangs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${PEBBLE_FUZZ_SECONDS:-60}"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DPEBBLE_FUZZ=ON -DPEBBLE_TESTS=OFF -DPEBBLE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_save_reader -j"$(nproc)"

# A fresh working corpus each run, from the checked-in files only.
corpus=build-fuzz/save-reader-corpus
rm -rf "$corpus"
mkdir -p "$corpus"
cp tests/persistence/fixtures/*.dat fuzz/seeds/*.dat "$corpus"/

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "fuzzing the save-file reader for ${seconds} s"
build-fuzz/fuzz/fuzz_save_reader -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/ "$corpus"

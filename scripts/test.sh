#!/usr/bin/env bash
# Installs what is missing, checks the layout of the content files, builds
# everything with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test. Also builds the game, the tests and the benchmarks optimised
# (Release), because GCC warns differently when it inlines and warnings are
# errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
# Every content file must be in the canonical layout (docs/content-layout.md).
scripts/format-content --check
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPEBBLE_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-test --output-on-failure -j"$(nproc)" </dev/null
# The optimised build: compiled only, in its own folder.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPEBBLE_TESTS=ON -DPEBBLE_BENCH=ON >/dev/null
cmake --build build-release -j"$(nproc)"
# The save-file reader's fuzz run, if the fuzz script exists.
if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh; fi

#!/usr/bin/env bash
# The monkey on the sanitizer build: a random child plays the whole game
# headless from the main menu, seed after seed, for PEBBLE_MONKEY_SECONDS of
# game time each (default 40), the seeds PEBBLE_MONKEY_FIRST_SEED to
# PEBBLE_MONKEY_LAST_SEED (default 1 to 6) side by side. Fails if any seed
# finds a fault; each failure prints its seed and the command that replays
# its input script (left in build-test/monkey/).
#   PEBBLE_MONKEY_SECONDS=600 PEBBLE_MONKEY_LAST_SEED=40 scripts/monkey.sh   # the long run
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${PEBBLE_MONKEY_SECONDS:-40}"
first="${PEBBLE_MONKEY_FIRST_SEED:-1}"
last="${PEBBLE_MONKEY_LAST_SEED:-6}"
jobs="${PEBBLE_MONKEY_JOBS:-$(nproc)}"
game=build-test/pebblestreet
[ -x "$game" ] || { echo "build the sanitizer build first (scripts/test.sh)"; exit 1; }
out=build-test/monkey
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
echo "the monkey plays seeds $first to $last for $seconds s each"
seq "$first" "$last" | xargs -P "$jobs" -I{} sh -c \
  "'$game' --monkey '$seconds' --seed {} --monkey-script '$out/seed-{}.txt' >'$out/seed-{}.log' 2>&1 \
     && grep -h 'every check held' '$out/seed-{}.log' \
     || { echo \"seed {} failed:\"; grep -h '\\[monkey\\]\\|pebblestreet:\\|ERROR\\|runtime error' '$out/seed-{}.log' | tail -20; exit 1; }" \
  && echo "the monkey found nothing" || { echo "the monkey found faults (logs in $out/)"; exit 1; }

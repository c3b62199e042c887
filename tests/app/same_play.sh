#!/usr/bin/env bash
# Plays one input script headless and in a (offscreen) window and checks that
# the scene ends in exactly the same state: drawing never changes the logic.
set -euo pipefail
bin=$1; out=$2; script=$(dirname "$0")/same_play.txt
mkdir -p "$out"
"$bin" --headless --scene Playroom --input-script "$script" --frames 180 --seed 3 \
  --data-dir "$out/data-headless" --dump-scene "$out/headless.txt"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --scene Playroom --input-script "$script" --frames 180 \
  --seed 3 --data-dir "$out/data-window" --dump-scene "$out/window.txt"
grep -q "Apple" "$out/headless.txt"
diff -u "$out/headless.txt" "$out/window.txt"

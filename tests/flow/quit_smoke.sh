#!/usr/bin/env bash
# The real binary, headless and in an (offscreen) window, on a room with the
# back key's prompt: back, then a tap on the house, must end the run at once
# (long before the frame count given) with exit code 0.
set -euo pipefail
bin=$1; out=$2; here=$(dirname "$0")
mkdir -p "$out"
run() {
  timeout 60 "$bin" "$@" --scene "$here/data/room_with_prompt.json" --input-script "$here/data/back_then_leave.txt" \
    --frames 1000000 --data-dir "$out/data" >"$out/log.txt" 2>&1 || { echo "the run did not end by itself:"; cat "$out/log.txt"; exit 1; }
  grep -q "quit prompt: leaving the game" "$out/log.txt" || { cat "$out/log.txt"; exit 1; }
}
run --headless
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy run

#!/usr/bin/env bash
# Writes the playroom as it is after half a second of play (--write-scene)
# and plays the written file: the game reads back what it writes.
set -euo pipefail
bin=$1; out=$2
mkdir -p "$out"
"$bin" --headless --scene Playroom --frames 30 --seed 3 --data-dir "$out/data" --write-scene "$out/playroom.json"
grep -q '"scene": "Playroom"' "$out/playroom.json"
"$bin" --headless --scene "$out/playroom.json" --frames 30 --seed 3 --data-dir "$out/data" \
  --dump-scene "$out/reloaded.txt"
grep -q "Room/Shelf" "$out/reloaded.txt"

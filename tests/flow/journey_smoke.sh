#!/usr/bin/env bash
# The real binary, headless, on a child's whole trip (data/journey.txt): from
# the menu down the street into the clothes shop, a hat moved, back to the
# street by the back button, into the shop again, then the back key to the
# street and to the menu. Checks the order of the scenes, that no error is
# logged, and that the hat is on the floor on the second visit.
# Usage: journey_smoke.sh PEBBLESTREET OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$out"
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# run NAME FRAMES: the journey's first FRAMES frames, with a dump of the scene at the end.
run() {
  rm -rf "$out/data"
  timeout 240 "$bin" --headless --data-dir "$out/data" --seed 1 --input-script "$here/data/journey.txt" \
    --frames "$2" --dump-scene "$out/$1.txt" >"$out/$1.log" 2>&1 || { cat "$out/$1.log"; exit 1; }
  if grep -q "^\[error\]" "$out/$1.log"; then cat "$out/$1.log"; echo "an error reached the log"; exit 1; fi
}
scenes() { sed -n 's/^\[info\] scene "\(.*\)" loaded.*/\1/p' "$1" | paste -sd'|'; }

run second_visit 2600
hat="$(grep '^Top Hat at' "$out/second_visit.txt" || true)"
echo "second visit: ${hat:-no top hat on the floor}"
[[ "$hat" =~ at\ \(-?[0-9.]+,\ -[0-9.]+\) ]] || { echo "the hat is not on the floor on the second visit"; exit 1; }

run whole 3330
got="$(scenes "$out/whole.log")"
want="1. MainMenu Scene|LoadingScene|2. Selection Scene|LoadingScene|4. ClothesShop Scene|LoadingScene|2. Selection Scene|LoadingScene|4. ClothesShop Scene|2. Selection Scene|LoadingScene|1. MainMenu Scene"
echo "scenes: $got"
[ "$got" = "$want" ] || { echo "expected: $want"; exit 1; }
[ "$(grep -c 'State is Saving' "$out/whole.log")" = 2 ] || { echo "the shop was not saved on each way out"; exit 1; }
echo "menu, street, shop, back and in again, and home to the menu: all played"

#!/usr/bin/env bash
# The real binary with SDL's offscreen driver, from the game's first scene
# on: the privacy page of the first start, the menu after the animals'
# entrance, play into the loading screen; then a hall whose wooden door
# leads through the loading screen into the clothes shop. Each step is a
# screenshot whose colours are checked.
# Usage: flow_smoke.sh PEBBLESTREET OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$out"
mkdir -p "$out"

# run NAME FRAMES SCRIPT [ARGS...]: a screenshot NAME.png after FRAMES frames.
run() {
  local name=$1 frames=$2 script=$3
  shift 3
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 "$bin" --data-dir "$out/data-$name" --seed 1 \
    --input-script "$here/data/$script" --screenshot "$out/$name.png" --after-frames "$frames" \
    --frames $((frames + 1)) "$@" >"$out/$name.log" 2>&1 || { cat "$out/$name.log"; exit 1; }
  [ -f "$out/$name.png" ] || { echo "no screenshot $name.png"; exit 1; }
}
# Average colour "r g b" of a 16x16 patch centred on a screen pixel (from the top left).
patch() {
  convert "$1" -crop "16x16+$(($2 - 8))+$(($3 - 8))" +repage -resize 1x1\! -depth 8 txt:- |
    sed -n 's/.*srgba\?(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# expect SHOT X Y TEST WHAT: TEST is an arithmetic test on r, g and b.
expect() {
  local r g b
  read -r r g b <<<"$(patch "$1" "$2" "$3")"
  if (($4)); then echo "ok: $5 ($r $g $b)"; else
    echo "FAILED: $5: colour $r $g $b at $2,$3 of $1"
    exit 1
  fi
}

run privacy 100 menu_first_start.txt
grep -q 'scene "1. MainMenu Scene" loaded' "$out/privacy.log" || { echo "the game did not start on the menu"; exit 1; }
expect "$out/privacy.png" 640 528 'r > 240 && g > 240 && b > 230' "the first start shows the white privacy page"

run menu 600 menu_first_start.txt
expect "$out/menu.png" 640 125 'r > 200 && g > 150 && b < 120' "the title sign has grown in"
expect "$out/menu.png" 640 600 'g > r && g > b' "the grass (no page over the menu)"
expect "$out/menu.png" 290 520 'r > 180 && g > 180 && b > 180' "the rabbit has come in"

run loading 850 menu_first_start.txt
grep -q 'scene "LoadingScene" loaded' "$out/loading.log" || { echo "play did not lead to the loading screen"; exit 1; }
expect "$out/loading.png" 280 372 'g > r + 30 && g > b + 30' "the loading bar fills in green"

run shop 420 door_hall.txt --scene "$here/data/door_room.json"
grep -q 'scene "4. ClothesShop Scene" loaded' "$out/shop.log" || { cat "$out/shop.log"; echo "the door did not lead into the shop"; exit 1; }
expect "$out/shop.png" 640 650 'b > g + 20 && r > g + 10' "the lilac floor of the clothes shop"
echo "menu, loading screen and a door into the shop all played"

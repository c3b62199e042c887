#!/usr/bin/env bash
# Plays the street in the real binary with SDL's offscreen driver. First a
# picture of the street after two seconds (the screen cover has cleared): the restaurant's tomato front and the
# clothes shop's lilac one must be where they stand. Then a scripted finger
# taps the clothes shop, and the run must end, through the loading screen,
# inside the clothes shop with no
# error in the log.
# Usage: street_smoke.sh PEBBLESTREET OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
shot="$out/street.png"
dump="$out/after_tap.txt"
rm -f "$shot" "$dump"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

"$bin" --scene "2. Selection Scene" --data-dir "$out/data" --screenshot "$shot" --after-frames 120 --frames 122

[ -f "$shot" ] || { echo "no screenshot was written"; exit 1; }
# Average colour of a 16x16 patch centred on a screen pixel (from the top left).
patch() {
  convert "$shot" -crop "16x16+$(( $1 - 8 ))+$(( $2 - 8 ))" +repage -resize 1x1\! -depth 8 txt:- |
    sed -n 's/.*srgba\?(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
near() {  # near "r g b" R G B: each channel within 24
  local r g b; read -r r g b <<<"$1"
  [ $(( (r - $2) * (r - $2) < 576 && (g - $3) * (g - $3) < 576 && (b - $4) * (b - $4) < 576 )) -eq 1 ]
}
# The restaurant's front above its left window, world (-1.9, 1.6); the
# clothes shop's, world (-7.8, 1.6): x = 640 + wx * 72.3, y = 361.5 - wy * 72.3.
restaurant="$(patch 503 246)"
clothes="$(patch 76 246)"
echo "restaurant front: $restaurant; clothes shop front: $clothes"
near "$restaurant" 242 115 91 || { echo "the restaurant is not where it stands"; exit 1; }
near "$clothes" 201 167 232 || { echo "the clothes shop is not where it stands"; exit 1; }

log="$out/tap.log"
"$bin" --scene "2. Selection Scene" --data-dir "$out/data" --input-script "$here/tap_clothes_shop.txt" \
  --frames 420 --dump-scene "$dump" --headless >"$log" 2>&1 || { cat "$log"; exit 1; }
cat "$log"
if grep -q "^\[error\]" "$log"; then echo "an error reached the log"; exit 1; fi
grep -q 'scene "4. ClothesShop Scene" loaded' "$log" || { echo "the tap did not lead into the clothes shop"; exit 1; }
echo "the street is drawn and its clothes shop opens"

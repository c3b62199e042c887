#!/usr/bin/env bash
# Plays the playroom in the real binary with SDL's offscreen driver: the
# apple is dragged from the floor onto the shelf, and the screenshot must show
# it there and no longer where it lay.
# Usage: playroom_smoke.sh PEBBLESTREET OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
shot="$out/playroom_apple_on_shelf.png"
rm -f "$shot"

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --scene Playroom --data-dir "$out/data" \
  --input-script "$here/apple_to_shelf.txt" --screenshot "$shot" --after-frames 90 --frames 92

[ -f "$shot" ] || { echo "no screenshot was written"; exit 1; }
size="$(identify -format '%wx%h' "$shot")"
[ "$size" = "1280x723" ] || { echo "screenshot is $size, not 1280x723"; exit 1; }

# Average colour of a 16x16 patch centred on a screen pixel (from the top left).
patch() {
  convert "$shot" -crop "16x16+$(( $1 - 8 ))+$(( $2 - 8 ))" +repage -resize 1x1\! -depth 8 txt:- |
    sed -n 's/.*srgba\?(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# Red clearly above green: the apple.
is_apple() { local r g b; read -r r g b <<<"$1"; [ $(( r - g )) -gt 100 ]; }

# The shelf's middle place, world (3.2, 2.38): 640 + 3.2 * 72.3, 361.5 - 2.38 * 72.3.
on_shelf="$(patch 871 196)"
# Where the apple lay, world (-4.3, -3.1).
on_floor="$(patch 329 585)"
echo "shelf place: $on_shelf; old place on the floor: $on_floor"
is_apple "$on_shelf" || { echo "the apple is not on the shelf"; exit 1; }
if is_apple "$on_floor"; then echo "the apple is still on the floor"; exit 1; fi
echo "the apple sits on the shelf"

#!/usr/bin/env bash
# Plays the playroom in the real binary with SDL's disk sound driver, which
# writes what the game sends to the sound device into a file (16-bit stereo
# at 44.1 kHz), and checks that the room's music is heard: with no finger
# down nothing but the music sounds, so every tenth of a second after the
# first half second must carry sound. The scene is loaded before the device
# opens, as in the game.
set -euo pipefail
bin=$1; out=$2
mkdir -p "$out"
capture="$out/playroom.raw"
rm -f "$capture"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture" \
  "$bin" --scene Playroom --frames 180 --data-dir "$out/data" >"$out/log.txt" 2>&1 ||
  { cat "$out/log.txt"; exit 1; }
grep -q "sound device open" "$out/log.txt" || { echo "the sound device did not open:"; cat "$out/log.txt"; exit 1; }
# One line a tenth of a second: its loudest sample (4410 frames of two channels).
od -An -v -td2 -w2 "$capture" | awk '
  { w = int((NR - 1) / 8820); a = $1 < 0 ? -$1 : $1; if (a > loud[w]) loud[w] = a; last = w }
  END {
    if (last < 20) { print "only " last / 10 " s of sound were captured"; exit 1 }
    quiet = 0
    for (i = 5; i < last; ++i) if (loud[i] < 64) { printf "silence at %.1f s\n", i / 10; ++quiet }
    if (quiet > 0) { print quiet " of " last - 5 " tenths of a second are silent: no music"; exit 1 }
    print "music in every tenth of a second from 0.5 s to " last / 10 " s"
  }'

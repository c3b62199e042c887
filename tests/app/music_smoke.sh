#!/usr/bin/env bash
# Plays the playroom in the real binary with SDL's disk sound driver, which
# writes what the game sends to the sound device into a file (16-bit stereo
# at 44.1 kHz), and checks that the room's music is heard: with no finger
# down nothing but the music sounds. Two starts share one data folder:
#   1. the first start synthesizes the music while the room starts (the
#      window never waits for it): once it begins, every tenth of a second
#      carries sound (no gap in its loop), for at least the last ten seconds
#      of a twenty-second run (the room's own sounds may come before it);
#   2. the next start reads the music from the data folder's cache: every
#      tenth of a second after the first half second must carry sound.
set -euo pipefail
bin=$1; out=$2
mkdir -p "$out"
rm -rf "$out/data"

# play CAPTURE FRAMES: one run of the playroom, its sound written to CAPTURE.
play() {
  rm -f "$1"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1" \
    "$bin" --scene Playroom --frames "$2" --data-dir "$out/data" >"$out/log.txt" 2>&1 ||
    { cat "$out/log.txt"; exit 1; }
  grep -q "sound device open" "$out/log.txt" || { echo "the sound device did not open:"; cat "$out/log.txt"; exit 1; }
}

# heard CAPTURE FROM: every tenth of a second from FROM to the end must carry
# sound; FROM "late" finds the music's start (after the last silent tenth),
# which must leave at least ten seconds of music.
heard() {
  # One line a tenth of a second: its loudest sample (4410 frames of two channels).
  od -An -v -td2 -w2 "$1" | awk -v from="$2" '
    { w = int((NR - 1) / 8820); a = $1 < 0 ? -$1 : $1; if (a > loud[w]) loud[w] = a; last = w }
    END {
      if (last < 20) { print "only " last / 10 " s of sound were captured"; exit 1 }
      if (from == "late") {
        for (from = last; from > 0 && loud[from - 1] >= 64; --from) {}
        if (last - from < 100) { print "only " (last - from) / 10 " s of music without a gap at the end of " last / 10 " s"; exit 1 }
      }
      quiet = 0
      for (i = from; i < last; ++i) if (loud[i] < 64) { printf "silence at %.1f s\n", i / 10; ++quiet }
      if (quiet > 0) { print quiet " of " last - from " tenths of a second are silent"; exit 1 }
      print "music in every tenth of a second from " from / 10 " s to " last / 10 " s"
    }'
}

play "$out/first.raw" 1200
echo -n "first start: "
heard "$out/first.raw" late
play "$out/next.raw" 180
echo -n "next start: "
heard "$out/next.raw" 5

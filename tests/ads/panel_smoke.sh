#!/usr/bin/env bash
# The real binary on the advert test panel in an offscreen window: online the
# banner loads, an interstitial opens and closes with its button and a
# rewarded advert opens; offline nothing opens, nothing but the failed loads
# is logged, and the rating prompt stays away.
set -euo pipefail
bin=$1; out=$2; here=$(dirname "$0")
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
run() {
  local name=$1; shift
  rm -rf "$out/$name"
  timeout 120 "$bin" --scene "Ads Test Panel" --data-dir "$out/$name" --screenshot "$out/$name.png" --after-frames 560 \
    --frames 600 "$@" >"$out/$name.log" 2>&1 || { echo "the $name run failed:"; cat "$out/$name.log"; exit 1; }
}
need() { grep -qF "$2" "$out/$1.log" || { echo "$1: no \"$2\" in the log:"; cat "$out/$1.log"; exit 1; }; }
never() { ! grep -qF "$2" "$out/$1.log" || { echo "$1: \"$2\" in the log:"; cat "$out/$1.log"; exit 1; }; }

run online --input-script "$here/data/panel_online.txt"
need online "HandleAdLoaded event received"
need online "HandleInterstitialOpened event received"
need online "HandleInterstitialClosed event received"
need online "RewardedAdOpening event received"
never online "[error]"
never online "[warning]"

run offline --offline --input-script "$here/data/panel_offline.txt"
need offline "HandleInterstitialFailedToLoad event received with message: No internet connection"
never offline "Opened"
never offline "Opening"
never offline "[error]"
never offline "[warning]"
lines=$(grep -c "FailedToLoad\|FailedToReceiveAd" "$out/offline.log")
# Ten seconds offline: the waits of 1, 2 and 4 s allow a few attempts of each kind, not a flood.
[ "$lines" -le 10 ] || { echo "offline: $lines failure lines in ten seconds"; cat "$out/offline.log"; exit 1; }
[ ! -f "$out/offline/settings.json" ] || ! grep -q IsWeRated "$out/offline/settings.json"
echo "adverts panel: online and offline runs as expected"

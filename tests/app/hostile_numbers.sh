#!/usr/bin/env bash
# Command lines with numbers and files no one means: each must be refused at
# once with exit code 2 and one line on stderr that says what is wrong
# (nothing may run for ever, wrap round or fill the memory).
set -uo pipefail
bin=$1; out=$2
mkdir -p "$out/folder"
printf 'down 4.7e36 0\nup\n' >"$out/far.txt"
printf 'wait 2\ndown 0 nan\n' >"$out/nan.txt"

# arguments | what the one line of stderr must contain
cases=(
  "--headless --frames 2147483648|--frames needs a whole number from 1 to 2147483647"
  "--headless --frames -1|--frames needs a whole number from 1"
  "--headless --frames 1e3|not \"1e3\""
  "--headless --after-frames 99999999999|--after-frames needs a whole number from 1 to 2147483647"
  "--headless --seed -1|--seed needs a whole number from 0 to 18446744073709551615"
  "--headless --seed 18446744073709551616|--seed needs a whole number"
  "--headless --window 99999999999999999999x723|--window needs a size like 1280x723"
  "--headless --frames 10 --input-script /dev/zero|/dev/zero is not a plain file"
  "--headless --frames 10 --input-script $out/folder|$out/folder is a folder, not an input script"
  "--headless --frames 10 --input-script $out/far.txt|line 1, column 6: \"4.7e36\" is not a coordinate from -1e6 to 1e6"
  "--headless --frames 10 --input-script $out/nan.txt|line 2, column 8: \"nan\" is not a coordinate"
  "--print-save $out/folder|$out/folder is a folder, not a save file"
  "--print-save /dev/zero|/dev/zero is not a plain file"
)
failed=0
for c in "${cases[@]}"; do
  args=${c%%|*}; want=${c#*|}
  # shellcheck disable=SC2086  # the arguments are split on purpose
  timeout 30 "$bin" $args >"$out/stdout" 2>"$out/stderr"
  code=$?
  lines=$(wc -l <"$out/stderr")
  if [[ $code -ne 2 || $lines -ne 1 || -s $out/stdout ]] || ! grep -qF -- "$want" "$out/stderr"; then
    echo "FAILED: pebblestreet $args"
    echo "  exit code $code (want 2), $lines line(s) on stderr (want 1) containing: $want"
    sed 's/^/  stderr: /' "$out/stderr" | head -5
    sed 's/^/  stdout: /' "$out/stdout" | head -3
    failed=1
  fi
done
exit $failed

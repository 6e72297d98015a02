#!/usr/bin/env bash
# karvo-export on batches: 20 busy pictures with -j 1 and -j 2 taking turns (PNG, then ANSI),
# the peak memory for -j 1, 2 and 4, and the time per input at 100 and at 10,000 inputs.
# Arguments: the karvo-export binary and the make_pictures binary. Files go to /dev/shm.
set -u
export_bin=$(realpath "$1")
make_pictures=$(realpath "$2")
base=/dev/shm
[ -d "$base" ] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/karvo-batch.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$make_pictures" . >/dev/null
mkdir in out
for n in $(seq -w 1 20); do cp busy.ast "in/busy$n.ast"; done

seconds() {  # runs the command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

for format in png ans; do
  rounds=$([ $format = png ] && echo 3 || echo 15)
  : > j1; : > j2
  for _ in $(seq "$rounds"); do
    seconds "$export_bin" -j 1 -f $format -o out/ in/*.ast >> j1
    seconds "$export_bin" -j 2 -f $format -o out/ in/*.ast >> j2
  done
  a=$(median < j1); b=$(median < j2)
  ratio=$(echo "scale=2; $a / $b" | bc)
  if [ $format = png ]; then
    verdict=$([ "$(echo "$ratio >= 1.8" | bc)" = 1 ] && echo met || echo MISSED)
    printf '20 busy pictures to PNG: -j 1 %.2f s, -j 2 %.2f s: %.2f x as fast (target >= 1.8 x) %s\n' "$a" "$b" "$ratio" "$verdict"
  else
    printf '20 busy pictures to ANSI: -j 1 %.3f s, -j 2 %.3f s: %.2f x as fast (reported)\n' "$a" "$b" "$ratio"
  fi
done

for jobs in 1 2 4; do
  kb=$(/usr/bin/time -f %M "$export_bin" -j $jobs -f png -o out/ in/busy0[1-8].ast 2>&1 >/dev/null | tail -1)
  printf 'peak resident memory, 8 busy pictures to PNG with -j %d: %d MB\n' "$jobs" $((kb / 1024))
done

# Many inputs: one untouched picture under many names (hard links), cropped to one row, so
# that the run is mostly what each input costs besides its picture.
rm -rf out in; mkdir in out
"$make_pictures" . >/dev/null
for n in $(seq 1 10000); do ln untouched.ast "in/u$n.ast"; done
per_input() {  # count
  local total
  total=$(seconds "$export_bin" -j 2 --crop -f ans -o out/ $(ls in/*.ast | head -n "$1"))
  echo "scale=6; $total / $1" | bc
}
small=$(per_input 100)
large=$(per_input 10000)
ratio=$(echo "scale=2; $large / $small" | bc)
verdict=$([ "$(echo "$ratio <= 1.5" | bc)" = 1 ] && echo met || echo MISSED)
printf 'time per input: %.2f ms at 100 inputs, %.2f ms at 10,000: %.2f x (target <= 1.5 x) %s\n' \
  "$(echo "$small * 1000" | bc)" "$(echo "$large * 1000" | bc)" "$ratio" "$verdict"

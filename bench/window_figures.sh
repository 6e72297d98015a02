#!/usr/bin/env bash
# Start-up and idle figures of the real window under a virtual display. Run by `make bench`
# inside xvfb-run; needs xdotool. Arguments: the karvo binary, the minimal window binary.
set -u
karvo=$(realpath "$1")
minimal=$(realpath "$2")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# A full autosave, so start-up includes loading and drawing a whole picture.
head -c 1621620 /dev/urandom > autosave.ast

# Polls every 10 ms until a visible window with the title exists.
wait_window() {
  until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do sleep 0.01; done
}

# Seconds from launch until the window with the title is mapped; median of 5.
startup() {
  local bin=$1 title=$2 times=()
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s.%N)
    "$bin" & local pid=$!
    wait_window "$title"
    t1=$(date +%s.%N)
    kill $pid; wait $pid 2>/dev/null
    times+=("$(echo "$t1 - $t0" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

k=$(startup "$karvo" "KARVO:")
m=$(startup "$minimal" "minimal window")
ratio=$(echo "scale=2; $k / $m" | bc)
verdict=$(echo "$ratio <= 1.5" | bc)
printf 'start-up to the first shown window, full autosave: %.3f s; minimal Qt window: %.3f s; %s x (target <= 1.5 x) %s\n' \
  "$k" "$m" "$ratio" "$([ "$verdict" = 1 ] && echo met || echo MISSED)"

# Processor time over 10 idle seconds.
"$karvo" & pid=$!
wait_window "KARVO:"
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
kill $pid; wait $pid 2>/dev/null
hz=$(getconf CLK_TCK)
percent=$(echo "scale=2; ($after - $before) * 100 / $hz / 10" | bc)
verdict=$(echo "$percent < 1" | bc)
printf 'idle for 10 s: %s%% of one core (target < 1%%) %s\n' "$percent" \
  "$([ "$verdict" = 1 ] && echo met || echo MISSED)"

#!/usr/bin/env bash
# Start-up and idle figures of the real window under a virtual display. Run by `make bench`
# inside xvfb-run; needs xdotool. Arguments: the karvo binary, the minimal window binary and
# the time_to_window binary.
set -u
karvo=$(realpath "$1")
minimal=$(realpath "$2")
timer=$(realpath "$3")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# A full autosave, so start-up includes loading and drawing a whole picture.
head -c 1621620 /dev/urandom > autosave.ast

# Polls every 10 ms until a visible window with the title exists.
wait_window() {
  until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do sleep 0.01; done
}

# Seconds from launch until each window is mapped, taken by time_to_window from the X
# server's map notification (polling for the window would itself take processor time from
# the start-up it measures). The two programs take turns, 21 runs each (fewer leave the
# medians at the mercy of this machine's noise); medians.
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
: > karvo.times
: > minimal.times
for _ in $(seq 21); do
  "$timer" "KARVO:" "$karvo" 2>/dev/null >> karvo.times
  "$timer" "minimal window" "$minimal" 2>/dev/null >> minimal.times
done
k=$(median < karvo.times)
m=$(median < minimal.times)
ratio=$(echo "scale=2; $k / $m" | bc)
verdict=$(echo "$ratio <= 2" | bc)
printf 'start-up to the first shown window, full autosave: %.4f s; minimal Qt window: %.4f s; %s x (target <= 2 x) %s\n' \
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

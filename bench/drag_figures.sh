#!/usr/bin/env bash
# Processor time of a drag in the real window under a virtual display: a floating block, a
# stroke of "paint" with the 5 x 5 brush and a gradient, each at 4x and at 1/4, on a busy
# picture. Run by `make bench` inside xvfb-run; needs xdotool and ImageMagick's import.
# Arguments: the karvo binary and the make_pictures binary. DRAG_THREADS=1 also prints the
# time of each thread, DRAG_SHOTS=FOLDER keeps a picture of the window after each drag.
set -u
karvo=$(realpath "$1")
make_pictures=$(realpath "$2")
shots=${DRAG_SHOTS:+$(realpath -m "$DRAG_SHOTS")}
here=$(dirname "$(realpath "$0")")
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
"$make_pictures" . >/dev/null || { echo "make_pictures failed"; exit 1; }
mv busy.ast picture.ast
rm -f ./*.rgb untouched.ast
pid=""
moves=2000

# wait_until, the smoke tests' wait for a condition (a minute its bound).
# shellcheck source=../tests/smoke/session.sh
. "$here/../tests/smoke/session.sh"
shown() { win=$(xdotool search --all --onlyvisible --pid "$pid" --name "^KARVO:" | head -1); [ -n "$win" ]; }
shown_or_ended() { shown || ! kill -0 "$pid" 2>/dev/null; }

# "TID NANOSECONDS" for each thread: the first field of schedstat is its time on a processor.
threads() {
  local t ns
  for t in /proc/"$pid"/task/*; do
    read -r ns _ < "$t/schedstat" 2>/dev/null && echo "${t##*/} $ns"
  done
}
total() { threads | awk '{s += $2} END {printf "%.0f\n", s}'; }

# Until the program has handled all it was sent: less than 1 ms of processor time in 200 ms.
settle() {
  local before after
  after=$(total)
  for _ in $(seq 100); do
    sleep 0.2
    before=$after
    after=$(total)
    [ $((after - before)) -lt 1000000 ] && return 0
  done
}

# A digest of the window's pixels, to tell that a drag has painted.
look() { import -window "$win" rgb:- 2>/dev/null | md5sum | cut -c1-32; }

# One pointer path of $moves moves from $1 ("x y"), each one Cell (of $2 x $3 view pixels)
# from the last, so that each repaints: to and fro over $4 Cells (8 unless given), a row
# further each way, to and fro over $5 rows (4).
path() {
  awk -v n="$moves" -v x0="${1% *}" -v y0="${1#* }" -v cw="$2" -v ch="$3" -v k="${4:-8}" -v m="${5:-4}" '
    function tri(i, p) { i %= 2 * p; return i <= p ? i : 2 * p - i }
    BEGIN { for (i = 1; i <= n; i++) printf "mousemove %d %d sleep 0.0015 ", x0 + tri(i, k) * cw, y0 + tri(int(i / k), m) * ch }'
}

# Starts the program on the busy picture with the view zoomed ($1: the keys) around the
# point $2, then sends the set-up keys and drags ($3, xdotool commands).
start() {
  cp picture.ast autosave.ast
  # xvfb-run starts the server without -noreset: it resets when its last client leaves, and a
  # program that starts in that moment finds no display. Such a start is made again.
  for _ in 1 2 3; do
    "$karvo" 2>karvo.err & pid=$!
    wait_until shown_or_ended
    shown && break
    wait "$pid" 2>/dev/null
    wait_until xdotool getdisplaygeometry >/dev/null 2>&1  # the server takes connections again
  done
  shown || { echo "no window:"; cat karvo.err; exit 1; }
  xdotool windowraise "$win" windowfocus --sync "$win"
  # shellcheck disable=SC2086  # the words are xdotool's commands
  xdotool mousemove $2 key --clearmodifiers $1
  # shellcheck disable=SC2086
  [ -n "$3" ] && xdotool $3
  settle
}

stop() { kill "$pid"; wait "$pid" 2>/dev/null; pid=""; }

# Measures the drag: a press at $2, the path ($3), the release. $1 names it.
measure() {
  local name=$1 at=$2 steps=$3 before after start end seen_before seen_after
  seen_before=$(look)
  # shellcheck disable=SC2086
  xdotool mousemove $at
  settle
  threads > before.txt
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  xdotool mousedown 1 $steps mouseup 1
  end=$(date +%s.%N)
  settle
  threads > after.txt
  seen_after=$(look)
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  awk -v pid="$pid" -v n="$moves" -v name="$name" -v secs="$(echo "$end - $start" | bc)" \
      -v painted="$([ "$seen_before" != "$seen_after" ] && echo 1 || echo 0)" \
      -v zoom4="$([[ $name == 4x* ]] && echo 1 || echo 0)" -v load="$load" '
    FNR == NR { was[$1] = $2; next }
    { d = $2 - was[$1]; all += d; if ($1 == pid) main = d }
    END {
      ratio = main > 0 ? all / main : 0
      printf "%s: %d moves in %.2f s (%.0f a second); main thread %.3f ms a move, all threads %.3f ms a move: %.2f x (target <= 1.5 x) %s",
        name, n, secs, n / secs, main / n / 1e6, all / n / 1e6, ratio, ratio <= 1.5 ? "met" : "MISSED"
      if (zoom4) printf "; all threads <= 1 ms a move %s", all / n / 1e6 <= 1 ? "met" : "MISSED"
      printf "; load average %s%s\n", load, painted ? "" : "; PAINTED NOTHING: the figures measure nothing"
    }' before.txt after.txt
  if [ "${DRAG_THREADS:-0}" = 1 ]; then
    local tid
    while read -r tid _; do
      printf '  thread %s (%s): ' "$tid" "$(cat "/proc/$pid/task/$tid/comm" 2>/dev/null)"
      awk -v tid="$tid" 'FNR == NR { was[$1] = $2; next } $1 == tid { printf "%.1f ms\n", ($2 - was[$1]) / 1e6 }' \
        before.txt after.txt
    done < after.txt
  fi
  if [ -n "$shots" ]; then
    mkdir -p "$shots"
    import -window "$win" "$shots/$(echo "$name" | tr 'A-Z/' 'a-z-' | tr -c 'a-z0-9\n' '-').png"
  fi
}

# One drag in a fresh start: the zoom's keys ($1), the point it zooms around ($2), the set-up
# ($3), then the drag named $4, pressed at $5, along the path whose Cell size and spans are $6.
drag() {
  start "$1" "$2" "$3"
  # shellcheck disable=SC2086  # $6 is the path's numbers
  measure "$4" "$5" "$(path "$5" $6)"
  stop
}

# At 4x a Cell is 32 x 64 view pixels; the view's middle stays under the pointer. The sizes
# in the names are those the readout shows after the set-up.
four="ctrl+equal ctrl+equal ctrl+equal"
drag "$four" "400 450" "key s mousemove 200 200 mousedown 1 mousemove 360 392 mouseup 1
  mousemove 250 250 mousedown 1 mousemove 282 250 mouseup 1" \
  "4x, floating block 6 x 4 Cells" "282 250" "32 64"
drag "$four" "400 450" "key p bracketright bracketright" \
  "4x, stroke of paint, brush 5" "250 300" "32 64"
drag "$four" "400 450" "key s mousemove 110 40 mousedown 1 mousemove 700 860 mouseup 1 key g" \
  "4x, gradient over 19 x 14 Cells" "300 400" "32 64"

# At 1/4 a Cell is 2 x 4 view pixels and the Canvas the 160 pixels at the view's left.
quarter="ctrl+minus ctrl+minus"
drag "$quarter" "160 450" "key s mousemove 110 200 mousedown 1 mousemove 150 320 mouseup 1
  mousemove 130 260 mousedown 1 mousemove 132 260 mouseup 1" \
  "1/4, floating block 21 x 31 Cells" "132 260" "2 4 20 20"
drag "$quarter" "160 450" "key p bracketright bracketright" \
  "1/4, stroke of paint, brush 5" "150 400" "2 4 20 20"
drag "$quarter" "160 450" "key s mousemove 90 40 mousedown 1 mousemove 240 860 mouseup 1 key g" \
  "1/4, gradient over 76 x 206 Cells" "120 300" "2 4 20 20"

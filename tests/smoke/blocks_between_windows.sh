#!/usr/bin/env bash
# Two windows in two folders on one X server: a stroke in the first, a block of it selected
# and copied; pasted into the second, moved by a drag, laid with Enter. Both ended by SIGTERM,
# which saves as the close request does; the second's autosave must hold the first's Cells
# where the block was laid.
set -u
karvo=$(realpath "$1")
x_look=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
mkdir a b
start_server

# Cells (x, y) to (x2, y2) of the Canvas as a rectangle of the window: x y width height.
cells() { echo $((86 + 8 * $1)) $((21 + 16 * $2)) $((8 * ($3 - $1 + 1))) $((16 * ($4 - $2 + 1))); }
fail() { echo "$1"; kill "$apid" "$bpid" 2>/dev/null; stop_server; exit 1; }
# Cell (x, y) of the Canvas on the screen: the view starts at (86, 21).
at() { echo $((86 + 8 * $1 + 4)) $((21 + 16 * $2 + 8)); }
# The pauses within a drag only let the window see its middle, as a hand's would; each
# window takes its keys and pointer in the order they come, so nothing waits between them.
drag() {  # from column and row to column and row
  xdotool mousemove $(at "$1" "$2") mousedown 1 sleep 0.1 mousemove $(at "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))") \
    sleep 0.1 mousemove $(at "$3" "$4") sleep 0.1 mouseup 1
}
apid="" bpid=""

start_program a; apid=$kpid
owner=$("$x_look" clipboard)
xdotool key bracketright bracketright  # a 5 x 5 brush
drag 22 10 38 14
xdotool key s
drag 20 9 40 15
xdotool key ctrl+c
# The second window asks the first for the block: the copy must have been made by then.
taken() { [ "$("$x_look" clipboard)" != "$owner" ]; }
wait_until taken || fail "the first window never took the clipboard"

start_program b; bpid=$kpid
xdotool mousemove $(at 5 30)
xdotool key ctrl+v  # the block's top-left at (5, 30)
drag 6 31 8 33  # the block two Cells right and two down: its top-left at (7, 32)
xdotool key Return
# The signal comes from outside the window's order: first the block must show where it was
# moved to, its top rows (the brush's first Cells) gone from rows 30 and 31 where it came in.
moved() {
  [ "$(colours "$win" $(cells 7 32 27 38))" -gt 1 ] &&
    [ "$(colours "$win" 126 501 184 29)" -eq 1 ]  # rows 30, 31 but their last pixels
}
wait_until moved || fail "the block never showed at (7, 32) in the second window"

kill -TERM "$bpid"; wait "$bpid"
kill -TERM "$apid"; wait "$apid"
stop_server

cells=21 rows=7 failed=0
if cmp -s -i $(( (9 * 81 + 20) * 20 )):0 -n $((cells * 20)) a/autosave.ast /dev/zero; then
  echo "the first window's stroke is not in the copied rows"; failed=1
fi
for r in $(seq 0 $((rows - 1))); do
  from=$(( ((9 + r) * 81 + 20) * 20 )) to=$(( ((32 + r) * 81 + 7) * 20 ))
  cmp -s -i "$from:$to" -n $((cells * 20)) a/autosave.ast b/autosave.ast ||
    { echo "row $r of the block differs in the second window's picture"; failed=1; }
done
[ $failed = 0 ] && echo "ok: a block copied in one window is laid, moved, in the other with its Cells"
exit $failed

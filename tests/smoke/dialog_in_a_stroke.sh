#!/usr/bin/env bash
# A dialog opened in the middle of a stroke takes the mouse: the button is let go over the
# requester of "open", which is cancelled. The stroke must end there, so that Ctrl+Z takes
# it back and the close request leaves the picture as it was before the stroke.
set -u
karvo=$(realpath "$1")
send_close=$(realpath "$2")
x_look=$(realpath "$3")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
head -c 1621620 /dev/zero > start.ast
cp start.ast autosave.ast
start_server
start_program
xdotool mousemove 300 200 mousedown 1 mousemove 340 200 mousemove 380 240
# The stroke is under way on the screen before the dialog comes.
wait_for_drawing "the stroke" "$win" 370 228 20 20 || { kill "$kpid"; stop_server; exit 1; }
xdotool key ctrl+o  # no --clearmodifiers: it would let the button go here
if ! wait_for_dialog "open file"; then
  echo "no requester opened"; kill "$kpid"; wait "$kpid"; stop_server; exit 1
fi
requester=$shown
# Over the middle of the requester.
eval "$(xdotool getwindowgeometry --shell "$requester")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) mouseup 1
xdotool windowfocus --sync "$requester" key --clearmodifiers Escape
gone() { ! xdotool search --onlyvisible --name "^open file" >/dev/null 2>&1; }
if ! wait_until gone; then
  echo "the requester did not close on Escape"; kill "$kpid"; wait "$kpid"; stop_server; exit 1
fi
# Ctrl+Z and the close request reach the window in this order.
xdotool windowfocus --sync "$win" key --clearmodifiers ctrl+z
"$send_close" "KARVO:" || { kill "$kpid"; stop_server; echo "no window to close"; exit 1; }
wait "$kpid"; status=$?
stop_server
if [ $status -ne 0 ]; then echo "karvo exited with $status"; cat karvo.err; exit 1; fi
if ! cmp -s autosave.ast start.ast; then
  echo "after the stroke cut off by the requester, Ctrl+Z did not take it back"; exit 1
fi
echo "ok: the stroke ended where the requester took the mouse, and Ctrl+Z took it back"

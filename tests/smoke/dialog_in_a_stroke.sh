#!/usr/bin/env bash
# A dialog opened in the middle of a stroke takes the mouse: the button is let go over the
# requester of "open", which is cancelled. The stroke must end there, so that Ctrl+Z takes
# it back and the close request leaves the picture as it was before the stroke.
set -u
karvo=$(realpath "$1")
send_close=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
head -c 1621620 /dev/zero > start.ast
cp start.ast autosave.ast
start_server
start_program
xdotool mousemove 300 200 mousedown 1 mousemove 340 200 mousemove 380 240
sleep 0.5
xdotool key ctrl+o  # no --clearmodifiers: it would let the button go here
requester=""
for _ in $(seq 50); do
  requester=$(xdotool search --onlyvisible --name "^open file" 2>/dev/null | head -1)
  [ -n "$requester" ] && break
  sleep 0.1
done
if [ -z "$requester" ]; then
  echo "no requester opened"; kill "$kpid"; wait "$kpid"; stop_server; exit 1
fi
sleep 0.5
# Over the middle of the requester.
eval "$(xdotool getwindowgeometry --shell "$requester")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) mouseup 1
sleep 0.5
xdotool windowfocus --sync "$requester" key --clearmodifiers Escape
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "^open file" >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool windowfocus --sync "$win" key --clearmodifiers ctrl+z
sleep 1
"$send_close" "KARVO:" || { kill "$kpid"; stop_server; echo "no window to close"; exit 1; }
wait "$kpid"; status=$?
stop_server
if [ $status -ne 0 ]; then echo "karvo exited with $status"; cat karvo.err; exit 1; fi
if ! cmp -s autosave.ast start.ast; then
  echo "after the stroke cut off by the requester, Ctrl+Z did not take it back"; exit 1
fi
echo "ok: the stroke ended where the requester took the mouse, and Ctrl+Z took it back"

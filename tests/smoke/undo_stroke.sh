#!/usr/bin/env bash
# Starts the program under xvfb-run on a saved picture, draws a stroke with xdotool and ends
# it by the close request: once as it is, and once after Ctrl+Z. The first autosave must
# differ from the picture, the second hold it byte for byte.
set -u
karvo=$(realpath "$1")
send_close=$(realpath "$2")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
head -c 1621620 /dev/zero > start.ast

# One session: the stroke, then the given keys, then the close request.
session() {
  cp start.ast autosave.ast
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1" & pid=$!
    for _ in $(seq 200); do
      win=$(xdotool search --onlyvisible --name "^KARVO:" 2>/dev/null | head -1)
      [ -n "$win" ] && break
      sleep 0.1
    done
    [ -n "$win" ] || { echo "no window"; kill $pid; exit 1; }
    sleep 1  # mapped is not yet drawn and taking input on a loaded machine
    xdotool windowfocus --sync "$win"
    xdotool mousemove 300 200 mousedown 1 mousemove 340 200 mousemove 380 240 mouseup 1
    sleep 1
    if [ -n "$3" ]; then xdotool key --clearmodifiers "$3"; sleep 1; fi
    "$2" "KARVO:" || { kill $pid; exit 1; }
    wait $pid' _ "$karvo" "$send_close" "$1"
}

session "" || { echo "first session failed"; exit 1; }
if cmp -s autosave.ast start.ast; then echo "the stroke changed nothing"; exit 1; fi
session "ctrl+z" || { echo "second session failed"; exit 1; }
if ! cmp -s autosave.ast start.ast; then echo "after Ctrl+Z the autosave is not the picture before the stroke"; exit 1; fi
echo "ok: the stroke is saved, and after Ctrl+Z the picture before it"

#!/usr/bin/env bash
# Ends the program in the ways a desktop session can end it, after a stroke drawn with
# xdotool: SIGTERM, SIGHUP and SIGINT (exit status 0, as a close), and the X server killed
# under it (a non-zero status). Each time autosave.ast must hold the stroke.
set -u
karvo=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
head -c 1621620 /dev/zero > start.ast
export XDG_DATA_HOME="$dir/data"  # rescue copies, if any, stay in here

# Starts a server on a free display, the program on it, and draws a stroke; prints the
# server's and the program's process ids.
start() {
  cp start.ast autosave.ast
  # The server picks a free display and writes its number once it takes connections.
  rm -f display.txt
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt 2>/dev/null & xpid=$!
  for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
  export DISPLAY=":$(cat display.txt)"
  "$karvo" 2>karvo.err & kpid=$!
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name "^KARVO:" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  sleep 1  # mapped is not yet drawn and taking input on a loaded machine
  xdotool mousemove 300 200 mousedown 1 mousemove 360 220 mouseup 1
  sleep 1
}

failed=0
check() {  # what, status expected (0, or "nonzero")
  local status=$2
  if [ "$1" = 0 ] && [ "$status" -ne 0 ]; then echo "$3: exit status $status"; failed=1; fi
  if [ "$1" = nonzero ] && [ "$status" -eq 0 ]; then echo "$3: exit status 0"; failed=1; fi
  if cmp -s autosave.ast start.ast; then echo "$3: autosave.ast does not hold the stroke"; failed=1; fi
}

for sig in TERM HUP INT; do
  start
  kill -s "$sig" "$kpid"
  wait "$kpid"; status=$?
  kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
  check 0 "$status" "SIG$sig"
done

start
kill -9 "$xpid"; wait "$xpid" 2>/dev/null
wait "$kpid"; status=$?
check nonzero "$status" "the X server killed"
grep -q "saved to" karvo.err || { echo "no word on stderr of where the picture went"; failed=1; }

[ $failed = 0 ] && echo "ok: SIGTERM, SIGHUP, SIGINT and a lost display all left the stroke in autosave.ast"
exit $failed

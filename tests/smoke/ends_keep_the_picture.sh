#!/usr/bin/env bash
# Ends the program in the ways a desktop session can end it, after a stroke drawn with
# xdotool: SIGTERM, SIGHUP and SIGINT (exit status 0, as a close), and the X server killed
# under it (a non-zero status), and SIGTERM with a dialog open. Each time autosave.ast must
# hold the stroke.
set -u
karvo=$(realpath "$1")
x_look=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
head -c 1621620 /dev/zero > start.ast
export XDG_DATA_HOME="$dir/data"  # rescue copies, if any, stay in here

failed=0
check() {  # what, status expected (0, or "nonzero")
  local status=$2
  if [ "$1" = 0 ] && [ "$status" -ne 0 ]; then echo "$3: exit status $status"; failed=1; fi
  if [ "$1" = nonzero ] && [ "$status" -eq 0 ]; then echo "$3: exit status 0"; failed=1; fi
  if cmp -s autosave.ast start.ast; then echo "$3: autosave.ast does not hold the stroke"; failed=1; fi
}

for sig in TERM HUP INT; do
  start_session
  kill -s "$sig" "$kpid"
  wait "$kpid"; status=$?
  stop_server
  check 0 "$status" "SIG$sig"
done

# With a dialog open (the requester of "open") a signal still ends the program at once.
# A program that waits behind the dialog never ends, as the dialog is never answered: the
# minute is only the bound on a loaded machine.
start_session
xdotool key --clearmodifiers ctrl+o
wait_for_dialog "open file" || failed=1
kill -s TERM "$kpid"
if ! wait_for_end "$kpid"; then
  echo "SIGTERM with the requester open: still running a minute after"; failed=1
  kill -9 "$kpid"
fi
wait "$kpid"; status=$?
stop_server
check 0 "$status" "SIGTERM with the requester open"

start_session
kill -9 "$xpid"; wait "$xpid" 2>/dev/null
wait "$kpid"; status=$?
check nonzero "$status" "the X server killed"
grep -q "saved to" karvo.err || { echo "no word on stderr of where the picture went"; failed=1; }

[ $failed = 0 ] && echo "ok: SIGTERM, SIGHUP, SIGINT and a lost display all left the stroke in autosave.ast"
exit $failed

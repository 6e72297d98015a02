#!/usr/bin/env bash
# Starts the program with standard error closed, draws a stroke and sends SIGTERM; once with
# XDG_RUNTIME_DIR unset (so Qt has a warning to print at once) and once with it set. As with a
# terminal, the window must show, end at once with status 0, and leave autosave.ast holding
# the stroke, whole.
set -u
karvo=$(realpath "$1")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
head -c 1621620 /dev/zero > start.ast
: > karvo.err  # nothing can reach it; not_started shows it

failed=0
session() {  # what the run is called
  cp start.ast autosave.ast
  start_server
  "$karvo" 2>&- & kpid=$!
  win=""
  for _ in $(seq 200); do
    kill -0 "$kpid" 2>/dev/null || not_started "$1: it ended before its window showed"
    win=$(xdotool search --onlyvisible --name "^KARVO:" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || not_started "$1: no window after 20 s"
  sleep 1
  xdotool windowfocus --sync "$win"
  xdotool mousemove 300 200 mousedown 1 mousemove 340 200 mousemove 380 240 mouseup 1
  sleep 1
  kill -s TERM "$kpid"
  # A signal ends the program at once; ten seconds is only the limit on a loaded machine.
  for _ in $(seq 100); do kill -0 "$kpid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$kpid" 2>/dev/null; then
    echo "$1: still running 10 s after SIGTERM"; failed=1
    kill -9 "$kpid"
  fi
  wait "$kpid"; local status=$?
  stop_server
  [ "$status" -eq 0 ] || { echo "$1: exit status $status"; failed=1; }
  local size
  size=$(stat -c %s autosave.ast)
  [ "$size" -eq 1621620 ] || { echo "$1: autosave.ast has $size bytes, not 1621620"; failed=1; }
  if cmp -s autosave.ast start.ast; then echo "$1: autosave.ast lacks the stroke"; failed=1; fi
}

(unset XDG_RUNTIME_DIR; session "XDG_RUNTIME_DIR unset"; exit $failed) || failed=1
mkdir -m 700 run
(export XDG_RUNTIME_DIR="$dir/run"; session "XDG_RUNTIME_DIR set"; exit $failed) || failed=1

[ $failed = 0 ] && echo "ok: with stderr closed the window showed, ended on SIGTERM and kept the stroke"
exit $failed

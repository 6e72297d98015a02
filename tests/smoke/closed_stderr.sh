#!/usr/bin/env bash
# Starts the program with standard error closed, draws a stroke and sends SIGTERM; once with
# XDG_RUNTIME_DIR unset (so Qt has a warning to print at once) and once with it set. As with a
# terminal, the window must show, end at once with status 0, and leave autosave.ast holding
# the stroke, whole.
set -u
karvo=$(realpath "$1")
x_look=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
head -c 1621620 /dev/zero > start.ast
: > karvo.err  # nothing can reach it; not_started shows it

failed=0
session() {  # what the run is called
  cp start.ast autosave.ast
  start_server
  "$karvo" 2>&- & kpid=$!
  wait_for_window "$1: "
  stroke
  kill -s TERM "$kpid"
  # A signal ends the program at once; a minute is only the limit on a loaded machine.
  if ! wait_for_end "$kpid"; then
    echo "$1: still running a minute after SIGTERM"; failed=1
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

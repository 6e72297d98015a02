#!/usr/bin/env bash
# Starts the program under a virtual X server on a saved picture, draws a stroke with xdotool
# and ends it by the close request: once as it is, and once after Ctrl+Z. The first autosave
# must differ from the picture, the second hold it byte for byte.
set -u
karvo=$(realpath "$1")
send_close=$(realpath "$2")
x_look=$(realpath "$3")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
head -c 1621620 /dev/zero > start.ast

# One session: the stroke, then the given keys, then the close request.
session() {
  start_session
  if [ -n "$1" ]; then xdotool key --clearmodifiers "$1"; fi  # reaches it before the close
  "$send_close" "KARVO:" || { kill "$kpid"; stop_server; return 1; }
  wait "$kpid"; local status=$?
  stop_server
  return $status
}

session "" || { echo "first session failed"; exit 1; }
if cmp -s autosave.ast start.ast; then echo "the stroke changed nothing"; exit 1; fi
session "ctrl+z" || { echo "second session failed"; exit 1; }
if ! cmp -s autosave.ast start.ast; then echo "after Ctrl+Z the autosave is not the picture before the stroke"; exit 1; fi
echo "ok: the stroke is saved, and after Ctrl+Z the picture before it"

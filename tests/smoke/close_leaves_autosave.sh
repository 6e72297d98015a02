#!/usr/bin/env bash
# Starts karvo in an empty folder under a virtual X server, sends its window the close
# request, and checks that it exited 0 and left an autosave.ast of 1,621,620 zero bytes.
set -u
karvo=$(realpath "$1")
send_close=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
start_server
start_program
"$send_close" "KARVO:" || { kill "$kpid"; stop_server; echo "no window to close"; exit 1; }
wait "$kpid"; status=$?
stop_server
if [ $status -ne 0 ]; then echo "karvo exited with $status"; cat karvo.err; exit 1; fi
if [ ! -f autosave.ast ]; then echo "no autosave.ast"; exit 1; fi
size=$(stat -c %s autosave.ast)
nonzero=$(tr -d '\000' < autosave.ast | wc -c)
if [ "$size" -ne 1621620 ] || [ "$nonzero" -ne 0 ]; then
  echo "autosave.ast: $size bytes, $nonzero not zero"; exit 1
fi
echo "ok: exit 0, autosave.ast of 1621620 zero bytes"

#!/usr/bin/env bash
# Starts karvo in an empty folder under xvfb-run, sends its window the close request, and
# checks that it exited 0 and left an autosave.ast of 1,621,620 zero bytes.
set -u
karvo=$1
send_close=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" & pid=$!
  sleep 1
  "$2" "KARVO:" || { kill $pid; exit 1; }
  wait $pid' _ "$karvo" "$send_close"
status=$?
if [ $status -ne 0 ]; then echo "karvo exited with $status"; exit 1; fi
if [ ! -f autosave.ast ]; then echo "no autosave.ast"; exit 1; fi
size=$(stat -c %s autosave.ast)
nonzero=$(tr -d '\000' < autosave.ast | wc -c)
if [ "$size" -ne 1621620 ] || [ "$nonzero" -ne 0 ]; then
  echo "autosave.ast: $size bytes, $nonzero not zero"; exit 1
fi
echo "ok: exit 0, autosave.ast of 1621620 zero bytes"

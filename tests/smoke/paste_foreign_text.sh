#!/usr/bin/env bash
# ANSI art put on the clipboard by another program (xclip) as its own bytes, CP437 that is
# not UTF-8, pasted with Ctrl+V and laid with Enter: the picture the close leaves holds what
# karvo-export -f ast makes of the same bytes, as "open" reads a file.
set -u
karvo=$(realpath "$1")
send_close=$(realpath "$2")
karvo_export=$(realpath "$3")
. "$(dirname "$(realpath "$0")")/session.sh"
in_test_folder
# Bright blue blocks and shades on black, from the top left: every Cell one KARVO draws.
printf '\x1b[1;34m\xdb\xdb\xb0\xb1\xb2\xdb\r\n\xb2\xb1\xb0 \xdb\xdb\x1b[0m\r\n' > art.ans
"$karvo_export" -f ast -o expected.ast art.ans || { echo "karvo-export failed"; exit 1; }
start_server
fail() { echo "$1"; [ -n "${kpid:-}" ] && kill "$kpid" 2>/dev/null; stop_server; exit 1; }
xclip -selection clipboard -i < art.ans
# xclip serves the clipboard from the background: the paste must find it there.
offered() { xclip -selection clipboard -o >/dev/null 2>&1; }
wait_until offered
xclip -selection clipboard -o > offered.ans 2>/dev/null && cmp -s offered.ans art.ans ||
  fail "xclip does not offer the bytes"
start_program
# The pointer off the window: the block comes in at the top left of the rows in view.
xdotool mousemove 1279 1023
xdotool key ctrl+v Return
"$send_close" "KARVO:" || fail "no window to close"
# A message box of the paste (Cells approximated) would hold the close back.
wait_for_end "$kpid" || fail "the window did not end on its close request"
wait "$kpid"; status=$?
stop_server
[ $status -eq 0 ] || { echo "karvo exited with $status"; cat karvo.err; exit 1; }
cmp -s autosave.ast expected.ast ||
  { echo "the pasted picture is not what karvo-export -f ast makes of the same bytes"; exit 1; }
echo "ok: ANSI bytes from another program paste as karvo-export reads them"

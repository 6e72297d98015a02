#!/usr/bin/env bash
# karvo-export.exe under wine, interrupted by a console's Ctrl+C (console_interrupt.exe) while
# it writes the second of forty PNG files over older ones: it ends with the status Windows
# gives an interrupted program (STATUS_CONTROL_C_EXIT) and not a word, no temporary is left
# beside the outputs, and each output is either the older file or the whole new one, the
# first new and the last old. Wine runs in a fresh prefix of its own.
# Usage: interrupted_export.sh KARVO_EXPORT_EXE CONSOLE_INTERRUPT_EXE WINE_RUN LIBRARIES
set -u
[ $# -eq 4 ] || { echo "usage: interrupted_export.sh EXPORT INTERRUPT WINE_RUN LIBRARIES" >&2; exit 2; }
program=$(readlink -f "$1") interrupt=$(readlink -f "$2") wine_run=$(readlink -f "$3") libraries=$4
# shellcheck source-path=SCRIPTDIR source=fresh_prefix.sh
. "$(dirname "$(realpath "$0")")/fresh_prefix.sh"
cd "$tmp" || exit 1

# A thousand rows of shades in colours, 79 columns each, which reads without a note.
{
  for r in $(seq 1 1000); do
    for c in $(seq 1 79); do printf '\033[%d;%dm\262' $((30 + (r + c) % 8)) $((40 + r % 8)); done
    printf '\r\n'
  done
} >art.ans
"$wine_run" --prefix "$libraries" "$program" -f png -o whole/ art.ans 2>whole.err ||
  { echo "FAIL: no PNG from a run without an interrupt: $(cat whole.err)"; exit 1; }
mkdir in out
for i in $(seq -w 1 40); do
  cp art.ans "in/p$i.ans"
  printf 'older %s\n' "$i" >"out/p$i.png"
done

status=$("$wine_run" --prefix "$libraries" "$interrupt" out '*.png.??????' "$program" -j 1 -f png \
  -o out/ in/p*.ans | tr -d '\r') || { echo "FAIL: the run was not interrupted while it wrote"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$status" = 0xC000013A ] || fail "exit status $status, not STATUS_CONTROL_C_EXIT (0xC000013A)"
[ ! -s err.txt ] || fail "it said: $(tr -d '\r' <err.txt)"
[ ! -s out.txt ] || fail "it wrote to standard output: $(tr -d '\r' <out.txt)"
new=0 old=0
for file in out/*; do
  name=${file#out/}
  case $name in
    p[0-9][0-9].png)
      if cmp -s "$file" whole/art.png; then
        new=$((new + 1))
      elif [ "$(cat "$file")" = "older ${name:1:2}" ]; then
        old=$((old + 1))
      else
        fail "$name is neither the older file nor the whole new one"
      fi
      ;;
    *) fail "$name is left beside the outputs" ;;
  esac
done
[ $((new + old)) = 40 ] || fail "$((new + old)) of the 40 outputs are there"
[ $new -ge 1 ] && [ $old -ge 1 ] || fail "$new new and $old older outputs: the run was not cut short"
[ $failed = 0 ] && echo "ok: Ctrl+C after $new of 40 outputs, $old left as they were"
exit $failed

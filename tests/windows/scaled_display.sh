#!/usr/bin/env bash
# karvo.exe under wine at 125 % and 150 % display scaling (LogPixels 120 and 144, each in a
# fresh wine prefix) on a virtual X server, looked at in the server's frame buffer:
# - the window is the compact layout at the scale, on the screen, its controls inside it;
# - the Canvas shows every Canvas pixel as a whole block of screen pixels, exactly: one screen
#   pixel at 1:1 (the scale rounded down), 2 x 2 at 2x, and at 1/2 each screen pixel the
#   average of its 2 x 2 block;
# - presses on the first and the last screen pixel of a Cell reach that Cell, and what the
#   window shows then is the autosave.ast it leaves.
# Usage: scaled_display.sh KARVO_EXE CANVAS_ON_SCREEN_EXE WINE_RUN PREFIX
set -u
exe=$(realpath "$1")
look_exe=$(realpath "$2")
wine_run=$(realpath "$3")
prefix=$4
dir=$(mktemp -d)
cleanup() {
  local p
  for p in "$dir"/wine*; do [ -d "$p" ] && WINEPREFIX=$p wineserver -k 2>/dev/null; done
  kill "$xpid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
unset QT_QPA_PLATFORM

# The smoke tests' wait_until and X server, its files and its frame buffer in the test's folder.
. "$(dirname "$(realpath "$0")")/../smoke/session.sh"
cd "$dir" || exit 1
mkdir fb
frame_buffer=$dir/fb start_server

fail() { echo "at $dpi dpi: $*"; [ -n "${kpid:-}" ] && kill "$kpid" 2>/dev/null; exit 1; }
# canvas_on_screen in the folder, its lines without the console's carriage returns.
look() { (set -o pipefail; cd "$folder" && "$wine_run" --prefix "$prefix" "$look_exe" "$@" | tr -d '\r'); }
# The screen as it is now, in the folder.
snap() { cp "$dir/fb/Xvfb_screen0" "$folder/$1"; }
# Sets $at to the corner "X Y" of the first COLUMNS x ROWS Cells of FILE shown at IN/OUT
# inside the window; false while the screen does not show them so.
shows() {  # file in out columns rows
  snap screen.xwd
  at=$(look canvas screen.xwd "$1" "$X" "$Y" $((X + WIDTH)) $((Y + HEIGHT)) "$2" "$3" "$4" "$5" \
    2>"$folder/look.err")
}
# The colour of a pixel of the window, RRGGBB.
colour_at() { snap pixel.xwd; look line pixel.xwd $((X + $1)) $((Y + $2)) 0 0 1; }
# A zoom key with the pointer on the Canvas's corner, which keeps it in place; then the
# pointer off the window, so that the cursor covers nothing the test looks at.
zoom() {
  xdotool mousemove --window "$win" $((ox - X)) $((oy - Y)) key --clearmodifiers "$@"
  xdotool mousemove 1279 1023
}
has_window() { win=$(xdotool search --onlyvisible --name "^KARVO:" 2>/dev/null | head -1); [ -n "$win" ]; }

for dpi in 120 144; do
  folder=$dir/at$dpi
  mkdir -p "$folder"
  export WINEPREFIX=$dir/wine$dpi
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1 ||
    fail "wine's LogPixels could not be set"
  wineserver -w
  look picture autosave.ast || fail "no picture to start from"
  cp "$folder/autosave.ast" "$folder/start.ast"

  (cd "$folder" && exec "$wine_run" --prefix "$prefix" "$exe" 2>"$folder/err") &
  kpid=$!
  win=""
  # Starting wine in a fresh prefix takes a while on a loaded machine.
  for _ in 1 2 3; do has_window && break; wait_until has_window; done
  [ -n "$win" ] || fail "no window: $(cat "$folder/err")"
  xdotool windowraise "$win" windowfocus --sync "$win" mousemove 1279 1023
  eval "$(xdotool getwindowgeometry --shell "$win")"

  # The compact window is 744 wide and the screen's height less 72 high at 100 %: the same
  # times the scale, within a pixel of rounding (two for the height, rounded twice), and on
  # the screen.
  width=$((744 * dpi / 96)) height=$((1024 - 72 * dpi / 96))
  if [ $((WIDTH - width)) -lt -1 ] || [ $((WIDTH - width)) -gt 1 ] ||
    [ $((HEIGHT - height)) -lt -2 ] || [ $((HEIGHT - height)) -gt 2 ]; then
    fail "the window is ${WIDTH}x$HEIGHT, not ${width}x$height"
  fi
  [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
    fail "the window at $X,$Y (${WIDTH}x$HEIGHT) is not on the screen"

  # 1:1, all 80 columns of the first three rows: the Canvas is whole on the screen.
  wait_until shows start.ast 1 1 80 3 || fail "the Canvas is not on whole pixels at 1:1: $(cat "$folder/look.err")"
  read -r ox oy <<<"$at"
  # The row below the Canvas, the layout's last, inside the window at the scale: the Step
  # strip (96 x 16 from 132 across at 100 %, its Steps 0, 4 and 8 solid, 8 wide from 132 + 8 x
  # Step), found down the middle of Step 4, and the fourth colour selector's white swatch
  # (the selector 40 wide from 356) on the same row.
  snap controls.xwd
  across() { echo $(($1 * dpi / 96)); }
  mapfile -t down < <(look line controls.xwd $((X + $(across 168))) "$Y" 0 1 "$HEIGHT")
  run=0 longest=0 bottom=0
  for i in "${!down[@]}"; do
    if [ "${down[$i]}" = 575757 ]; then run=$((run + 1)); else run=0; fi
    [ $run -gt $longest ] && longest=$run bottom=$i
  done
  tall=$(across 16)
  [ $((longest - tall)) -ge -1 ] && [ $((longest - tall)) -le 1 ] && [ $bottom -lt $((HEIGHT - 1)) ] ||
    fail "no Step strip $tall high inside the window (Step 4's column: $longest high to $bottom)"
  middle=$((bottom - longest / 2))
  mapfile -t row < <(look line controls.xwd "$X" $((Y + middle)) 1 0 "$WIDTH")
  [ "${row[$(across 136)]}" = 000000 ] && [ "${row[$(across 200)]}" = ABABAB ] ||
    fail "the Step strip's row shows ${row[$(across 136)]} and ${row[$(across 200)]} for Steps 0 and 8"
  run=0 longest=0
  for ((i = $(across 356); i < $(across 396); i++)); do
    if [ "${row[$i]}" = FFFFFF ]; then run=$((run + 1)); else run=0; fi
    [ $run -gt $longest ] && longest=$run
  done
  [ $longest -ge $(across 16) ] || fail "no white swatch in the fourth colour selector (${longest} wide)"

  zoom ctrl+equal
  wait_until shows start.ast 2 1 40 3 || fail "the Canvas is not on whole pixels at 2x: $(cat "$folder/look.err")"
  [ "$at" = "$ox $oy" ] || fail "at 2x the Canvas's corner moved from $ox $oy to $at"
  zoom ctrl+minus
  zoom ctrl+minus
  wait_until shows start.ast 1 2 80 3 || fail "the Canvas is not on whole pixels at 1/2: $(cat "$folder/look.err")"
  zoom ctrl+0
  wait_until shows start.ast 1 1 80 3 || fail "back at 1:1 the Canvas is not as it was: $(cat "$folder/look.err")"

  # Presses with "lighten" (a Step up each): four on the first screen pixel of Cell (20, 2),
  # eight on the last one of Cell (22, 2).
  for _ in 1 2 3 4; do
    xdotool mousemove --window "$win" $((ox - X + 8 * 20)) $((oy - Y + 16 * 2)) click 1
  done
  for _ in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$win" $((ox - X + 8 * 22 + 7)) $((oy - Y + 16 * 2 + 15)) click 1
  done
  xdotool mousemove 1279 1023
  pressed() { [ "$(colour_at $((ox - X + 8 * 22 + 4)) $((oy - Y + 16 * 2 + 8)))" = ABABAB ]; }
  wait_until pressed || fail "the presses do not show"
  snap pressed.xwd
  xdotool key --clearmodifiers ctrl+q
  wait_for_end "$kpid" || fail "still running after ctrl+q"
  kpid=""
  WINEPREFIX=$dir/wine$dpi wineserver -w

  for cell in 19:0 20:4 21:0 22:8 23:0; do
    got=$(look step autosave.ast "${cell%%:*}" 2)
    [ "$got" = "${cell#*:}" ] || fail "Cell (${cell%%:*}, 2) is Step $got, not ${cell#*:}"
  done
  at=$(look canvas pressed.xwd autosave.ast "$X" "$Y" $((X + WIDTH)) $((Y + HEIGHT)) 1 1 80 3) ||
    fail "the window did not show its autosave.ast on whole pixels after the presses"
  [ "$at" = "$ox $oy" ] || fail "after the presses the Canvas's corner moved from $ox $oy to $at"
  echo "ok at $dpi dpi: the window ${WIDTH}x$HEIGHT, the Canvas from $ox,$oy"
done

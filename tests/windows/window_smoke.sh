#!/usr/bin/env bash
# karvo.exe under wine on a virtual X server against the Linux karvo: the same autosave.ast to
# start from, the same presses with "paint" (XTest, by xdotool: presses, not strokes, since
# wine and X deliver different numbers of motion events), a close with ctrl+q, and the two
# autosave.ast files left behind equal byte for byte; then a FILE handed by a second start to
# the window open on its folder. Each run in a fresh wine prefix.
# Usage: window_smoke.sh LINUX_KARVO KARVO_EXE WINE_RUN PREFIX
set -u
linux=$(realpath "$1")
exe=$(realpath "$2")
wine_run=$(realpath "$3")
prefix=$4
dir=$(mktemp -d)
trap 'WINEPREFIX="$dir/wine" wineserver -k 2>/dev/null; kill "$xpid" 2>/dev/null; rm -rf "$dir"' EXIT
export WINEPREFIX="$dir/wine" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
unset QT_QPA_PLATFORM

# The smoke tests' wait_until and X server, the server's files in the test's folder.
. "$(dirname "$(realpath "$0")")/../smoke/session.sh"
cd "$dir" || exit 1
start_server
cd - >/dev/null || exit 1

# The Canvas's Cells as both builds lay the window out: 8 x 16 pixels from (85, 20) of it.
press() {  # window, cell x, cell y
  xdotool mousemove --window "$1" $((85 + 8 * $2 + 4)) $((20 + 16 * $3 + 8)) click 1
}

# Runs PROGRAM... in folder $1 on its autosave.ast, presses what the rest of the arguments
# name (a key, or a cell as x,y), and closes it with ctrl+q; fails when it does not end.
session() {
  local folder=$1 script=$2; shift 2
  (cd "$folder" && exec "$@" 2>"$folder/err") &
  local pid=$! win=""
  has_window() { win=$(xdotool search --onlyvisible --name "^KARVO:" 2>/dev/null | head -1); [ -n "$win" ]; }
  # Starting wine in a fresh prefix takes a while on a loaded machine.
  for _ in 1 2 3; do has_window && break; wait_until has_window; done
  [ -n "$win" ] || { echo "$folder: no window"; cat "$folder/err"; kill "$pid"; return 1; }
  xdotool windowraise "$win" windowfocus --sync "$win" mousemove --window "$win" 400 400
  local step
  for step in $script; do
    case $step in
      @*)  # a second start with FILE, handed to this window over the folder's pipe
        (cd "$folder" && "$@" "${step#@}" 2>>"$folder/err") ||
          { echo "$folder: ${step#@} was not handed over: $(cat "$folder/err")"; kill "$pid"; return 1; } ;;
      *,*) press "$win" "${step%,*}" "${step#*,}" ;;
      *) xdotool key --clearmodifiers "$step" ;;
    esac
  done
  xdotool key --clearmodifiers ctrl+q
  for _ in 1 2 3; do ! kill -0 "$pid" 2>/dev/null && break; wait_until eval "! kill -0 $pid 2>/dev/null"; done
  if kill -0 "$pid" 2>/dev/null; then echo "$folder: still running after the close"; kill "$pid"; return 1; fi
  wait "$pid"
}

mkdir -p "$dir/start" "$dir/linux" "$dir/windows"
# The picture to start from: a few cells of the Linux build's.
session "$dir/start" "5 3,2 4,2 10,5" "$linux" || exit 1
[ -s "$dir/start/autosave.ast" ] || { echo "the Linux build left no autosave.ast"; exit 1; }
cp "$dir/start/autosave.ast" "$dir/linux/"
cp "$dir/start/autosave.ast" "$dir/windows/"
presses="9 1,1 2,1 79,0 0 20,30 equal 40,12 l 41,12 d 3,2"
session "$dir/linux" "$presses" "$linux" || exit 1
session "$dir/windows" "$presses" "$wine_run" --prefix "$prefix" "$exe" || exit 1

# A FILE opened in a folder (of a name no code page holds) whose window is open reaches that
# window: a second karvo.exe hands it over and ends.
handed="$dir/hand $(printf '\303\244 \344\270\255')"
mkdir -p "$handed"
cp "$dir/linux/autosave.ast" "$handed/b$(printf '\303\244').ast"
session "$handed" "@b$(printf '\303\244').ast" "$wine_run" --prefix "$prefix" "$exe" || exit 1

status=0
if ! cmp -s "$dir/linux/autosave.ast" "$handed/autosave.ast"; then
  echo "the file handed to the window is not its picture"; status=1
fi
if cmp -s "$dir/start/autosave.ast" "$dir/linux/autosave.ast"; then
  echo "the presses changed nothing in the Linux build's picture"; status=1
fi
if ! cmp "$dir/linux/autosave.ast" "$dir/windows/autosave.ast"; then
  echo "karvo.exe's autosave.ast differs from the Linux build's"; status=1
fi
for side in linux windows; do
  [ ! -e "$dir/$side/autosave.ast.lock" ] || { echo "$side: the lock is left behind"; status=1; }
done
[ $status = 0 ] && echo "ok: karvo.exe leaves the Linux build's bytes"
exit $status

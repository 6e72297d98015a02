# Sourced by every smoke test: a virtual X server of its own, the program on it, and a stroke
# drawn with xdotool. Needs $karvo; sets $xpid, $kpid and $DISPLAY; the program's stderr goes
# to karvo.err in the current folder. A program that does not start ends the test at once.

# A fresh folder of the test's own, removed when the script ends, as the current folder.
in_test_folder() {
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  cd "$dir" || exit 1
}

# -noreset: without it the server resets whenever its last client leaves, and closes every
# connection still being set up. The wait below, or xdotool looking for the window, would
# then drop the program's own connection while it starts.
start_server() {
  rm -f display.txt
  # The server picks a free display and writes its number once it takes connections.
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>display.txt 2>xvfb.err &
  xpid=$!
  for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
  if [ ! -s display.txt ]; then
    echo "the X server did not start:"; cat xvfb.err; exit 1
  fi
  export DISPLAY=":$(cat display.txt)"
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && return; sleep 0.1; done
  echo "the X server on $DISPLAY takes no clients:"; cat xvfb.err; stop_server; exit 1
}

stop_server() {
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
}

not_started() {
  echo "the program did not start: $1"; cat karvo.err
  kill "$kpid" 2>/dev/null; wait "$kpid" 2>/dev/null
  stop_server
  exit 1
}

# Starts the program and waits until its window is shown and takes input; sets $win.
start_program() {
  "$karvo" 2>karvo.err & kpid=$!
  win=""
  for _ in $(seq 200); do
    kill -0 "$kpid" 2>/dev/null || not_started "it ended before its window showed"
    win=$(xdotool search --onlyvisible --name "^KARVO:" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || not_started "no window after 20 s"
  sleep 1  # mapped is not yet drawn and taking input on a loaded machine
  kill -0 "$kpid" 2>/dev/null || not_started "it ended right after its window showed"
  xdotool windowfocus --sync "$win"
}

# The server, the program on autosave.ast copied from start.ast, and one stroke.
start_session() {
  cp start.ast autosave.ast
  start_server
  start_program
  xdotool mousemove 300 200 mousedown 1 mousemove 340 200 mousemove 380 240 mouseup 1
  sleep 1
}

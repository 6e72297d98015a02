# Sourced by every smoke test: a virtual X server of its own, the program on it, and a stroke
# drawn with xdotool. Needs $karvo (and $x_look for what looks at the screen); sets $xpid, $kpid
# and $DISPLAY; the program's stderr goes to karvo.err in the folder it runs in. A program
# that does not start ends the test at once.
#
# Nothing here waits a fixed time for the program. The keys, the pointer and the close request
# reach it in the order they were sent, so they need no wait between them; a signal or a look
# at the screen comes from outside that order, so before one the test waits until the window
# shows what was sent. A minute is only the bound on a loaded machine.

# A fresh folder of the test's own, removed when the script ends, as the current folder.
in_test_folder() {
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  cd "$dir" || exit 1
}

# Waits until the command succeeds, a minute at most; false if it never does.
wait_until() {
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  return 1
}

# -noreset: without it the server resets whenever its last client leaves, and closes every
# connection still being set up. The wait below, or xdotool looking for the window, would
# then drop the program's own connection while it starts.
start_server() {
  rm -f display.txt
  # The server picks a free display and writes its number once it takes connections.
  # -br: a black screen, so that where the program has not drawn is black too. With
  # $frame_buffer a folder, the screen is also kept there as an XWD file, Xvfb_screen0.
  Xvfb -displayfd 3 -noreset -br -screen 0 1280x1024x24 -nolisten tcp \
    ${frame_buffer:+-fbdir "$frame_buffer"} 3>display.txt \
    2>xvfb.err &
  xpid=$!
  if ! wait_until [ -s display.txt ]; then
    echo "the X server did not start:"; cat xvfb.err; exit 1
  fi
  export DISPLAY=":$(cat display.txt)"
  wait_until xdotool getdisplaygeometry >/dev/null 2>&1 && return
  echo "the X server on $DISPLAY takes no clients:"; cat xvfb.err; stop_server; exit 1
}

stop_server() {
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
}

not_started() {
  echo "the program did not start: $1"; cat "${kdir:-.}/karvo.err"
  kill "$kpid" 2>/dev/null; wait "$kpid" 2>/dev/null
  stop_server
  exit 1
}

# Waits for the window of program $kpid to show (mapped: what it is sent from then on reaches
# it), raises it and gives it the keyboard; sets $win. $1 says which start it is in a message.
wait_for_window() {
  win=""
  for _ in $(seq 600); do
    kill -0 "$kpid" 2>/dev/null || not_started "${1}it ended before its window showed"
    win=$(xdotool search --all --onlyvisible --pid "$kpid" --name "^KARVO:" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || not_started "${1}no window after a minute"
  xdotool windowraise "$win" windowfocus --sync "$win" ||
    not_started "${1}its window takes no keyboard"
}

# Starts the program in folder $1 (the current one if none is given), its stderr in the
# folder's karvo.err, and waits until its window is shown; sets $kpid and $win.
start_program() {
  kdir=${1:-.}
  (cd "$kdir" && exec "$karvo" 2>karvo.err) & kpid=$!
  wait_for_window "${1:+in $1: }"
}


# How many colours (up to 9) a rectangle of window $1 shows, x y width height in it.
colours() {
  local seen
  seen=$("$x_look" pixels "$@" 2>/dev/null) || { echo 0; return; }
  echo "${seen%% *}"
}

# Waits until the rectangle (window x y width height) shows more colours than the black of
# an empty Canvas: the program has drawn what it was sent there. $1 says what, for a message.
wait_for_drawing() {
  local what=$1; shift
  wait_until drawn "$@" && return 0
  echo "$what: not on the screen after a minute"; return 1
}
drawn() { [ "$(colours "$@")" -gt 1 ]; }

# Waits until a window whose title starts with $1 shows; sets $shown to it.
wait_for_dialog() {
  wait_until titled "$1" && return 0
  echo "no window titled $1 after a minute"; return 1
}
titled() {
  shown=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -1)
  [ -n "$shown" ]
}

# Waits until process $1 has ended (a minute at most); false if it still runs.
wait_for_end() { wait_until ended "$1"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# One stroke on an empty Canvas, and a wait until its last Cell shows: from then on the
# picture holds it, whatever ends the program.
stroke() {
  xdotool mousemove 300 200 mousedown 1 mousemove 340 200 mousemove 380 240 mouseup 1
  wait_for_drawing "the stroke" "$win" 370 228 20 20 || { kill -9 "$kpid"; stop_server; exit 1; }
}

# The server, the program on autosave.ast copied from start.ast, and one stroke.
start_session() {
  cp start.ast autosave.ast
  start_server
  start_program
  stroke
}

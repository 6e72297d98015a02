# Sourced by the smoke tests that draw: a virtual X server of its own, the program on it with
# autosave.ast copied from start.ast of the current folder, and one stroke drawn with xdotool.
# Needs $karvo; sets $xpid, $kpid and $DISPLAY; the program's stderr goes to karvo.err.
start_session() {
  cp start.ast autosave.ast
  # The server picks a free display and writes its number once it takes connections.
  rm -f display.txt
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt 2>/dev/null & xpid=$!
  for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
  export DISPLAY=":$(cat display.txt)"
  "$karvo" 2>karvo.err & kpid=$!
  local win=""
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name "^KARVO:" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  sleep 1  # mapped is not yet drawn and taking input on a loaded machine
  [ -n "$win" ] && xdotool windowfocus --sync "$win"
  xdotool mousemove 300 200 mousedown 1 mousemove 340 200 mousemove 380 240 mouseup 1
  sleep 1
}

stop_server() {
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
}

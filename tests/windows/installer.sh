#!/usr/bin/env bash
# The installer in a fresh wine prefix: a silent install, the .ans type in the registry, the
# program started by that type's command on a FILE (in Documents, where its picture lands), and
# a silent uninstall that leaves the prefix's files and keys as they were before.
# Usage: installer.sh SETUP_EXE WINE_RUN PREFIX
set -u
[ -f "$1" ] || { echo "no installer at $1: make windows makes it"; exit 1; }
setup=$(realpath "$1")
wine_run=$(realpath "$2")
prefix=$3
dir=$(mktemp -d)
trap 'WINEPREFIX="$dir/wine" wineserver -k 2>/dev/null; kill "$xpid" 2>/dev/null; rm -rf "$dir"' EXIT
export WINEPREFIX="$dir/wine" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
unset QT_QPA_PLATFORM
status=0
fail() { echo "$*"; status=1; }

# The smoke tests' wait_until and X server, the server's files in the test's folder.
. "$(dirname "$(realpath "$0")")/../smoke/session.sh"
cd "$dir" || exit 1
start_server
cd - >/dev/null || exit 1

# Made as wine-run makes it (fonts Qt can use); the cross libraries' DLLs are on the path of
# that one command only.
"$wine_run" --prefix "$prefix" wineboot -i >/dev/null 2>&1
wineserver -w
c=$WINEPREFIX/drive_c
# wine makes the user's Documents (and its like) a link to the Linux home: here they are
# folders of the prefix's own, so that the picture stays in the test's folder.
for link in "$c"/users/*/*; do
  if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
done
# What the prefix holds, but what wine itself and the program's own picture change.
holdings() {
  (cd "$c" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o \
     -path './users/*/AppData' -prune -o -path './users/*/Documents' -prune -o -print | sort)
}
keys() {
  wine reg query 'HKLM\Software\Classes\.ans' 2>/dev/null | tr -d '\r'
  wine reg query 'HKLM\Software\Classes\.ast' 2>/dev/null | tr -d '\r'
  wine reg query 'HKLM\Software\Classes\KARVO.Picture' 2>/dev/null | tr -d '\r'
  wine reg query 'HKLM\Software\KARVO' 2>/dev/null | tr -d '\r'
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KARVO' 2>/dev/null |
    tr -d '\r'
  wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r'
}
holdings >"$dir/before.files"
keys >"$dir/before.keys"

wine "$setup" /S
wineserver -w
installed="$c/Program Files/KARVO"
for f in karvo.exe karvo-export.exe Qt6Widgets.dll platforms/qwindows.dll uninstall.exe \
  bin/karvo-export.exe LICENSE README.txt; do
  [ -f "$installed/$f" ] || fail "the install has no $f"
done
[ -f "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/KARVO.lnk" ] ||
  fail "no Start-menu entry"
wine reg query 'HKLM\Software\Classes\.ans' /ve | tr -d '\r' | grep -q 'KARVO.Picture' ||
  fail ".ans is not KARVO's"
command=$(wine reg query 'HKLM\Software\Classes\KARVO.Picture\shell\open\command' /ve |
  tr -d '\r' | sed -n 's/.*REG_SZ *//p')
case $command in
  *'karvo.exe" --in-documents "%1"') ;;
  *) fail "the .ans type's command is '$command'" ;;
esac
wine reg query 'HKCU\Environment' /v Path | tr -d '\r' | grep -qF 'KARVO\bin' ||
  fail "karvo-export's folder is not on the user's PATH"
# karvo-export from the PATH, as a new command prompt finds it.
path=$(wine reg query 'HKCU\Environment' /v Path | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p')
WINEPATH="$path" wine cmd /c "karvo-export --version" 2>/dev/null | tr -d '\r' | grep -q . ||
  fail "karvo-export --version from the PATH says nothing"

# The type's command on a FILE, %1 made the file's Windows name.
# Shade characters in the palette's colours: nothing for a message to say.
printf '\033[0;37;40m\260\261\262\333\033[0m\r\n' >"$dir/pic.ans"
file="Z:${dir//\//\\}\\pic.ans"
exe=${command#\"}
exe=${exe%%\"*}
wine "$exe" --in-documents "$file" 2>"$dir/err" &
pid=$!
win=""
has_window() { win=$(xdotool search --onlyvisible --name "^KARVO:" 2>/dev/null | head -1); [ -n "$win" ]; }
for _ in 1 2 3; do has_window && break; wait_until has_window; done
if [ -n "$win" ]; then
  # A message the file brings (none is expected) would take the keys: it is answered first.
  if box=$(xdotool search --onlyvisible --name '^KARVO$' 2>/dev/null | head -1) && [ -n "$box" ]; then
    fail "opening the file said: $(cat "$dir/err")"
    xdotool windowfocus --sync "$box" key Return
  fi
  xdotool windowraise "$win" windowfocus --sync "$win" key --clearmodifiers ctrl+q
  for _ in 1 2 3; do ! kill -0 "$pid" 2>/dev/null && break; wait_until eval "! kill -0 $pid 2>/dev/null"; done
  kill -0 "$pid" 2>/dev/null && { fail "the program did not end on ctrl+q"; kill "$pid"; }
  documents="$c/users/$(id -un)/Documents"
  [ -s "$documents/autosave.ast" ] || fail "the picture is not in Documents"
  [ ! -e "$dir/autosave.ast" ] || fail "the picture went to the file's folder"
else
  fail "no window for the .ans file"; cat "$dir/err"; kill "$pid"
fi
wineserver -w

wine "$installed/uninstall.exe" /S
wineserver -w
holdings >"$dir/after.files"
keys >"$dir/after.keys"
diff "$dir/before.files" "$dir/after.files" || fail "the uninstall leaves files behind"
diff "$dir/before.keys" "$dir/after.keys" || fail "the uninstall leaves keys behind"
[ $status = 0 ] && echo "ok: installed, opened by its type, uninstalled without a trace"
exit $status

#!/usr/bin/env bash
# karvo-export.exe under wine, and the Linux build's karvo-export, each run in its own copy of
# the same inputs with the same arguments: the exit status, standard output, standard error and
# every file left must be the same, byte for byte. Wine runs in a fresh prefix of its own.
# Usage: compare_exports.sh LINUX_KARVO_EXPORT WINDOWS_KARVO_EXPORT_EXE WINE_RUN LIBRARIES
set -u
[ $# -eq 4 ] || { echo "usage: compare_exports.sh LINUX_EXPORT WINDOWS_EXPORT WINE_RUN LIBRARIES" >&2; exit 2; }
linux=$(readlink -f "$1") windows=$(readlink -f "$2") wine_run=$(readlink -f "$3") libraries=$4
# shellcheck source-path=SCRIPTDIR source=fresh_prefix.sh
. "$(dirname "$(realpath "$0")")/fresh_prefix.sh"

# The inputs: ANSI art in code page 437 (colours, bright backgrounds, a cursor move, a line
# past column 80), UTF-8 text for terminals, a name outside ASCII, and a project made from
# the art by the Linux build.
in=$tmp/in
mkdir -p "$in"
{
  printf '\033[0m\033[1;34;47m\260\261\262\333 KARVO \033[0;31;45m\337\334\r\n'
  printf '\033[5;33;40m\262\262\033[10C\033[0;37m\260\r\n'
  for i in $(seq 1 40); do printf '\033[%dm\333' $((30 + i % 8)); done
  for i in $(seq 1 50); do printf '\033[%d;1m\261' $((40 + i % 8)); done
  printf '\r\n\033[0m'
} >"$in/art.ans"
printf '\033[31m\xe2\x96\x91\xe2\x96\x92\033[0m plain text \xe2\x96\x88\n\033[92;104m\xe2\x96\x93\033[0m\n' \
  >"$in/text.ans"
cp "$in/art.ans" "$in/ünï ☃.ans"
"$linux" -f ast -o "$in/pic.ast" "$in/art.ans" 2>/dev/null || { echo "FAIL: no project from the Linux build"; exit 1; }
cp "$in/pic.ast" "$in/pic.bak"

# One run a line: what it is, then its arguments as the shell takes them.
cases=(
  "ans|-f ans pic.ast"
  "an ANSI file named as its own output|-f ans art.ans"
  "png|-f png art.ans"
  "utf8|-f utf8 art.ans"
  "a project from art|-f ast art.ans"
  "every format into a new folder|-f ans,png,utf8 -o out/ art.ans pic.ast text.ans"
  "a SAUCE record, cropped|--crop --sauce --title Dawn --author me --group zUK -f ans -o dawn.ans pic.ast"
  "the wide layout's PNG|--layout wide -f png -o wide.png pic.ast"
  "terminal text to standard output|-f utf8 -o - pic.ast"
  "ANSI to standard output|-f ans -o - art.ans"
  "a project to standard output|-f ast -o - art.ans"
  "UTF-8 text read|-f ans,ast -o t/ text.ans"
  "a name outside ASCII|-f ans,png -o 'dir ☃/' 'ünï ☃.ans'"
  "several jobs|-j 3 -f ans,png -o o/ art.ans text.ans 'ünï ☃.ans' pic.ast"
  "an output that is the input|-f ast pic.ast"
  "a project is never written over|-f ast -o pic.ast art.ans"
  "a copy of a project is not written over|-f ans -o pic.bak art.ans"
  "an output ending in .ast is a project's|-f ans -o x.ast art.ans"
  "a missing input|-f ans missing.ans art.ans"
  "an unknown option|--bogus art.ans"
  "no format|art.ans"
  "the version|--version"
  "the help|--help"
)

run() {  # side folder program argument...
  local side=$1 folder=$2
  shift 2
  (cd "$folder" && "$@" >"$tmp/$side.stdout" 2>"$tmp/$side.stderr")
  echo $? >"$tmp/$side.status"
  # A console program's standard error is text: its line ends are the system's.
  sed -i 's/\r$//' "$tmp/$side.stderr"
}

failed=0
for entry in "${cases[@]}"; do
  what=${entry%%|*}
  eval "arguments=(${entry#*|})"
  rm -rf "$tmp/linux" "$tmp/windows"
  cp -a "$in" "$tmp/linux"
  cp -a "$in" "$tmp/windows"
  run linux "$tmp/linux" "$linux" "${arguments[@]}"
  run windows "$tmp/windows" "$wine_run" --prefix "$libraries" "$windows" "${arguments[@]}"
  problems=()
  cmp -s "$tmp/linux.status" "$tmp/windows.status" ||
    problems+=("exit $(cat "$tmp/linux.status") on Linux, $(cat "$tmp/windows.status") on Windows")
  cmp -s "$tmp/linux.stdout" "$tmp/windows.stdout" || problems+=("standard output differs")
  cmp -s "$tmp/linux.stderr" "$tmp/windows.stderr" ||
    problems+=("standard error differs: $(diff "$tmp/linux.stderr" "$tmp/windows.stderr" | tr '\n' ' ')")
  if ! diff -r "$tmp/linux" "$tmp/windows" >"$tmp/files.diff"; then
    problems+=("the files differ: $(tr '\n' ' ' <"$tmp/files.diff")")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $what (exit $(cat "$tmp/linux.status"))"
  else
    failed=1
    for p in "${problems[@]}"; do echo "FAIL: $what: $p"; done
  fi
done
# Standard output whose reader has gone (| head): a failure, exit 1 and one line, as on Linux;
# and a project that standard output is opened on stays as it was.
for side in linux windows; do
  rm -rf "$tmp/$side"
  cp -a "$in" "$tmp/$side"
  if [ $side = linux ]; then program=("$linux"); else program=("$wine_run" --prefix "$libraries" "$windows"); fi
  (cd "$tmp/$side" && "${program[@]}" -f png -o - pic.ast 2>"$tmp/$side.stderr" | head -c 10 >/dev/null
   echo "${PIPESTATUS[0]} $(sed 's/\r$//' "$tmp/$side.stderr")" >"$tmp/$side.status")
  (cd "$tmp/$side" && "${program[@]}" -f ans -o - art.ans 1<>pic.ast 2>/dev/null; echo $? >>"$tmp/$side.status")
done
if cmp -s "$tmp/linux.status" "$tmp/windows.status" && cmp -s "$in/pic.ast" "$tmp/windows/pic.ast"; then
  echo "ok: a closed pipe and a project on standard output ($(tr '\n' ' ' <"$tmp/linux.status"))"
else
  failed=1
  echo "FAIL: a closed pipe and a project on standard output: Linux $(tr '\n' ' ' <"$tmp/linux.status")," \
    "Windows $(tr '\n' ' ' <"$tmp/windows.status")"
fi

# A folder named with Windows's own final separator, a backslash, is a folder there as one
# named with a final slash is on both: made, and the output written into it.
for side in linux windows; do
  rm -rf "$tmp/$side"
  cp -a "$in" "$tmp/$side"
done
run linux "$tmp/linux" "$linux" -f png -o new/ art.ans
run windows "$tmp/windows" "$wine_run" --prefix "$libraries" "$windows" -f png -o 'new\' art.ans
if cmp -s "$tmp/linux.status" "$tmp/windows.status" && diff -r "$tmp/linux" "$tmp/windows" >"$tmp/files.diff"; then
  echo "ok: a folder named with a final backslash"
else
  failed=1
  echo "FAIL: a folder named with a final backslash: exit $(cat "$tmp/linux.status") on Linux," \
    "$(cat "$tmp/windows.status") on Windows; $(cat "$tmp/windows.stderr"); $(tr '\n' ' ' <"$tmp/files.diff")"
fi

[ $failed = 0 ] && echo "ok: karvo-export.exe writes what the Linux build writes, in ${#cases[@]} runs"
exit $failed

#!/usr/bin/env bash
# Checks that each front-door target of the Makefile installs, once its variables are
# expanded, the package of every command and file that the build and the tests call. A
# Makefile that names a package in a list which never reaches the install call fails here.
# Usage: check_make_packages.sh SOURCE_FOLDER
set -u
src=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# make -n from inside `make test` would otherwise join the outer make's jobs.
unset MAKEFLAGS MFLAGS MAKELEVEL

# What is called, the package that brings it, and the targets that call it ("all" is run,
# test, package, bench, fuzz and windows-test, whose Linux karvo-export is compared with the
# Windows one; windows-deps and windows, the Windows cross build, only what they name).
table='
cmake                            cmake               all windows-deps windows windows-test
make                             make                all
g++                              g++                 all
pkg-config                       pkg-config          all
Qt6WidgetsConfig.cmake           qt6-base-dev        all
GL/gl.h                          libgl-dev           all
png.h                            libpng-dev          all
jpeglib.h                        libjpeg62-turbo-dev all
zlib.h                           zlib1g-dev          all
xcb/xcb.h                        libxcb1-dev         all
GTestConfig.cmake                libgtest-dev        test package bench fuzz
googletest-sources               googletest          test package bench fuzz windows-deps windows windows-test
X11/Xlib.h                       libx11-dev          test package bench fuzz
xvfb-run,Xvfb                    xvfb                test package bench fuzz windows-deps windows windows-test
xauth                            xauth               test package bench fuzz windows-deps windows windows-test
xdotool                          xdotool             test package bench fuzz
xclip                            xclip               test package bench fuzz
dpkg-shlibdeps                   dpkg-dev            test package
apt-get-source,dpkg-source       dpkg-dev            windows-deps windows windows-test
file                             file                test package
lintian                          lintian             test package
appstreamcli                     appstream           test package
desktop-file-validate            desktop-file-utils  test package
update-mime-database             shared-mime-info    test package
man                              man-db              test package
clang++                          clang               test fuzz
libclang_rt.fuzzer               libclang-rt-14-dev  test fuzz
benchmark/benchmark.h            libbenchmark-dev    bench
bc                               bc                  bench
import,compare,convert           imagemagick         bench
hyperfine                        hyperfine           bench
ansilove                         ansilove            bench
python3                          python3             bench
x86_64-w64-mingw32-g++-posix     g++-mingw-w64-x86-64-posix windows-deps windows windows-test
x86_64-w64-mingw32-gcc-posix     gcc-mingw-w64-x86-64-posix windows-deps windows windows-test
wine                             wine                windows-deps windows windows-test
wine64                           wine64              windows-deps windows windows-test
makensis                         nsis                windows-deps windows windows-test
ninja                            ninja-build         windows-deps windows windows-test
nasm                             nasm                windows-deps windows windows-test
patch                            patch               windows-deps windows windows-test
perl                             perl                windows-deps windows windows-test
Qt6HostInfoConfig.cmake          qt6-base-dev        windows-deps windows windows-test
moc,rcc,uic                      qt6-base-dev-tools  windows-deps windows windows-test
DejaVuSans.ttf                   fonts-dejavu-core   windows-deps windows windows-test
'

# The packages that `make -n TARGET` would hand to tools/need-packages, one a line.
installs() {  # makefile target
  make -n -f "$1" -C "$src" "$2" 2>/dev/null |
    grep -E '(^|[ /])need-packages ' | sed 's/.*need-packages //' | tr ' ' '\n' |
    grep -v '^$' | sort -u
}

check() {  # makefile; prints what is missing, fails when anything is
  local makefile=$1 missing=0 target what package targets
  for target in run test package bench fuzz windows-deps windows windows-test; do
    installs "$makefile" "$target" >"$dir/$target.installs"
    while read -r what package targets; do
      [ -n "$what" ] || continue
      case " $targets " in
        *" $target "*) ;;
        *" all "*) [ "$target" != windows-deps ] && [ "$target" != windows ] || continue ;;
        *) continue ;;
      esac
      if ! grep -qxF "$package" "$dir/$target.installs"; then
        echo "make $target does not install $package (for $what)"
        missing=1
      fi
    done <<<"$table"
  done
  return $missing
}

failed=0
check "$src/Makefile" || failed=1

# The check itself: a Makefile that forgets a package, and one that names a list before it
# is defined (a simply expanded variable takes it as empty), must both fail it.
sed 's/ lintian / /' "$src/Makefile" >"$dir/forgets.mk"
if check "$dir/forgets.mk" >/dev/null; then
  echo "FAIL: a Makefile without lintian passes the check"
  failed=1
fi
held=$(grep '^TEST_PACKAGES :=' "$src/Makefile")
grep -v '^TEST_PACKAGES :=' "$src/Makefile" |
  awk -v held="$held" '{print} /^BUILD_PACKAGES :=/ {print held}' >"$dir/early.mk"
grep -q '^TEST_PACKAGES :=.*PACKAGE_PACKAGES' "$dir/early.mk" || {
  echo "FAIL: could not make the early-expansion Makefile"
  failed=1
}
if check "$dir/early.mk" >/dev/null; then
  echo "FAIL: a Makefile that expands PACKAGE_PACKAGES before defining it passes the check"
  failed=1
fi

[ $failed = 0 ] && echo "ok: every target installs what its build and tests call"
exit $failed

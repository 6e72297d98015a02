#!/usr/bin/env bash
# Builds the Debian package from the release tree's install rules into a folder of its own
# and checks it as a distribution would: the control fields and dependencies, the files and
# their modes, the desktop entries and file types, the AppStream data, the manual pages, and
# lintian.
# Usage: check_package.sh BUILD_FOLDER VERSION
set -u
build=$1
version=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dir" >"$dir/cpack.log" 2>&1 ||
  { cat "$dir/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$dir"/karvo_"$version"_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { ls "$dir"; echo "FAIL: no karvo_${version}_ARCH.deb"; exit 1; }
[ "$(basename "$deb")" = "karvo_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the package is named $(basename "$deb")"

# Control fields: the one version, computed library dependencies, no build-only package.
[ "$(dpkg-deb -f "$deb" Package)" = karvo ] || fail "Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in qt6-qpa-plugins fonts-dejavu-core libqt6widgets6 libqt6gui6 libqt6core6 libpng16-16 libc6; do
  echo "$depends" | grep -q "$needed" || fail "Depends lacks $needed: $depends"
done
echo "$depends" | grep -Eq -- '-dev\b|googletest|cmake|xvfb' && fail "a build package in Depends: $depends"

# The files and their modes.
dpkg-deb -c "$deb" | awk '{print $1, $6}' | sed 's|^\(\S*\) \./|\1 /|' >"$dir/contents"
expect() {  # mode path
  grep -qxF -- "$1 $2" "$dir/contents" || fail "$2 with mode $1 (has: $(grep -F -- " $2" "$dir/contents"))"
}
for program in karvo karvo-wide karvo-export; do expect -rwxr-xr-x "/usr/bin/$program"; done
for file in applications/karvo.desktop applications/karvo-wide.desktop \
            metainfo/org.example.karvo.metainfo.xml mime/packages/karvo.xml man/man1/karvo.1.gz \
            man/man1/karvo-export.1.gz doc/karvo/copyright doc/karvo/changelog.gz; do
  expect -rw-r--r-- "/usr/share/$file"
done
grep -q "^lrwxrwxrwx /usr/share/man/man1/karvo-wide.1.gz" "$dir/contents" || fail "karvo-wide(1)"
for size in 48 64 128 256 512; do
  expect -rw-r--r-- "/usr/share/icons/hicolor/${size}x${size}/apps/karvo.png"
done

dpkg-deb -x "$deb" "$dir/root"
share=$dir/root/usr/share
for size in 48 64 128 256 512; do
  file "$share/icons/hicolor/${size}x${size}/apps/karvo.png" | grep -q "$size x $size" ||
    fail "the ${size}x${size} icon is $(file -b "$share/icons/hicolor/${size}x${size}/apps/karvo.png")"
done
for entry in karvo karvo-wide; do
  desktop-file-validate "$share/applications/$entry.desktop" || fail "$entry.desktop"
  grep -qx "Exec=$entry %f" "$share/applications/$entry.desktop" ||
    fail "$entry.desktop does not take the file it is given"
done
# The file types as update-mime-database builds them (it says what it cannot parse, and ends
# with 0 all the same); every type that a desktop entry opens is one of them.
mkdir -p "$dir/mime/packages"
cp "$share/mime/packages/karvo.xml" "$dir/mime/packages/"
said=$(XDG_DATA_DIRS=$dir XDG_DATA_HOME=$dir update-mime-database "$dir/mime" 2>&1)
[ -z "$said" ] || fail "update-mime-database: $said"
grep -qx '50:application/x-karvo-project:\*\.ast' "$dir/mime/globs2" || fail "no type for *.ast"
grep -qx '50:text/x-ansi-art:\*\.ans' "$dir/mime/globs2" || fail "no type for *.ans"
for entry in karvo karvo-wide; do
  types=$(sed -n 's/^MimeType=//p' "$share/applications/$entry.desktop" | tr ';' ' ')
  [ -n "$types" ] || fail "$entry.desktop lists no file type"
  for type in $types; do
    grep -q ":$type:" "$dir/mime/globs2" || fail "$entry.desktop opens $type, which is not defined"
  done
done
appstreamcli validate --no-net "$share/metainfo/org.example.karvo.metainfo.xml" ||
  fail "the AppStream metainfo"
grep -q "<release version=\"$version\"" "$share/metainfo/org.example.karvo.metainfo.xml" ||
  fail "the metainfo's release is not $version"
for page in karvo karvo-wide karvo-export; do
  text=$(MANWIDTH=80 man -l "$share/man/man1/$page.1.gz" 2>&1) || fail "man -l $page.1.gz: $text"
  echo "$text" | grep -q "^NAME" || fail "$page.1.gz shows no NAME section"
done
man -l "$share/man/man1/karvo-export.1.gz" 2>/dev/null | grep -q -- "--crop" ||
  fail "karvo-export(1) lacks --crop"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$share/doc/karvo/copyright" || fail "the copyright file's format"

# lintian: no error (the warnings that stay are listed in docs/packaging.md).
lintian --fail-on error "$deb" >"$dir/lintian.log" 2>&1 || { cat "$dir/lintian.log"; fail "lintian"; }
grep -v "root privileges" "$dir/lintian.log"

[ $failed = 0 ] && echo "ok: $(basename "$deb"): files, modes, entries, types, metainfo, manual pages, lintian"
exit $failed

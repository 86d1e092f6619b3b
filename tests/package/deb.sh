#!/usr/bin/env bash
# Builds the .deb from the build tree ($1) into a folder of its own, unpacks it into a
# temporary root and checks what a Debian system would get: the package's fields, the program
# starting from there and finding its modules (also after the whole tree has moved), the man
# page, the desktop entry, the metainfo and the icons. $2 is the project's version.
set -uo pipefail
build=$(readlink -f "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
deb=$(ls "$work"/out/gorvel_"$version"_*.deb 2>/dev/null | head -1)
[ -f "$deb" ] || {
  ls -R "$work/out"
  echo "FAIL: no gorvel_${version}_*.deb"
  exit 1
}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gorvel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# dpkg-shlibdeps found the libraries of the program and of the sound module.
for lib in libncursesw6 libchafa0 libsdl2-2.0-0 libc6; do
  field Depends | grep -q "\b$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done
field Description | awk 'length > 80 { bad = 1 } END { exit bad }' ||
  fail "a description line is longer than 80 characters"

root="$work/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"

# The program from the unpacked tree, with no terminal: --help and --version need none.
check_program() { # $1: the unpacked usr folder
  local out status
  out=$("$1/games/gorvel" --version </dev/null 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "gorvel --version: status $status: $out"
  [ "$(head -1 <<<"$out")" = "gorvel $version" ] || fail "--version's first line: $out"
  grep -qxF "sound module: $1/lib/gorvel/gorvel-sound.so" <<<"$out" ||
    fail "--version does not find the unpacked sound module under $1: $out"
  for module in "$1"/lib/gorvel/*.so; do
    grep -qxE "[a-z]+ module: $module" <<<"$out" || fail "--version does not load $module: $out"
  done
  out=$("$1/games/gorvel" --help </dev/null 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "gorvel --help: status $status"
  grep -q '^Usage: gorvel' <<<"$out" || fail "--help: $out"
  # Installed for everyone, the lists are the player's own, in the data folder.
  out=$(env -u XDG_DATA_HOME HOME="$work/home" "$1/games/gorvel" --scores </dev/null 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "gorvel --scores: status $status: $out"
  grep -qF "$work/home/.local/share/gorvel/Gorvel.sc1" <<<"$out" || fail "--scores: $out"
  out=$("$1/games/gorvel" --no-such-option </dev/null 2>&1)
  status=$?
  [ $status -eq 2 ] || fail "an unknown option: status $status"
  [ "$out" = "gorvel: unknown option '--no-such-option'; see 'gorvel --help'" ] ||
    fail "an unknown option: $out"
}
check_program "$usr"
# A moved install still finds its modules.
mv "$usr" "$root/elsewhere"
check_program "$root/elsewhere"
mv "$root/elsewhere" "$usr"

man="$usr/share/man/man6/gorvel.6.gz"
if [ -f "$man" ]; then
  lexgrog "$man" | grep -q '"gorvel - ' || fail "lexgrog finds no name line: $(lexgrog "$man")"
  text=$(MANWIDTH=80 man -l "$man" 2>"$work/man.err" | col -b)
  [ -s "$work/man.err" ] && fail "man -l: $(cat "$work/man.err")"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'SCORE LISTS' ENVIRONMENT 'EXIT STATUS' FILES; do
    grep -qx "$section" <<<"$text" || fail "the man page has no $section section"
  done
  warnings=$(zcat "$man" | groff -ww -z -t -man 2>&1)
  [ -z "$warnings" ] || fail "groff: $warnings"
  if command -v mandoc >/dev/null; then
    lint=$(mandoc -T lint "$man" 2>&1)
    [ -z "$lint" ] || fail "mandoc: $lint"
  fi
else
  fail "no man page at share/man/man6/gorvel.6.gz"
fi

desktop="$usr/share/applications/gorvel.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Icon=gorvel' "$desktop" || fail "the desktop entry names no icon gorvel"

metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml 2>/dev/null)
if [ -f "$metainfo" ]; then
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
else
  fail "no metainfo file"
fi

# Debian's own checks of the package: no error and no warning (hints and pedantic notes aside).
if ! out=$(lintian --fail-on error,warning "$deb" 2>&1); then
  fail "lintian: $out"
fi

# Each icon: a PNG of its size (width and height stand at bytes 16 to 23).
for n in 16 32 48 64 128; do
  icon="$usr/share/icons/hicolor/${n}x${n}/apps/gorvel.png"
  if [ -f "$icon" ]; then
    head=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
    size=$(printf '%08x%08x' "$n" "$n")
    [ "${head:0:16}" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
    [ "${head:32:16}" = "$size" ] || fail "$icon is not ${n}x${n}"
  else
    fail "no icon ${n}x${n}"
  fi
done

# The maintainer scripts: no ldconfig (the modules are the program's own, loaded by path), and
# the shared score lists made, kept and purged. Where the test runs as root and may have a
# mount namespace of its own, they run there against empty /usr/games and /var/games.
control="$work/control"
dpkg-deb -e "$deb" "$control"
for script in "$control"/postinst "$control"/postrm; do
  [ -x "$script" ] || fail "no executable $(basename "$script")"
done
grep -l ldconfig "$control"/* 2>/dev/null && fail "a maintainer script calls ldconfig"
if [ "$(id -u)" = 0 ] && getent group games >/dev/null && unshare -m true 2>/dev/null; then
  cp "$usr/games/gorvel" "$work/program"
  out=$(unshare -m sh -s "$control" "$work/program" 2>&1 <<'SCRIPTS'
set -e
control=$1
mount -t tmpfs none /usr/games
mount -t tmpfs none /var/games
cp "$2" /usr/games/gorvel
"$control/postinst" configure
echo "program: $(stat -c '%a %U %G' /usr/games/gorvel)"
for list in Gorvel.sc1 Gorvel.sc2; do
  echo "$list: $(stat -c '%a %U %G %s' /var/games/gorvel/$list)"
done
echo kept >/var/games/gorvel/Gorvel.sc1
chmod 0755 /usr/games/gorvel
"$control/postinst" configure 1.0
echo "upgraded: $(cat /var/games/gorvel/Gorvel.sc1) $(stat -c '%a %G' /usr/games/gorvel)"
"$control/postrm" remove
echo "removed: $(cat /var/games/gorvel/Gorvel.sc1)"
"$control/postrm" purge
echo "purged: $(ls -A /var/games)"
SCRIPTS
  )
  want="program: 2755 root games
Gorvel.sc1: 664 root games 0
Gorvel.sc2: 664 root games 0
upgraded: kept 2755 games
removed: kept
purged: "
  [ "$out" = "$want" ] || fail "the maintainer scripts: $out"
else
  echo "SKIP: the maintainer scripts need root, a group games and a mount namespace"
fi

for doc in copyright changelog.gz; do
  [ -f "$usr/share/doc/gorvel/$doc" ] || fail "no share/doc/gorvel/$doc"
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package: $(basename "$deb") unpacks and starts"

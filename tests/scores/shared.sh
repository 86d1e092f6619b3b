#!/usr/bin/env bash
# The shared score lists against their own players. The program ($1, built to keep the shared
# lists in $2/var/games/gorvel) is installed set-group-id games into the prefix $2/prefix by
# the install's own script, with its modules from the build folder $3 ($4: the source tree);
# two players of their own then try to make it read or write anything but the lists, or keep
# the group. Runs only as root where users can be made; skipped with a line otherwise.
set -u
export LC_ALL=C.UTF-8
if [ "$(id -u)" != 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null ||
  ! getent group games >/dev/null; then
  echo "SKIP: needs root, useradd, runuser and a group games"
  exit 77
fi
. "$(dirname "$0")/../e2e/lib/tmux.sh"
base=$2
build=$3
src=$4
prefix="$base/prefix"
program="$prefix/games/gorvel"
shared="$base/var/games/gorvel"
games=$(getent group games | cut -d: -f3)
users=()

finish_up() {
  t kill-server 2>/dev/null
  for u in "${users[@]}"; do userdel "$u" 2>/dev/null; done
  rm -rf "$base" "$work"
}
trap finish_up EXIT

# A folder that only root can have made: whatever stood under this name goes first.
rm -rf "$base"
mkdir -m 0755 "$base" || exit 1
[ "$(stat -c %u "$base")" = 0 ] || exit 1
if findmnt -no OPTIONS -T "$base" 2>/dev/null | tr , '\n' | grep -qxE 'nosuid|noexec'; then
  echo "SKIP: $base is on a file system that runs no set-group-id program"
  exit 77
fi
install -d -m 0755 "$prefix/games" "$prefix/lib/gorvel" "$base/var/games"
install -m 0755 "$1" "$program"
for module in "$build"/gorvel-*.so; do install -m 0644 "$module" "$prefix/lib/gorvel/"; done
sh "$src/dist/shared-scores.sh" "$program" "$shared" || fail "the install script failed"
[ "$(stat -c '%a %U %G' "$program")" = "2755 root games" ] || fail "the program: $(stat -c '%a %U %G' "$program")"
for list in Gorvel.sc1 Gorvel.sc2; do
  [ "$(stat -c '%a %U %G %s' "$shared/$list")" = "664 root games 0" ] ||
    fail "$list: $(stat -c '%a %U %G %s' "$shared/$list")"
done
# Lists already there are kept by a second install.
cp "$src/tests/scores/fixtures/Gorvel.sc1" "$shared/Gorvel.sc1"
sh "$src/dist/shared-scores.sh" "$program" "$shared"
cmp -s "$src/tests/scores/fixtures/Gorvel.sc1" "$shared/Gorvel.sc1" || fail "a reinstall changed a list"
cp -p "$shared/Gorvel.sc1" "$base/sc1.whole"
cp -p "$shared/Gorvel.sc2" "$base/sc2.whole"

for who in a b; do
  u="gvs$$$who"
  useradd -M -N -d "$base/home-$who" -s /bin/sh "$u" || exit 1
  users+=("$u")
  install -d -m 0700 -o "$u" "$base/home-$who"
done
as() { # $1: a or b; the rest: what that player runs, with a home and nothing else of root's
  local who=$1
  shift
  runuser -u "gvs$$$who" -- env -i PATH=/usr/bin:/bin HOME="$base/home-$who" "$@"
}
# Whether the program left a core dump in the player's home (a shell the signal met before it
# started the program may leave one of its own).
cores() {
  local c
  for c in "$base/home-a"/core*; do
    [ -f "$c" ] || continue
    command -v file >/dev/null || return 0
    file "$c" | grep -q "from '[^ ]*gorvel" && return 0
  done
  return 1
}
lists_whole() { # $1: what was just done
  cmp -s "$base/sc1.whole" "$shared/Gorvel.sc1" && cmp -s "$base/sc2.whole" "$shared/Gorvel.sc2" ||
    fail "$1: the shared lists changed"
  [ "$(stat -c '%a %U %G' "$shared/Gorvel.sc1")" = "664 root games" ] ||
    fail "$1: the list's owner or mode changed"
}

# Both players see the one list.
for who in a b; do
  out=$(as $who "$program" --scores 2>&1)
  grep -qx "The lists shared by everyone on this machine." <<<"$out" || fail "$who: $out"
  grep -qxF "Gemakkelijk: $shared/Gorvel.sc1" <<<"$out" || fail "$who: $out"
  grep -q "^  1  Anna  *3338$" <<<"$out" || fail "$who does not see the shared list: $out"
done
lists_whole "--scores"

rm -f "$work/status"
# A game: from the first screen on the process holds no group games and cannot be looked into.
t new-session -d -s game -x 80 -y 25 \
  "runuser -u gvs$$a -- env -i PATH=/usr/bin:/bin HOME=$base/home-a TERM=tmux-256color \
     sh -c 'ulimit -c unlimited; cd; exec $program'; echo \$? > $work/status; sleep 60"
t set -g status off
wait_for "P R E S E N T S" 100 || fail "no first screen"
pid=$(pgrep -u "gvs$$a" -x gorvel | head -1)
if [ -n "$pid" ]; then
  gids=$(awk '/^Gid:/ { print $2, $3, $4, $5 }' "/proc/$pid/status")
  gid=$(id -g "gvs$$a")
  [ "$gids" = "$gid $gid $gid $gid" ] || fail "the game's group ids: $gids"
  awk '/^Groups:/' "/proc/$pid/status" | grep -qw "$games" && fail "the game keeps the group games"
  [ "$(stat -c %u "/proc/$pid/status")" = 0 ] || fail "the game can be dumped or traced by its player"
  # A crash signal leaves no core of a process that held the lists.
  kill -SEGV "$pid"
  for _ in $(seq 50); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/status" 2>/dev/null)" = 139 ] || fail "SEGV: status $(cat "$work/status" 2>/dev/null)"
  cores && fail "a core dump was written"
else
  fail "no game process of the player"
fi
t kill-server 2>/dev/null
lists_whole "a crash"

# Whatever stands in place of a shared list, the program does not use it, says so, and the
# list it found there is left as it was.
run_against() { # $1: what stands there; the program is run with --scores
  out=$(as a timeout 10 "$program" --scores 2>&1)
  status=$?
  [ $status -le 1 ] || fail "$1: status $status: $out"
  grep -q "^The shared lists are not in use: $shared/Gorvel.sc1: " <<<"$out" ||
    fail "$1: not told: $out"
  grep -qx "Your own lists, in your data folder." <<<"$out" || fail "$1: $out"
}
mine="$base/home-a/mine"
echo "the player's own" >"$mine"
chown "gvs$$a" "$mine"
mv "$shared/Gorvel.sc1" "$base/sc1.kept"
ln -s "$mine" "$shared/Gorvel.sc1"
run_against "a symbolic link"
[ "$(cat "$mine")" = "the player's own" ] || fail "the linked file changed"
rm "$shared/Gorvel.sc1"
ln "$base/sc1.kept" "$shared/Gorvel.sc1"
run_against "a hard link"
rm "$shared/Gorvel.sc1"
mkfifo -m 0664 "$shared/Gorvel.sc1"
chgrp games "$shared/Gorvel.sc1"
run_against "a FIFO"
rm "$shared/Gorvel.sc1"
install -d -m 0775 -g games "$shared/Gorvel.sc1"
run_against "a directory"
rmdir "$shared/Gorvel.sc1"
install -m 0664 -o "gvs$$a" -g games "$base/sc1.kept" "$shared/Gorvel.sc1"
run_against "a list of the player's own"
rm "$shared/Gorvel.sc1"
mv "$base/sc1.kept" "$shared/Gorvel.sc1"
lists_whole "the lists put back"

# The player's own rights for all else: a data folder pointed at the shared one, a recording
# and a terminal description only the group may read.
out=$(as a XDG_DATA_HOME="$base/var/games" "$program" --scores 2>&1)
grep -qx "The lists shared by everyone on this machine." <<<"$out" || fail "XDG_DATA_HOME: $out"
install -m 0640 -g games /dev/null "$base/var/games/secret"
echo "gorvel replay" >"$base/var/games/secret"
out=$(as a "$program" --replay "$base/var/games/secret" 2>&1)
status=$?
[ $status = 2 ] && grep -q "Permission denied" <<<"$out" ||
  fail "a recording only the group may read: status $status: $out"
install -d -m 0750 -g games "$base/var/games/terminfo/t"
rm -f "$work/status"
cp "$(find /usr/share/terminfo /lib/terminfo -name tmux-256color | head -1)" \
  "$base/var/games/terminfo/t/tgorvel"
t new-session -d -s game -x 80 -y 25 \
  "runuser -u gvs$$a -- env -i PATH=/usr/bin:/bin HOME=$base/home-a TERM=tgorvel \
     TERMINFO=$base/var/games/terminfo $program; echo \$? > $work/status; sleep 60"
for _ in $(seq 50); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
# (The status is LeakSanitizer's in a sanitizer build: ncurses keeps what it set up.)
[ "$(cat "$work/status" 2>/dev/null)" != 0 ] && screen | grep -q "cannot use a terminal of type tgorvel" ||
  fail "a terminal description only the group may read was used: status $(cat "$work/status" 2>/dev/null)"
t kill-server 2>/dev/null
rm -rf "$base/var/games/terminfo" "$base/var/games/secret"

# Started without standard input, output or error, the lists never take their place: the
# text --scores prints would land in a list.
for fd in 0 1 2; do
  as a sh -c "exec $program --scores $fd>&-" >/dev/null 2>&1
  lists_whole "descriptor $fd closed"
done

# A signal at any moment of the start leaves the lists whole and no core.
for _ in $(seq 30); do
  as a sh -c "ulimit -c unlimited; cd; $program --scores >/dev/null & kill -TERM \$!; \
    $program --scores >/dev/null & kill -SEGV \$!; wait" >/dev/null 2>&1
done
lists_whole "signals at the start"
cores && fail "a core dump was written at the start"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "shared lists: installed set-group-id, held to the lists and safe against their players"

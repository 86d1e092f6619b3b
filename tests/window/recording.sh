#!/usr/bin/env bash
# The window's game keeps its recording however it ends, with the real program on an X server of
# the script's own (Xvfb): every signal that ends the program, and the display going away.
set -u
bin=$(readlink -f "$1")
work=$(mktemp -d)
export XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" HOME="$work"
shelf="$XDG_STATE_HOME/gorvel/replays"
failures=0
xvfb=
game=
cleanup() {
  [ -n "$game" ] && kill -KILL "$game" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

start_x() {
  Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp > "$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(cat "$work/display")"
}

# Starts the game in a window and a standard round in it (a key past the title, Enter in the
# menu): a recording is kept of a game in which a round began.
start_game() {
  # On a loaded machine Xvfb now and then refuses a connection, which the game reports as no
  # display (builds from before this check showed it too): the start is tried again.
  for _ in 1 2 3; do
    open_game "$@" && return 0
    grep -q "no display" "$work/stderr" || return 1
  done
  return 1
}

open_game() {
  "$bin" --window "$@" < /dev/null > /dev/null 2> "$work/stderr" &
  game=$!
  local id=
  # Under a loaded machine a window may take seconds to map.
  for _ in $(seq 300); do
    id=$(xdotool search --pid "$game" --name '^gorvel$' 2>/dev/null | head -1)
    [ -n "$id" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$id" ]; then
    sed 's/^/  the game said: /' "$work/stderr"
    kill "$game" 2>/dev/null
    await_end
    return 1
  fi
  xdotool windowfocus --sync "$id" key x
  sleep 0.3
  xdotool key Return
  sleep 0.3
}

# Waits for the game to end; its status in $status.
await_end() {
  wait "$game" 2>/dev/null
  status=$?
  game=
}

kept() { ls "$shelf"/*.replay 2>/dev/null | wc -l; }

if ! command -v Xvfb > /dev/null || ! command -v xdotool > /dev/null; then
  echo "recording: skipped, needs xvfb and xdotool"
  exit 0
fi
start_x

# One of each kind: the desktop's and the terminal's ends, the user's, the timers', a broken
# pipe, the limits, and real-time ones.
for sig in TERM HUP QUIT INT USR1 USR2 ALRM PIPE XCPU XFSZ VTALRM PROF RTMIN RTMIN+5 RTMAX; do
  before=$(kept)
  start_game || { fail "$sig: no window"; continue; }
  kill -s "$sig" "$game"
  await_end
  want=$((128 + $(kill -l "$sig")))
  [ "$sig" = INT ] && want=1
  [ "$status" = "$want" ] || fail "$sig: status $status, not $want"
  [ "$(kept)" = $((before + 1)) ] || fail "$sig: no recording kept"
done

# The X server killed under the game: one line saying so, status 1, the recording kept.
before=$(kept)
start_game || fail "no window"
kill -KILL "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=
await_end
[ "$status" = 1 ] || fail "the display went: status $status, not 1"
[ "$(kept)" = $((before + 1)) ] || fail "the display went: no recording kept"
grep -qx "gorvel: the window's display went away" "$work/stderr" ||
  fail "the display went: $(head -c 300 "$work/stderr")"
for f in "$shelf"/*.replay; do
  "$bin" --replay "$f" --check > /dev/null 2>&1 || fail "$(basename "$f") does not run true"
done

[ "$failures" = 0 ] && echo "recording: all passed"
exit "$failures"

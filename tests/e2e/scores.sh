#!/usr/bin/env bash
# The score list in a real terminal (tmux, 80 x 25), with the clock running twenty times fast:
# a standard game lost on time asks for a name, shows the list and writes it to the data
# folder; a second game with no points stays out of the list, which is shown unmarked; "n"
# ends the program with status 0; a list that cannot be read is left alone, and the reason is
# told on standard error once the game is over. The lists go to a folder of this test's own.
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib/tmux.sh"
list="$XDG_DATA_HOME/gorvel/Gorvel.sc1"

# One game on the standard field, easy, left to run out of time (74 s, under 4 s here). The
# clock is sped up by faketime's library, which a sanitizer build must be told to accept. It is
# preloaded without faketime's wrapper, whose semaphore outlives a killed run.
faketime_library=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
play() {
  rm -f "$work/status"
  t new-session -d -s game -x 80 -y 25 -e XDG_DATA_HOME="$XDG_DATA_HOME" \
    -e XDG_STATE_HOME="$XDG_STATE_HOME" \
    "env TERM=tmux-256color ASAN_OPTIONS=verify_asan_link_order=0 \
      LD_PRELOAD='${faketime_library:-libfaketime.so.1}' FAKETIME='+0 x20' '$bin'; \
      echo \$? > '$work/status'; sleep 60"
  t set -g status off
  sleep 1
  t send-keys -t game x
  wait_for "Druk op 1-4" 100 || fail "no menu"
  t send-keys -t game Enter
  wait_for "Gorvel: 0/16" 100 || fail "no round on the standard field"
  wait_for "Tijd: 0" 100 || fail "the time did not run out"
  sleep 0.3
  t send-keys -t game x
}

finish() {
  t send-keys -t game "$1"
  for _ in $(seq 50); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/status" 2>/dev/null)" = "$2" ] || fail "\"$1\" did not end the game with status $2"
  stop_server
}

entry=$(printf ' 1│ %-13s%6d' Anna 0)

play
wait_for "Geef je naam:" 100 || fail "no name asked"
[ "$(cols 25 1 19)" = "Standaard Niveau 1 " ] || fail "the start of the status line is gone"
[ "$(cols 25 20 32)" = "Geef je naam:" ] || fail "the name is not asked at column 20"
t send-keys -t game "Anna" Enter
wait_for "Nog een keer" 100 || fail "no replay question"
[ "$(cols 1 10 32)" = "$entry" ] || fail "the list does not show the new entry"
[ "$(cols 23 30 49)" = "Nog een keer? (j/n):" ] || fail "the question is not at (30, 23)"
expected=$(printf '\xf6\xd9\xd9\xd6         \x00\x00' | od -An -tx1)
[ "$(od -An -tx1 "$list" 2>/dev/null)" = "$expected" ] || fail "the list file is not the one record"
[ "$(stat -c %a "$XDG_DATA_HOME/gorvel" 2>/dev/null)" = 700 ] || fail "the data folder is not the user's alone"
[ ! -e "$(dirname "$bin")/Gorvel.sc1" ] || fail "a list was written beside the program"
finish n 0

# No points this time, and a list exists: the score stays out, the list is shown unmarked.
play
wait_for "Nog een keer" 100 || fail "no replay question after a score that stays out"
[ "$(cols 1 10 32)" = "$entry" ] || fail "the list is not shown"
screen | grep -q "Geef je naam" && fail "a name was asked for a score that stays out"
[ "$(od -An -tx1 "$list" 2>/dev/null)" = "$expected" ] || fail "the list file changed"
finish n 0

# A list that cannot be read (a folder in its place) is not written over: the game says so,
# and once the terminal is given back, standard error names the list and the reason.
rm -f "$list"
mkdir "$list"
play
wait_for "Kan lijst niet wegschrijven" 100 || fail "no message for a list that cannot be read"
screen | grep -q "could not read" && fail "the reason was written over the game's screen"
t send-keys -t game x
wait_for "Druk op 1-4" 100 || fail "no menu after the message"
t send-keys -t game Escape
told=
for _ in $(seq 50); do
  # -J: the line is longer than the terminal is wide
  t capture-pane -p -J -t game | grep -qx "gorvel: could not read $list: Is a directory" && told=1 && break
  sleep 0.1
done
[ -n "$told" ] || fail "standard error does not say why"
[ -d "$list" ] || fail "the folder in the list's place is gone"
stop_server

# A list that another program holds locked: the game says it waits, and TERM ends it at once
# rather than when the wait would end.
rmdir "$list"
printf '\xf6\xd9\xd9\xd6         \x00\x07' >"$list"
exec {held}<"$list"
flock -x "$held"
play
seen=
for _ in $(seq 200); do
  screen | grep -q "Even wachten, de lijst is bezet..." && seen=1 && break
  sleep 0.01
done
[ -n "$seen" ] || fail "no notice while the list is locked"
[ "$(cols 25 20 53)" = "Even wachten, de lijst is bezet..." ] || fail "the notice is not where the name is asked"
kill -TERM "$(t list-panes -t game -F '#{pane_pid}' | xargs pgrep -P)"
for _ in $(seq 20); do
  [ -s "$work/status" ] && break
  sleep 0.01
done
[ "$(cat "$work/status" 2>/dev/null)" = 143 ] || fail "TERM did not end the wait at once"
exec {held}<&-
stop_server

[ "$failures" = 0 ] && echo "scores: all passed"
exit "$failures"

#!/usr/bin/env bash
# Recordings with the real program in a real terminal (tmux, 80 x 25): a game played is kept
# in the state folder; played back it shows its board, ends with its line on the terminal given
# back and status 0; a key stops it, Esc with status 1; --check needs no terminal; a damaged
# file is refused in one line with status 2, a hostile one with its bytes escaped; --no-record
# keeps nothing; pruning is one pass; kills around a save leave no torn file.
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib/tmux.sh"

shelf="$XDG_STATE_HOME/gorvel/replays"

start_standard_round
t send-keys -t game Up Left Space
wait_for "Gorvel: 1/16" || fail "the flag was not counted"
sleep 1.5
t send-keys -t game Escape
[ "$(exit_status)" = 1 ] || fail "Esc did not end the game with status 1"
recording=$(ls "$shelf"/*_0.replay 2>/dev/null | head -1)
[ -n "$recording" ] || fail "no recording kept in $shelf"
[ "$(stat -c %a "$shelf")" = 700 ] || fail "the recordings' folder is not the user's alone"

# Played back twice as fast: the round shows, flag and all, stays until a key, and the line
# comes after it.
stop_server
start_program --replay "$recording" --speed 2
wait_for "Gorvel: 1/16" 100 || fail "the playback does not show the flag"
# Its last screen stays until a key.
sleep 4
screen | grep -q "Gorvel: 1/16" || fail "the last screen of the playback did not stay"
t send-keys -t game q
[ "$(exit_status)" = 0 ] || fail "a playback that ran true did not end with status 0"
row 1 | grep -q "^replay ran true: 0 points, 1 level, " || fail "no line saying it ran true"

# A key stops it; Esc stops it with status 1.
for key in q Escape; do
  stop_server
  start_program --replay "$recording" --speed 0.5
  wait_for "Velden: " 150 || fail "the slow playback shows no round"
  t send-keys -t game "$key"
  want=0
  [ "$key" = Escape ] && want=1
  [ "$(exit_status)" = "$want" ] || fail "$key did not stop the playback with status $want"
  row 1 | grep -q "^replay stopped at " || fail "$key: no line saying it stopped"
done

out=$("$bin" --replay "$recording" --check </dev/null 2>&1)
[ $? = 0 ] && [ "${out#replay ran true}" != "$out" ] || fail "--check: $out"

sed '3s/.*/seed x/' "$recording" > "$work/damaged.replay"
out=$("$bin" --replay "$work/damaged.replay" --check 2>&1)
[ $? = 2 ] || fail "a damaged recording did not give status 2"
[ "$out" = "gorvel: $work/damaged.replay: line 3: seed 'x' is not a number from 0 to 9223372036854775807" ] ||
  fail "a damaged recording: $out"

stop_server
start_program --no-record
t send-keys -t game x
wait_for "Druk op 1-4" || fail "no menu"
t send-keys -t game Enter
wait_for "Velden: 0/128" || fail "no standard round"
t send-keys -t game Escape
exit_status >/dev/null
[ "$(ls "$shelf")" = "$(basename "$recording")" ] || fail "--no-record kept a recording"

# A hostile file's text reaches the terminal escaped.
printf 'gorvel replay \033]0;PWNED\007\033[?1049h\n' > "$work/hostile.replay"
out=$("$bin" --replay "$work/hostile.replay" --check 2>&1)
[ $? = 2 ] || fail "a hostile recording did not give status 2"
[ "$out" = "gorvel: $work/hostile.replay: line 1: recorded in format '\\x1b]0;PWNED\\x07\\x1b[?1049h'; this program reads format 1" ] ||
  fail "a hostile recording: $(printf %q "$out")"

# Two thousand recordings are pruned in one pass over the folder.
for k in $(seq 1000 2999); do : > "$shelf/2020-01-01_00-00-00_$k.replay"; done
real_bin=$bin
printf '#!/bin/sh\nexec strace -f -qq -e trace=openat -o "%s" "%s" "$@"\n' "$work/trace" "$real_bin" > "$work/traced"
chmod +x "$work/traced"
bin=$work/traced
start_standard_round
t send-keys -t game Escape
exit_status >/dev/null
bin=$real_bin
# The twenty latest are the new game's and nineteen of the two thousand.
[ "$(ls "$shelf" | grep -c '^2020-01-01_00-00-00_.*\.replay$')" = 19 ] ||
  fail "not nineteen of two thousand recordings kept beside the new one"
scans=$(grep -c 'replays", O_RDONLY|O_CLOEXEC|O_DIRECTORY' "$work/trace")
[ "$scans" -le 2 ] || fail "the recordings' folder was opened $scans times to prune it"

# Killed around the save by KILL, SEGV, TERM and HUP: every recording whole or absent, and no
# temporary file left once the next game is saved.
python3 "$(dirname "$0")/../replay/kills.py" "$bin" 24 "$$" > "$work/kills" ||
  fail "kills: $(grep FAIL "$work/kills" | head -3)"

[ "$failures" = 0 ] && echo "replay: all passed"
exit "$failures"

#!/usr/bin/env bash
# Rounds of play in a real terminal (tmux, 80 x 25): a 2 x 2 practice field is won with one
# Enter and grows to 10 x 8 at once; on it the cursor moves, a flag is set and counted, and Esc
# leaves with status 1.
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib/tmux.sh"

start_program
t send-keys -t game x
wait_for "Druk op 1-4" || fail "no menu"
t send-keys -t game 2
wait_for "naast elkaar" || fail "no width prompt"
t send-keys -t game 2 Enter
wait_for "onder elkaar" || fail "no height prompt"
t send-keys -t game 2 Enter
wait_for "2 x 2 = 4" || fail "the menu does not show the 2 x 2 field"
t send-keys -t game Enter
wait_for "Velden: 0/4" || fail "no 2 x 2 round"
[ "$(cols 4 1 10)" = "┌───┐╔═══╗" ] || fail "the cursor is not on cell (1, 1)"

# One Enter opens the whole field and wins; the next level is 10 x 8 with 10 mines.
t send-keys -t game Enter
wait_for "Velden: 0/80" || fail "the won round did not lead to a 10 x 8 field"
[ "$(row 1)" = "$(printf '┌───┐%.0s' $(seq 10))" ] || fail "row 1 is not ten covered cells"
row 25 | grep -q "^Oefenveld Niveau 1 Gorvel: 0/10 " || fail "the status line is wrong"
[ "$(cols 13 26 30)" = "╔═══╗" ] || fail "the cursor is not on cell (5, 4)"

# Up and Left move the cursor frame; Space puts a flag and counts it.
t send-keys -t game Up Left
sleep 0.3
[ "$(cols 10 21 25)" = "╔═══╗" ] || fail "the cursor did not move to cell (4, 3)"
[ "$(cols 13 26 30)" = "┌───┐" ] || fail "the old cursor cell kept its frame"
t send-keys -t game Space
wait_for "Gorvel: 1/10" || fail "the flag was not counted"
[ "$(cols 11 21 25)" = "║ ¥ ║" ] || fail "no flag on cell (4, 3)"

t send-keys -t game Escape
[ "$(exit_status)" = 1 ] || fail "Esc did not end the game with status 1"

[ "$failures" = 0 ] && echo "round: all passed"
exit "$failures"

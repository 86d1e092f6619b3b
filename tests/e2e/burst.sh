#!/usr/bin/env bash
# A burst of keys far larger than the keyboard buffer (a paste, a script) reaches the game
# whole, in a real terminal (tmux, 80 x 25): the cursor ends on the one cell that all 1,000 keys
# together lead to.
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib/tmux.sh"

start_standard_round

# K, M, H and P are the arrows' letter twins. To the top-left corner, then back and forth, then
# four cells right and three down: any key lost on the way leaves the cursor elsewhere.
keys=$(printf 'K%.0s' $(seq 17); printf 'H%.0s' $(seq 8); printf 'MK%.0s' $(seq 484);
  printf 'M%.0s' $(seq 4); printf 'P%.0s' $(seq 3))
[ "${#keys}" = 1000 ] || fail "the burst is ${#keys} keys long"
t send-keys -t game -l "$keys"
# The cursor's double frame on cell (4, 3): columns 21-25 of rows 10-12.
for _ in $(seq 100); do
  [ "$(cols 10 21 25)" = "╔═══╗" ] && break
  sleep 0.1
done
[ "$(cols 10 21 25)" = "╔═══╗" ] || fail "the cursor is not on cell (4, 3) after the burst"
[ "$(screen | grep -c '╔═══╗')" = 1 ] || fail "more than one cursor frame"

t send-keys -t game Escape
[ "$(exit_status)" = 1 ] || fail "Esc did not end the game with status 1"

[ "$failures" = 0 ] && echo "burst: all passed"
exit "$failures"

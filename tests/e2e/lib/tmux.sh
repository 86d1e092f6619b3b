# Shared by the end-to-end scripts, sourced with the program's path as $1: a tmux server and a
# work folder of the script's own (score lists included, through XDG_DATA_HOME), removed at the
# end, and ways to read the screen of the window "game".
bin=$(readlink -f "$1")
work=$(mktemp -d)
sock="gorvel-$(basename "$0" .sh)-$$"
export XDG_DATA_HOME="$work/data"
export XDG_STATE_HOME="$work/state"  # the recordings of the games played
failures=0

t() { tmux -f /dev/null -L "$sock" "$@"; }
cleanup() {
  t kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  screen | sed 's/^/  | /'
  failures=$((failures + 1))
}
screen() { t capture-pane -p -t game; }
row() { screen | sed -n "${1}p"; }
# Columns $2 to $3 of row $1, counted in characters.
cols() {
  local line
  line=$(row "$1")
  echo "${line:$(($2 - 1)):$(($3 - $2 + 1))}"
}
# Waits up to $2 tenths of a second (5 s by default) for the screen to show a text (a grep
# pattern).
wait_for() {
  for _ in $(seq "${2:-50}"); do
    screen | grep -q -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Ends the tmux server, if one runs, and waits until it has gone: a session started while it is
# still shutting down would meet the dying server.
stop_server() {
  t kill-server 2>/dev/null || return 0
  for _ in $(seq 50); do
    t list-sessions >/dev/null 2>&1 || return 0
    sleep 0.1
  done
}
# Starts the program (with any arguments) in the window "game" at 80 x 25, its exit status
# written to $work/status when it ends.
start_program() {
  stop_server
  rm -f "$work/status"
  t new-session -d -s game -x 80 -y 25 -e XDG_DATA_HOME="$XDG_DATA_HOME" \
    -e XDG_STATE_HOME="$XDG_STATE_HOME" "env TERM=tmux-256color '$bin' $*; echo \$? > '$work/status'; sleep 60"
  t set -g status off
  sleep 1
}
# Waits up to 5 s for the program to end; its exit status, or nothing.
exit_status() {
  for _ in $(seq 50); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  cat "$work/status" 2>/dev/null
}
# The standard round of a new game: title, menu, Enter.
start_standard_round() {
  start_program
  t send-keys -t game x
  wait_for "Druk op 1-4" || fail "no menu"
  t send-keys -t game Enter
  wait_for "Velden: 0/128" || fail "no standard round"
}

# Shared by the end-to-end scripts, sourced with the program's path as $1: a tmux server and a
# work folder of the script's own (score lists included, through XDG_DATA_HOME), removed at the
# end, and ways to read the screen of the window "game".
bin=$(readlink -f "$1")
work=$(mktemp -d)
sock="gorvel-$(basename "$0" .sh)-$$"
export XDG_DATA_HOME="$work/data"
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

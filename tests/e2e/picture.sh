#!/usr/bin/env bash
# Tab during a round shows the overview picture over the whole terminal (half-blocks in tmux),
# and any key brings back the board and its status line.
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
sock=gorvel-picture-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
printf 'set -g status off\nset -g default-terminal tmux-256color\n' >"$work/tmux.conf"

screen() { tmux -L "$sock" capture-pane -p -t g; }
# Waits until the screen shows `text`, or fails after 5 s with the screen it had.
wait_for() {
  for _ in $(seq 100); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  echo "never saw: $1" >&2
  screen >&2
  exit 1
}

tmux -L "$sock" -f "$work/tmux.conf" new-session -d -s g -x 80 -y 25 \
  "env XDG_DATA_HOME=$work XDG_STATE_HOME=$work LANG=C.UTF-8 GORVEL_PICTURE= $bin"
sleep 0.5
tmux -L "$sock" send-keys -t g Space
wait_for "Druk op 1-4, Esc of Enter"
tmux -L "$sock" send-keys -t g Enter
wait_for "Tijd:"
board=$(screen | head -24)

# Shows the picture with Tab and waits for it: 24 rows of 80 half-blocks, the standard field's
# squares and marker over the whole terminal.
picture() {
  tmux -L "$sock" send-keys -t g Tab
  for _ in $(seq 100); do
    [ "$(screen | head -24 | grep -c '^\(▀\)\{80\}$')" -eq 24 ] && return 0
    sleep 0.05
  done
  echo "no picture after Tab" >&2
  screen >&2
  exit 1
}
# Waits until rows 1-24 are `1` again (the time on row 25 moves on meanwhile).
back_to() {
  for _ in $(seq 100); do
    [ "$(screen | head -24)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "the board did not come back" >&2
  diff <(echo "$1") <(screen | head -24) >&2 || true
  exit 1
}

picture
tmux -L "$sock" send-keys -t g x
back_to "$board"
wait_for "Velden: 0/128"

# An arrow closes the picture and then moves the cursor, as it does on the board.
tmux -L "$sock" send-keys -t g Down
sleep 0.3
moved=$(screen | head -24)
[ "$moved" != "$board" ] || { echo "Down did not move the cursor" >&2; exit 1; }
tmux -L "$sock" send-keys -t g Up
back_to "$board"
picture
tmux -L "$sock" send-keys -t g Down
back_to "$moved"

tmux -L "$sock" send-keys -t g Escape
for _ in $(seq 100); do tmux -L "$sock" has-session -t g 2>/dev/null || exit 0; sleep 0.05; done
echo "Esc did not end the game" >&2
exit 1

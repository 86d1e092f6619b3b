#!/usr/bin/env bash
# The built program in a real terminal (tmux, 80 x 25): it starts and shows a screen in colour,
# and leaves the terminal as it found it after Esc, Ctrl-C, SIGTERM and a suspend, from the
# notice of a small terminal, on a terminal without an alternate screen and on descriptions
# naming absurd numbers of colours; without a terminal it says so in one line and exits with
# status 2.
set -u
. "$(dirname "$0")/lib/tmux.sh"

# Says what failed, with the screen and the processes on the terminal at that moment.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
  if [ "$failures" -le 3 ] && t has-session -t game 2>/dev/null; then
    t capture-pane -p -t game | grep -v '^$' | sed 's/^/  | /'
    ps -o pid,pgid,tpgid,stat,args -t "$(t display -p -t game '#{pane_tty}')" | sed 's/^/  ps: /'
    sed "s/^/  log: /" "$log" | cut -c1-60
  fi
}

# Waits up to 5 s (or $2 tenths of a second) for a shell command to succeed.
wait_for() {
  for _ in $(seq "${2:-50}"); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

screen_text() { t capture-pane -p -t game; }
screen_colours() { t capture-pane -p -e -t game; }
pane() { t display -p -t game "$1"; }
still() {
  local a
  a=$(screen_colours)
  sleep 0.3
  [ "$a" = "$(screen_colours)" ]
}
visible_text() { screen_text | tr -d ' \n' | grep -q .; }
# Foreground colours other than the black background and the grey of blank cells.
coloured() { screen_colours | grep -oE '38;5;[0-9]+' | grep -vqE '^38;5;(16|248)$'; }
log="$work/prompts"

# Starts the game as a job of a fresh interactive shell. Before each prompt the shell logs the
# last exit status and the terminal modes, so the log shows how the game left the terminal,
# when it ended and when it was stopped.
# $1: the terminal's type (tmux-256color by default), looked up in $work/terminfo first; $2:
# whether that type has an alternate screen (1 by default).
start_game() {
  term=${1:-tmux-256color}
  alternate=${2:-1}
  t kill-session -t game 2>/dev/null
  rm -f "$log"
  t new-session -d -s game -x 80 -y 25 -e XDG_DATA_HOME="$XDG_DATA_HOME" \
    -e XDG_STATE_HOME="$XDG_STATE_HOME" -e TERMINFO_DIRS="$work/terminfo:" \
    "env TERM=$term PS1='$ ' PROMPT_COMMAND='echo \$? \$(stty -g) >> $log' bash --norc --noprofile"
  t set -g status off
  wait_for '[ -s "$log" ]' || fail "the shell did not start"
  shell_modes=$(head -1 "$log" | cut -d' ' -f2)
  t send-keys -t game "'$bin' --terminal" Enter
  if [ "$alternate" = 1 ]; then
    wait_for '[ "$(pane "#{alternate_on}")" = 1 ]' || fail "the program did not take the alternate screen"
  else
    wait_for 'screen_text | grep -q "[*]"' || fail "$term: the program showed nothing"
  fi
  prompts=$(wc -l <"$log")
}

# Passes whatever the program shows first until something coloured is on the screen.
reach_coloured_screen() {
  for _ in 1 2 3 4; do
    wait_for 'visible_text && coloured' 10 && return 0
    t send-keys -t game Enter
  done
  fail "no coloured screen"
  return 1
}

# The game's pid: the shell's child.
game_pid() { ps -o pid= --ppid "$(pane '#{pane_pid}')" | tr -d ' '; }

# Waits for the next prompt and checks the status it logged and the terminal as it stands.
check_restored() {
  local what=$1 want=$2
  wait_for '[ "$(wc -l <"$log")" -gt "$prompts" ]' || { fail "$what: the shell did not come back"; return; }
  prompts=$(wc -l <"$log")
  local got modes
  read -r got modes < <(tail -1 "$log")
  [ "$got" = "$want" ] || fail "$what: exit status $got, wanted $want"
  [ "$modes" = "$shell_modes" ] || fail "$what: terminal modes not restored"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "$what: still on the alternate screen"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "$what: cursor left hidden"
  [ "$(pane '#{keypad_flag}')" = 0 ] || fail "$what: keypad mode left on"
  if [ "$alternate" = 1 ]; then
    screen_text | grep -q -- "--terminal" || fail "$what: the shell's screen did not come back"
  else
    # Nothing but the shell's prompt stays: no line of the game on the shell's screen.
    [ "$(screen_text | grep -v '^\$ *$' | tr -d ' \n')" = "" ] ||
      fail "$what: the game stayed on the shell's screen"
  fi
}

# Esc ends the game with status 1. Meanwhile the keypad sends the keys as the terminal's
# description names them.
start_game
reach_coloured_screen
[ "$(pane '#{keypad_flag}')" = 1 ] || fail "start: keypad mode not on"
t send-keys -t game Escape
check_restored "Esc" 1

# Ctrl-C ends it as Esc does.
start_game
reach_coloured_screen
t send-keys -t game C-c
check_restored "Ctrl-C" 1

# SIGTERM: the terminal is restored and the program dies of the signal.
start_game
reach_coloured_screen
kill -TERM "$(game_pid)"
check_restored "SIGTERM" 143

# Ctrl-Z gives the terminal back; fg brings the screen back whole; a small terminal shows a
# notice and the screen returns after the resize. The title moves, so this is done on the
# screen after it, which stands still.
start_game
reach_coloured_screen
t send-keys -t game Space
wait_for 'still' || fail "no screen that stands still after the title"
before=$(screen_colours)
t send-keys -t game C-z
check_restored "Ctrl-Z" 148
screen_text | grep -qi stopped || fail "Ctrl-Z: the shell did not report the stop"
t send-keys -t game "fg" Enter
wait_for '[ "$(pane "#{alternate_on}")" = 1 ]' || fail "fg: the program did not take the terminal again"
wait_for '[ "$(screen_colours)" = "$before" ]' || fail "fg: the screen did not come back as it was"
[ "$(pane '#{keypad_flag}')" = 1 ] || fail "fg: keypad mode not on again"
t resize-window -t game -x 60 -y 20
wait_for 'screen_text | grep -q "te klein"' || fail "small terminal: no notice"
t resize-window -t game -x 80 -y 25
wait_for '[ "$(screen_colours)" = "$before" ]' || fail "resize: the screen did not come back as it was"
t send-keys -t game Escape
check_restored "Esc after suspend and resize" 1

# The notice of a small terminal says how to leave, and Esc leaves from it.
start_game
reach_coloured_screen
t resize-window -t game -x 60 -y 20
wait_for 'screen_text | grep -q "Esc: stoppen"' || fail "small terminal: the notice does not say how to leave"
t send-keys -t game Escape
check_restored "Esc from the notice" 1
t resize-window -t game -x 80 -y 25

# A terminal without an alternate screen is left with none of the game on it.
start_game vt100 0
wait_for 'screen_text | grep -q "[*]"' || fail "vt100: no title"
t send-keys -t game Escape
check_restored "Esc on vt100" 1

# Descriptions that name absurd numbers of colours or pairs: the game starts at once (without
# colours) and leaves the terminal as it was.
mkdir -p "$work/terminfo"
for crafted in "colors#0x7fffffff" "pairs#0x7fffffff" "colors#0x7fffffff, pairs#0x7fffffff" \
  "colors#0x7fffffff, RGB"; do
  printf 'crafted|a terminal naming absurd numbers,\n\t%s, use=tmux-256color,\n' "$crafted" \
    >"$work/crafted.src"
  tic -x -o "$work/terminfo" "$work/crafted.src" 2>/dev/null || fail "tic: cannot compile $crafted"
  start_game crafted
  wait_for 'screen_text | grep -q "[*]"' 30 || fail "$crafted: no title within 3 s"
  t send-keys -t game Escape
  check_restored "$crafted" 1
done

# No terminal: one line on standard error, nothing on standard output, status 2.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" </dev/null >"$work/out" 2>"$work/err"
got=$?
[ "$got" = 2 ] || fail "without a terminal: exit status $got, wanted 2"
[ "$(wc -l <"$work/err")" = 1 ] || fail "without a terminal: wanted one line, got: $(cat "$work/err")"
[ -s "$work/out" ] && fail "without a terminal: wrote to standard output"

[ "$failures" = 0 ] && echo "all terminal checks passed"
exit $((failures > 0))

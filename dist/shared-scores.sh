#!/bin/sh
# Gives the program $1 the group games, set-group-id (mode 2755), and makes the shared score
# lists in the folder $2 that are missing: empty, root:games, mode 0664. Lists already there
# are kept as they are. A mode the administrator set with dpkg-statoverride is left alone.
# Fails, changing nothing, without root or a group games.
set -e
program=$1
dir=$2
[ "$(id -u)" = 0 ] || exit 1
getent group games >/dev/null || exit 1
if ! command -v dpkg-statoverride >/dev/null || ! dpkg-statoverride --list "$program" >/dev/null; then
  chown root:games "$program"
  chmod 2755 "$program"
fi
[ -d "$dir" ] || install -d -m 0755 -o root -g root "$dir"
for list in Gorvel.sc1 Gorvel.sc2; do
  if [ ! -e "$dir/$list" ] && [ ! -L "$dir/$list" ]; then
    install -m 0664 -o root -g games /dev/null "$dir/$list"
  fi
done

#!/usr/bin/env python3
"""Bytes that the terminal machine sends for single steps on the largest field.

Starts the real program in tmux at 80 x 25, picks a 160 x 120 practice field through the menu,
and for each kind of step (a plain cursor step, a step that scrolls by a column, one that
scrolls by a row, a page jump) counts the bytes the program wrote to its terminal and the screen
cells that actually changed, with the UTF-8 bytes of those cells' glyphs: the floor a presenter
that sends only changed cells is measured against.

    bench/terminal_bytes.py build/gorvel
"""

import os
import re
import subprocess
import sys
import tempfile
import time

SOCKET = "gorvel-bytes-%d" % os.getpid()
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args], check=True,
                          capture_output=True, text=True).stdout


def apply_sgr(state, params):
    """The attributes (foreground, background, flags) after one SGR sequence."""
    fg, bg, flags = state
    p = [int(x) if x else 0 for x in params.split(";")] if params else [0]
    k = 0
    while k < len(p):
        v = p[k]
        if v == 0:
            fg, bg, flags = None, None, frozenset()
        elif v in (38, 48):
            n = 3 if p[k + 1:k + 2] == [5] else 5
            colour = tuple(p[k + 1:k + n])
            if v == 38:
                fg = colour
            else:
                bg = colour
            k += n - 1
        elif 30 <= v <= 37 or 90 <= v <= 97:
            fg = (v,)
        elif 40 <= v <= 47 or 100 <= v <= 107:
            bg = (v,)
        elif v == 39:
            fg = None
        elif v == 49:
            bg = None
        elif v in (22, 23, 24, 25, 27):
            flags = flags - {v - 20, v - 21}
        else:
            flags = flags | {v}
        k += 1
    return fg, bg, flags


def cells():
    """The screen as (glyph, attributes) per cell, read from tmux with its attributes."""
    out = []
    for line in tmux("capture-pane", "-p", "-e").split("\n")[:25]:
        row, state, pos = [], (None, None, frozenset()), 0
        for m in SGR.finditer(line):
            row += [(ch, state) for ch in line[pos:m.start()]]
            state = apply_sgr(state, m.group(1))
            pos = m.end()
        row += [(ch, state) for ch in line[pos:]]
        row += [(" ", (None, None, frozenset()))] * (80 - len(row))
        out.append(row)
    return out


def quiet(path, settle=0.2):
    """Waits until the program has written nothing for `settle` seconds; returns the byte count."""
    size, since = os.path.getsize(path), time.monotonic()
    while time.monotonic() - since < settle:
        time.sleep(0.02)
        now = os.path.getsize(path)
        if now != size:
            size, since = now, time.monotonic()
    return size


def step(path, key):
    n0 = quiet(path)
    before = cells()
    tmux("send-keys", key)
    n1 = quiet(path)
    after = cells()
    changed = [after[r][c] for r in range(25) for c in range(80) if before[r][c] != after[r][c]]
    blank_only = all(ch == " " for ch, _ in changed)
    glyph_bytes = sum(len(ch.encode()) for ch, _ in changed)
    return n1 - n0, len(changed), glyph_bytes, blank_only


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/gorvel")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out")
        open(out, "w").close()
        tmux("new-session", "-d", "-x", "80", "-y", "25",
             "env XDG_DATA_HOME=%s XDG_STATE_HOME=%s %s" % (tmp, tmp, binary))
        try:
            tmux("pipe-pane", "-o", "cat >> %s" % out)
            time.sleep(0.5)
            for keys in (["x"], ["2"], ["160", "Enter"], ["120", "Enter"], ["Enter"]):
                tmux("send-keys", *keys)
                time.sleep(0.4)
            status = "".join(ch for ch, _ in cells()[24])
            if "Oefenveld" not in status:
                sys.exit("no practice field in play; the status line reads: " + status.strip())
            quiet(out)
            tmux("send-keys", "Enter")  # open the start cell, so the board is not all covered
            # The cursor starts at column 8, row 4 of the window: 7 plain steps to its right
            # edge, 3 down to its bottom edge.
            plan = [("plain step", "Right", 3), (None, "Right", 4), ("column scroll", "Right", 3),
                    (None, "Down", 3), ("row scroll", "Down", 3), ("page jump", "End", 3)]
            print("%-14s %8s %8s %12s %8s" % ("step", "bytes", "cells", "glyph bytes", "ratio"))
            for name, key, times in plan:
                runs = [step(out, key) for _ in range(times)]
                if name is None:
                    continue
                # The countdown redraws its field once a second; the quietest run is the step.
                b, c, g, _ = min(runs)
                ratio = "%.2f" % (b / g) if g else "-"
                print("%-14s %8d %8d %12d %8s" % (name, b, c, g, ratio))
        finally:
            tmux("kill-server")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes cmake/hot-code.txt: the functions the program runs from its start through a round.

    cmake/hot-code.py [GORVEL]

The linker places these functions side by side at the head of the program's code, just after
the table of calls into the shared libraries (GORVEL_HOT_CODE, cmake/hot-code.ld), so that the
pages the kernel maps around each first touch of the program's code hold code that is used, and
a start and a round map a third of the code they would otherwise. The run: the program under callgrind
on a pseudo-terminal of 80 x 25 (bench/peers.py's session, for each kind of terminal in TERMS),
the title, a practice field of 160 x 120 with its start opened, page jumps, steps, a flag and
scrolls; then the same in the window (--window on an Xvfb of its own, as bench/peers.py runs it,
with sound): the title, a standard round, steps and a flag. Every instruction it executed up to
then is looked up in the program's symbols. Run it again after a change of what a start or a
round calls; a function missing from the list only costs memory, never correctness. GORVEL
defaults to build/gorvel; needs valgrind, and Xvfb with python3-xlib for the window's part.
"""

import bisect
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import peers  # noqa: E402

TERMS = ("xterm-256color", "xterm", "linux")


def callgrind_wrapper(binary, out):
    """A program that runs `binary` under callgrind, writing its profile to `out`."""
    wrapper = os.path.join(os.path.dirname(out), "run.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexec valgrind -q --tool=callgrind --dump-instr=yes "
                "--callgrind-out-file=%s %s \"$@\"\n" % (out, binary))
    os.chmod(wrapper, 0o755)
    return wrapper


def play(binary, term, out):
    """One scripted session under callgrind; the profile's file, dumped while in the round."""
    s = peers.Session([callgrind_wrapper(binary, out)], {"TERM": term})
    try:
        s.read(30)
        s.settle(quiet=0.5, limit=10)
        time.sleep(1.0)  # the title's ring goes round
        peers.practice(s, 160, 120)
        f = {}
        peers.round_figures(f, s, step=(peers.RIGHT, peers.LEFT), flag=b" ",
                            jump=(peers.END, peers.HOME), scroll=peers.RIGHT)
        subprocess.run(["callgrind_control", "-d", str(s.pid)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
    finally:
        s.close()
    return out + ".1"


def play_window(binary, out):
    """The window's scripted session under callgrind; the profile's file, dumped in the round."""
    from Xlib import X, XK
    from Xlib.ext import xtest
    xs = peers.Xserver()
    proc, home = peers.start_in_window(xs, [callgrind_wrapper(binary, out), "--window"])
    d = xs.display
    try:
        window = None
        for _ in range(15):  # under valgrind the window takes its time
            try:
                window = peers.first_window(d)
                break
            except RuntimeError:
                pass
        if window is None:
            raise RuntimeError("no window appeared under valgrind")
        time.sleep(2.0)  # the title's ring goes round
        d.set_input_focus(window, X.RevertToParent, X.CurrentTime)

        def key(keysym, wait):
            code = d.keysym_to_keycode(keysym)
            xtest.fake_input(d, X.KeyPress, code)
            xtest.fake_input(d, X.KeyRelease, code)
            d.sync()
            time.sleep(wait)

        key(XK.XK_space, 2.0)  # to the menu
        key(XK.XK_Return, 3.0)  # a standard round
        for k in range(6):
            key((XK.XK_Right, XK.XK_Left, XK.XK_Down, XK.XK_Up)[k % 4], 0.5)
        key(XK.XK_space, 1.0)  # a flag
        subprocess.run(["callgrind_control", "-d", str(proc.pid)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(2.0)
    finally:
        proc.kill()
        proc.wait()
        xs.close()
        shutil.rmtree(home, ignore_errors=True)
    return out + ".1"


def executed(profile, name):
    """The addresses of the instructions run in the object `name`, from a profile with
    --dump-instr=yes (positions are the object's own addresses, written relative to the last)."""
    objects, current, last, seen = {}, "", 0, set()
    with open(profile) as f:
        for line in f:
            if line.startswith(("ob=", "cob=")):
                kind, rest = line.rstrip("\n").split("=", 1)
                ident, _, path = rest.partition(" ")
                if path:
                    objects[ident] = path
                if kind == "ob":
                    current = objects.get(ident, "")
                continue
            head = line[:1]
            if head not in "+-*0" or not line.strip():
                continue
            pos = line.split()[0]
            if pos.startswith("0x"):
                last = int(pos, 16)
            elif head == "+":
                last += int(pos[1:])
            elif head == "-":
                last -= int(pos[1:])
            if os.path.basename(current) == name:
                seen.add(last)
    return seen


def functions(binary):
    """The program's functions: (start, size, mangled name), by address."""
    out = subprocess.run(["nm", "--defined-only", "-S", "-n", binary], check=True,
                         capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in "tTwW":
            rows.append((int(parts[0], 16), int(parts[1], 16), parts[3]))
    return rows


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/gorvel")
    rows = functions(binary)
    starts = [r[0] for r in rows]
    hot = {}
    with tempfile.TemporaryDirectory() as tmp:
        profiles = [play(binary, term, os.path.join(tmp, "profile-" + term)) for term in TERMS]
        if peers.window_possible():
            profiles.append(play_window(binary, os.path.join(tmp, "profile-window")))
        else:
            print("hot-code.py: no Xvfb or python3-xlib; the window's code is left out")
        for profile in profiles:
            for a in executed(profile, os.path.basename(binary)):
                k = bisect.bisect_right(starts, a) - 1
                if k >= 0 and a < rows[k][0] + rows[k][1]:
                    hot.setdefault(rows[k][2], rows[k][0])
    # Program start's own code, which the profile names as none of the program's functions.
    for name in ("_start", "_init", "frame_dummy", "register_tm_clones"):
        hot.setdefault(name, 0)
    size = sum(r[1] for r in rows if r[2] in hot)
    path = os.path.join(HERE, "hot-code.txt")
    with open(path, "w") as f:
        f.write("# The functions a start and a round run, placed side by side by the linker.\n")
        f.write("# Written by cmake/hot-code.py; %d functions, %d bytes.\n" % (len(hot), size))
        for name in sorted(hot, key=lambda n: (hot[n], n)):
            f.write(name + "\n")
    print("%s: %d functions, %d bytes" % (path, len(hot), size))


if __name__ == "__main__":
    main()

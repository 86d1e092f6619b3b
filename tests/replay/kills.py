#!/usr/bin/env python3
"""Kills the real program at random moments around the saving of its recording, on the terminal
machine (or in the window, on an X server of its own, with --window), and checks what the recordings' folder holds after each kill: every recording whole
(it reads back, and --check does not call it damaged), no name with a half-written file, and
at the end, after one more game ends as it should, no temporary file left. Then three and ten
games ended at the same moment: each keeps its recording.

    kills.py [--window] PROGRAM [TRIALS] [SEED]

Prints one line per signal and a summary; exits 1 on any fault."""

import fcntl
import os
import pty
import random
import select
import shutil
import signal
import subprocess
import struct
import sys
import tempfile
import termios
import time

SIGNALS = [signal.SIGKILL, signal.SIGSEGV, signal.SIGTERM, signal.SIGHUP]


def read_until(fd, want, out, timeout=5.0):
    end = time.monotonic() + timeout
    while want not in out[0]:
        left = end - time.monotonic()
        if left <= 0:
            return False
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                out[0] += os.read(fd, 65536)
            except OSError:
                return False
    return True


def drain(fd):
    try:
        while select.select([fd], [], [], 0.05)[0]:
            if not os.read(fd, 65536):
                return
    except OSError:
        return


def game(program, env, sig=None, delay=0.0):
    """One standard round ended with Esc; with `sig`, killed `delay` seconds after the Esc."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execve(program, [program], env)
    out = [b""]
    read_until(fd, b"\x1b[", out)
    os.write(fd, b"x")
    ok = read_until(fd, b"Druk op", out)
    os.write(fd, b"\r")
    ok = ok and read_until(fd, b"Velden", out)
    os.write(fd, b"\x1b")
    if sig is not None:
        time.sleep(delay)
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass
    end = time.monotonic() + 5
    status = None
    while status is None and time.monotonic() < end:
        drain(fd)
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            status = st
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(fd)
    return ok


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout


def window_game(program, env, sig=None, delay=0.0):
    """The same round in the window: keys sent by xdotool, a second apart, as the window shows no
    text to wait for."""
    p = subprocess.Popen([program, "--window"], env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    win = None
    end = time.monotonic() + 10
    while not win and time.monotonic() < end and p.poll() is None:
        out = xdo(env, "search", "--pid", str(p.pid)).split()
        win = out[0] if out else None
        time.sleep(0.05)
    if win:
        for key in ("x", "Return"):
            time.sleep(0.6)
            xdo(env, "key", "--window", win, key)
        time.sleep(0.6)
        xdo(env, "key", "--window", win, "Escape")
    if sig is not None:
        time.sleep(delay)
        try:
            p.send_signal(sig)
        except ProcessLookupError:
            pass
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return win is not None


def together(program, env, shelf, n, faults):
    """`n` games begun together, each at its round, ended with Esc at once: `n` new recordings."""
    before = set(os.listdir(shelf)) if os.path.isdir(shelf) else set()
    games = []
    for _ in range(n):
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execve(program, [program], env)
        games.append((pid, fd, [b""]))
    for pid, fd, out in games:
        read_until(fd, b"\x1b[", out)
        os.write(fd, b"x")
    for pid, fd, out in games:
        read_until(fd, b"Druk op", out)
        os.write(fd, b"\r")
    for pid, fd, out in games:
        if not read_until(fd, b"Velden", out):
            faults.append(f"{n} together: a game did not start")
    for pid, fd, out in games:
        os.write(fd, b"\x1b")
    for pid, fd, out in games:
        end = time.monotonic() + 5
        while time.monotonic() < end and not os.waitpid(pid, os.WNOHANG)[0]:
            drain(fd)
        os.close(fd)
    new = [n for n in set(os.listdir(shelf)) - before if n.endswith(".replay")]
    if len(new) != n:
        faults.append(f"{n} games ended at once, {len(new)} recordings kept")
    return len(new)


def check(program, shelf, faults):
    for name in os.listdir(shelf) if os.path.isdir(shelf) else []:
        path = os.path.join(shelf, name)
        if name.endswith(".tmp"):
            continue
        r = subprocess.run([program, "--replay", path, "--check"], stdin=subprocess.DEVNULL,
                           capture_output=True, text=True)
        if r.returncode not in (0, 1):
            faults.append(f"{name}: {r.stderr.strip()}")


def main():
    args = sys.argv[1:]
    in_window = bool(args) and args[0] == "--window"
    if in_window:
        args = args[1:]
    program = os.path.abspath(args[0])
    trials = int(args[1]) if len(args) > 1 else 200
    rng = random.Random(int(args[2]) if len(args) > 2 else 1)
    work = tempfile.mkdtemp(prefix="gorvel-kills-")
    env = dict(os.environ, TERM="xterm-256color", XDG_STATE_HOME=work + "/state",
               XDG_DATA_HOME=work + "/data", LC_ALL="C.UTF-8", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    xvfb = None
    play = game
    if in_window:
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        env["DISPLAY"] = ":" + os.read(r, 32).decode().strip()
        os.close(r)
        play = window_game
    shelf = work + "/state/gorvel/replays"
    faults = []
    tally = {s: [0, 0] for s in SIGNALS}  # kills, recordings kept
    try:
        for k in range(trials):
            sig = SIGNALS[k % len(SIGNALS)]
            before = set(os.listdir(shelf)) if os.path.isdir(shelf) else set()
            if not play(program, env, sig, rng.uniform(0.0, 0.15)):
                faults.append(f"trial {k}: the game did not start")
            after = set(os.listdir(shelf)) if os.path.isdir(shelf) else set()
            tally[sig][0] += 1
            tally[sig][1] += len([n for n in after - before if n.endswith(".replay")])
            check(program, shelf, faults)
        for n in (3, 10) if not in_window else ():
            kept = together(program, env, shelf, n, faults)
            print(f"{n} games ended at once: {kept} recordings kept")
        left_before = len([n for n in os.listdir(shelf) if n.endswith(".tmp")])
        play(program, env)
        check(program, shelf, faults)
        left = [n for n in os.listdir(shelf) if n.endswith(".tmp")]
        if left:
            faults.append(f"temporary files left for good: {left}")
        for s, (kills, kept) in tally.items():
            print(f"{signal.Signals(s).name}: {kills} kills, {kept} recordings kept whole")
        print(f"temporary files after the kills: {left_before}, after one more game: {len(left)}")
    finally:
        if xvfb:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    for f in faults:
        print("FAIL:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Random keys and resizes against the real program, for a while, on the terminal and in the
window: no sanitizer report, no unexpected exit status, and memory that stays flat.

    soak.py GORVEL [--seconds N] [--machines terminal,window] [--seed S]

Each machine gets N seconds. The program is started again whenever a game ends (Esc is sent
now and then on purpose, so that exits are soaked too). Built with the sanitizers, a report
goes to a log file of its own and fails the run."""

import argparse
import fcntl
import glob
import os
import pty
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

# What a player types, weighted: the keys of play, of the menu, the prompts and the list.
KEYS = [
    ("\x1b[A", 8), ("\x1b[B", 8), ("\x1b[C", 8), ("\x1b[D", 8),
    ("\x1b[H", 2), ("\x1b[F", 2), ("\x1b[5~", 2), ("\x1b[6~", 2), ("\x1b[2~", 1),
    ("\r", 10), (" ", 6), ("\t", 2), ("1", 2), ("2", 2), ("3", 2), ("4", 2),
    ("j", 3), ("0", 1), ("5", 1), ("\x7f", 1), ("a", 1), ("Z", 1), ("\u00eb", 1),
]
XKEYS = {
    "\x1b[A": "Up", "\x1b[B": "Down", "\x1b[C": "Right", "\x1b[D": "Left", "\x1b[H": "Home",
    "\x1b[F": "End", "\x1b[5~": "Prior", "\x1b[6~": "Next", "\x1b[2~": "Insert", "\r": "Return",
    " ": "space", "\t": "Tab", "\x7f": "BackSpace",
}
SIZES = [(25, 80), (30, 100), (20, 60), (43, 132), (24, 80)]
WINDOW_SIZES = [(720, 540), (400, 300), (1280, 1000), (900, 500)]
LIVED = 20.0      # a process that lived this long is checked for growth
GROWTH_KB = 1024  # more than this above its size after warming up is a leak


def pick(rng):
    return rng.choices([k for k, _ in KEYS], [w for _, w in KEYS])[0]


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Run:
    def __init__(self, binary, work, logs):
        self.binary, self.work, self.logs = binary, work, logs
        # Under AddressSanitizer freed memory is held back on purpose, so the resident set
        # grows whatever the program does: there its leak checker stands for the growth check.
        with open(binary, "rb") as f:
            self.sanitized = b"libasan.so" in f.read()
        self.failures, self.games, self.keys = [], 0, 0

    def env(self):
        e = dict(os.environ)
        e.update(XDG_DATA_HOME=self.work, XDG_STATE_HOME=self.work, SDL_AUDIODRIVER="dummy",
                 ASAN_OPTIONS=f"detect_leaks=1:exitcode=66:log_path={self.logs}/asan",
                 UBSAN_OPTIONS=f"halt_on_error=1:print_stacktrace=1:exitcode=66:"
                               f"log_path={self.logs}/ubsan",
                 LSAN_OPTIONS="print_suppressions=0:suppressions="
                              + os.path.join(os.path.dirname(__file__), "lsan.supp"))
        e.pop("ESCDELAY", None)
        return e

    def ended(self, machine, status, started, rss):
        self.games += 1
        code = os.waitstatus_to_exitcode(status)
        # Esc ends with 1, "n" at the list with 0; the soak's own kill at the end is -9.
        if code not in (0, 1, -signal.SIGKILL):
            self.failures.append(f"{machine}: exit status {code}")
        # A leak grows all the while: the most of each third of a life (once warmed up), which
        # must grow by the bound in all and by a quarter of it from each third to the next, so
        # that one step (the picture's module loaded at the first Tab, a larger window's buffer
        # met once) is not taken for one.
        life = time.monotonic() - started
        span = (life - 3) / 3
        thirds = [[kb for t, kb in rss if 3 + span * k < t <= 3 + span * (k + 1)]
                  for k in range(3)]
        if not self.sanitized and life >= LIVED and all(thirds):
            most = [max(third) for third in thirds]
            if (most[2] - most[0] > GROWTH_KB
                    and min(most[1] - most[0], most[2] - most[1]) > GROWTH_KB / 4):
                self.failures.append(f"{machine}: memory grew from {most[0]} kB to "
                                     f"{most[1]} kB to {most[2]} kB")

    def watch(self, pid, started, rss):
        now = rss_kb(pid)
        if now is not None:
            rss.append((time.monotonic() - started, now))

    def terminal(self, seconds, rng):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            pid, fd = pty.fork()
            if pid == 0:
                os.environ.clear()
                os.environ.update(self.env(), TERM="xterm-256color", LANG="C.UTF-8")
                os.execv(self.binary, [self.binary])
            fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            started, rss, last_esc, last_size = time.monotonic(), [], time.monotonic(), 0
            status = None
            while status is None:
                r, _, _ = select.select([fd], [], [], rng.uniform(0.005, 0.04))
                if r:
                    try:
                        os.read(fd, 65536)
                    except OSError:
                        pass
                done, st = os.waitpid(pid, os.WNOHANG)
                if done:
                    status = st
                    break
                t = time.monotonic()
                if t >= end:
                    os.kill(pid, signal.SIGKILL)
                    status = os.waitpid(pid, 0)[1]
                    break
                # Every size once while warming up, so that the check sees no buffer grow for
                # a size met later for the first time; then one at random every two seconds.
                if t - last_size > (0.5 if t - started < 4 else 2):
                    rows, cols = (SIZES[int((t - started) / 0.5) % len(SIZES)]
                                  if t - started < 4 else rng.choice(SIZES))
                    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
                    last_size = t
                key = "\x1b" if t - last_esc > 25 and rng.random() < 0.05 else pick(rng)
                if key == "\x1b":
                    last_esc = t
                try:
                    os.write(fd, key.encode())
                    self.keys += 1
                except OSError:
                    pass
                self.watch(pid, started, rss)
            os.close(fd)
            self.ended("terminal", status, started, rss)

    def window(self, seconds, rng):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            print("soak: no Xvfb or xdotool; the window is not soaked")
            return
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        display = ":" + os.read(r, 32).decode().strip()
        os.close(r)
        env = dict(self.env(), DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        end = time.monotonic() + seconds
        try:
            while time.monotonic() < end:
                err = tempfile.TemporaryFile()
                p = subprocess.Popen([self.binary, "--window"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=err)
                started, rss, last_esc, last_size = time.monotonic(), [], time.monotonic(), 0
                win = None
                while p.poll() is None:
                    t = time.monotonic()
                    if t >= end:
                        p.kill()
                        break
                    if win is None:
                        out = subprocess.run(["xdotool", "search", "--pid", str(p.pid)], env=env,
                                             capture_output=True, text=True).stdout.split()
                        win = out[0] if out else None
                        time.sleep(0.1)
                        continue
                    if t - last_size > (0.5 if t - started < 4 else 3):
                        w_, h_ = (WINDOW_SIZES[int((t - started) / 0.5) % len(WINDOW_SIZES)]
                                  if t - started < 4 else rng.choice(WINDOW_SIZES))
                        subprocess.run(["xdotool", "windowsize", win, str(w_), str(h_)], env=env,
                                       capture_output=True)
                        last_size = t
                    key = "\x1b" if t - last_esc > 25 and rng.random() < 0.05 else pick(rng)
                    if key == "\x1b":
                        last_esc = t
                    # Only keys the keyboard map has: for any other xdotool changes the map for
                    # the moment, and SDL 2.26 reads past a string of its own when it hears of
                    # that (a fault in the library, not the game's to mend).
                    if key not in XKEYS and not key.isascii():
                        key = "a"
                    name = "Escape" if key == "\x1b" else XKEYS.get(key, key)
                    subprocess.run(["xdotool", "key", "--window", win, name], env=env,
                                   capture_output=True)
                    self.keys += 1
                    self.watch(p.pid, started, rss)
                status = p.wait()
                self.ended("window", (-status & 0x7F) if status < 0 else status << 8, started, rss)
                if status not in (0, 1, -signal.SIGKILL):
                    err.seek(0)
                    self.failures.append("  what it said: " + err.read(2000).decode(errors="replace"))
                err.close()
        finally:
            xvfb.kill()
            xvfb.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--machines", default="terminal,window")
    ap.add_argument("--seed", type=int, default=int(time.time()))
    a = ap.parse_args()
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="gorvel-soak-")
    try:
        logs = os.path.join(work, "logs")
        os.mkdir(logs)
        run = Run(os.path.abspath(a.binary), work, logs)
        for machine in a.machines.split(","):
            getattr(run, machine)(a.seconds, rng)
        for log in sorted(glob.glob(os.path.join(logs, "*"))):
            with open(log, errors="replace") as f:
                run.failures.append(f"sanitizer report {os.path.basename(log)}:\n{f.read()[:4000]}")
        print(f"soak (seed {a.seed}): {a.machines}, {a.seconds:g} s each, {run.games} programs, "
              f"{run.keys} keys: {'no fault' if not run.failures else 'FAILED'}")
        for f in run.failures:
            print("  " + f)
        return 1 if run.failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

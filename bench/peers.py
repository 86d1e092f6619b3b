#!/usr/bin/python3
"""gorvel beside a peer, as a player's machine meets them.

Runs the built gorvel and Debian's freesweep (another curses mine-clearing game) side by side on
pseudo-terminals of their own (80 x 25, xterm-256color), interleaved run by run, together with
floor programs built here from bench/floors/ (an empty C program, a minimal ncurses program that
draws a coloured 80 x 25 screen, a loop that wakes sixty times a second). Prints each figure as
the median of the runs with their minimum and maximum, and the ratios.

    bench/peers.py [GORVEL] [--runs N]

GORVEL defaults to build/gorvel. GORVEL_PEERS_RUNS (default 15), GORVEL_PEERS_TITLE_S and
GORVEL_PEERS_IDLE_S (default 3 each: the seconds over which the title and an idle round are
watched) set the effort. freesweep comes from `scripts/install-deps bench`; without it its
column says so. The screen is followed with python3-pyte, to count the cells an update changed.

How each figure is taken:
- start: from the fork until the first screen is complete (the first pause of 8 ms in its output)
- key to first byte: a cursor step written to the terminal until the first byte of the answer
- wake-ups: the voluntary context switches of all the program's threads (each a sleep that
  ended), per second; CPU: the scheduler's own count (schedstat) of all its threads
- write() calls: the kernel's count of the program's write calls (/proc/PID/io, syscw)
- bytes: what the terminal received for the key; its floor is one cursor move per run of changed
  cells, one colour change where the foreground changes and the glyphs' bytes
- memory: the peak resident set (VmHWM) and the resident set in the round (VmRSS)
- idle in a round: wake-ups while no key comes; with a sound device, SDL's disk driver writing
  into /dev/null at the pace of a real device
"""

import fcntl
import glob
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

try:
    import pyte
    import pyte.graphics
except ImportError:
    sys.exit("peers.py: needs python3-pyte (scripts/install-deps bench)")

HERE = os.path.dirname(os.path.abspath(__file__))
FREESWEEP = "/usr/games/freesweep"
RIGHT, LEFT, END, HOME = b"\x1b[C", b"\x1b[D", b"\x1b[F", b"\x1b[H"


class Session:
    """A program on a pseudo-terminal of its own, its output followed on a pyte screen."""

    def __init__(self, argv, env=None):
        self.home = tempfile.mkdtemp(prefix="gorvel-peers-")
        self.started = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update({"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "HOME": self.home,
                               "XDG_DATA_HOME": self.home})
            for name in ("DISPLAY", "WAYLAND_DISPLAY", "ESCDELAY", "SDL_AUDIODRIVER"):
                os.environ.pop(name, None)
            os.environ.update(env or {})
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execv(argv[0], argv)
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        self.pending = bytearray()
        self.last_at = self.started
        self.alive = True

    def read(self, timeout):
        """Reads what came within `timeout` seconds; the number of bytes, 0 when none came."""
        if not self.alive:
            return 0
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return 0
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.alive = False
            return 0
        self.last_at = time.monotonic()
        self.pending += data  # parsed only when the screen is looked at, not while timing
        return len(data)

    def settle(self, quiet=0.08, limit=3.0):
        """Reads until the program has been quiet for `quiet` seconds (at most `limit`); the
        bytes read and when the last came."""
        end, total, last = time.monotonic() + limit, 0, time.monotonic()
        while time.monotonic() < end:
            n = self.read(quiet)
            if not n:
                break
            total, last = total + n, self.last_at
        return total, last

    def first_screen_ms(self):
        if not self.read(5):
            return None
        _, last = self.settle(quiet=0.008)
        return (last - self.started) * 1000

    def send(self, keys, pause=0.0):
        os.write(self.fd, keys)
        if pause:
            self.settle(limit=pause)

    def cells(self):
        self.stream.feed(bytes(self.pending))
        self.pending.clear()
        return [[self.screen.buffer[y][x] for x in range(80)] for y in range(25)]

    def answer(self, keys):
        """One key and the update it brings: latency, bytes, write calls, changed cells and the
        floor in bytes of that change."""
        self.settle()
        before, writes = self.cells(), self.writes()
        t0 = time.monotonic()
        os.write(self.fd, keys)
        first = self.read(2.0)
        latency = (self.last_at - t0) * 1000
        rest, _ = self.settle()
        changed, floor = change_floor(before, self.cells())
        return {"ms": latency if first else None, "bytes": first + rest,
                "writes": self.writes() - writes, "cells": changed, "floor": floor}

    def tasks(self):
        out = {}
        for task in glob.glob("/proc/%d/task/*" % self.pid):
            try:
                with open(task + "/status") as f:
                    switches = next(int(l.split()[1]) for l in f
                                    if l.startswith("voluntary_ctxt_switches"))
                with open(task + "/schedstat") as f:
                    ns = int(f.read().split()[0])
                out[task] = (switches, ns)
            except (OSError, StopIteration, ValueError):
                pass
        return out

    def watch(self, seconds):
        """Wake-ups a second and CPU seconds a minute over `seconds`, reading all output."""
        a, t0 = self.tasks(), time.monotonic()
        end = t0 + seconds
        while time.monotonic() < end:
            self.read(end - time.monotonic())
        b, dt = self.tasks(), time.monotonic() - t0
        wakeups = sum(b[t][0] - a.get(t, (0, 0))[0] for t in b)
        ns = sum(b[t][1] - a.get(t, (0, 0))[1] for t in b)
        return wakeups / dt, ns / 1e9 / dt * 60

    def writes(self):
        try:
            with open("/proc/%d/io" % self.pid) as f:
                return next(int(l.split()[1]) for l in f if l.startswith("syscw:"))
        except (OSError, StopIteration):
            return 0

    def memory_mb(self):
        with open("/proc/%d/status" % self.pid) as f:
            status = dict(l.split(":", 1) for l in f)
        return tuple(int(status[k].split()[0]) / 1024 for k in ("VmHWM", "VmRSS"))

    def row(self, y):
        self.cells()
        return "".join(self.screen.buffer[y][x].data for x in range(80))

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        shutil.rmtree(self.home, ignore_errors=True)


def sgr_bytes(colour):
    """The bytes an xterm-256color terminal needs to take `colour` (as pyte names it)."""
    if colour in pyte.graphics.FG_BG_256[16:]:
        return len("\x1b[38;5;%dm" % pyte.graphics.FG_BG_256.index(colour))
    return 5  # one of the sixteen: "\x1b[3Nm"


def change_floor(before, after):
    """The cells that changed, and the floor of bytes that draw them."""
    changed, floor = 0, 0
    for y in range(25):
        fg, x = None, 0
        while x < 80:
            if before[y][x] == after[y][x]:
                x += 1
                continue
            floor += len("\x1b[%d;%dH" % (y + 1, x + 1))  # one move for the run
            while x < 80 and before[y][x] != after[y][x]:
                cell = after[y][x]
                if cell.fg != fg:
                    floor += sgr_bytes(cell.fg)
                    fg = cell.fg
                floor += len(cell.data.encode())
                changed += 1
                x += 1
    return changed, floor


# Each program's run: the figures it gives, by name.

def run_gorvel(binary, title_s, idle_s):
    f = {}
    s = Session([binary])
    try:
        f["start_ms"] = s.first_screen_ms()
        f["title_wakeups"], f["title_cpu"] = s.watch(title_s)
        # A practice field of 160 x 120, so that steps scroll and pages jump; its start opened.
        for keys in (b" ", b"x", b"2", b"160\r", b"120\r", b"\r"):
            s.send(keys, pause=0.6)
        if "Oefenveld" not in s.row(24):
            raise RuntimeError("no practice field; the status line reads: " + s.row(24).strip())
        s.send(b"\r", pause=0.6)
        round_figures(f, s, step=(RIGHT, LEFT), flag=b" ", jump=(END, HOME), scroll=RIGHT)
        f["idle_wakeups"], _ = s.watch(idle_s)
        f["peak_mb"], f["rss_mb"] = s.memory_mb()
    finally:
        s.close()
    # The same in a standard round with a sound device: its click, then rest.
    s = Session([binary], {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null"})
    try:
        s.first_screen_ms()
        s.send(b" ", pause=0.6)
        s.send(b"\r", pause=0.6)
        s.settle(limit=2.0)
        f["device_idle_wakeups"], _ = s.watch(idle_s)
    finally:
        s.close()
    return f


def run_freesweep(title_s, idle_s):
    f = {}
    s = Session([FREESWEEP, "-f", "-w", "160", "-h", "120", "-m", "2400"])
    try:
        f["start_ms"] = s.first_screen_ms()
        round_figures(f, s, step=(b"l", b"h"), flag=b"f", jump=(b"$", b"0"), scroll=b"l")
        f["idle_wakeups"], _ = s.watch(idle_s)
        f["device_idle_wakeups"] = f["idle_wakeups"]  # it has no sound
        f["peak_mb"], f["rss_mb"] = s.memory_mb()
    finally:
        s.close()
    return f


def round_figures(f, s, step, flag, jump, scroll):
    """Page jumps there and back, then steps and a flag set and cleared in the new place, then
    steps on to the window's edge: those that move the whole window are the scrolls."""
    jumps = [s.answer(jump[k % 2]) for k in range(4)]
    s.answer(jump[0])
    steps = [s.answer(step[k % 2]) for k in range(6)]
    flags = [s.answer(flag) for _ in range(2)]
    edge = [s.answer(scroll) for _ in range(30)]
    scrolls = [a for a in edge if a["cells"] > 200] or [max(edge, key=lambda a: a["cells"])]
    f["key_ms"] = statistics.median(a["ms"] for a in steps if a["ms"] is not None)
    for name, answers in (("step", steps), ("jump", jumps), ("scroll", scrolls), ("flag", flags)):
        f[name + "_writes"] = statistics.median(a["writes"] for a in answers)
        f[name + "_bytes"] = statistics.median(a["bytes"] for a in answers)
        f[name + "_floor"] = statistics.median(a["floor"] for a in answers)
        f[name + "_per_cell"] = statistics.median(a["bytes"] / max(a["cells"], 1) for a in answers)


def run_screen_floor(path):
    f = {}
    s = Session([path])
    try:
        f["start_ms"] = s.first_screen_ms()
        steps = [s.answer(b"lh"[k % 2:k % 2 + 1]) for k in range(6)]
        f["key_ms"] = statistics.median(a["ms"] for a in steps if a["ms"] is not None)
        f["step_writes"] = statistics.median(a["writes"] for a in steps)
        f["peak_mb"], f["rss_mb"] = s.memory_mb()
    finally:
        s.close()
    return f


def run_empty_floor(path):
    s = Session([path])
    try:
        time.sleep(0.2)
        peak, rss = s.memory_mb()
        return {"peak_mb": peak, "rss_mb": rss}
    finally:
        s.close()


def run_loop_floor(path, title_s):
    s = Session([path])
    try:
        time.sleep(0.2)
        wakeups, cpu = s.watch(title_s)
        return {"title_wakeups": wakeups, "title_cpu": cpu}
    finally:
        s.close()


def build_floors(out):
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        sys.exit("peers.py: needs a C compiler for the floor programs")
    built = {}
    for name, libs in (("empty", []), ("screen", ["-lncursesw"]), ("loop60", [])):
        path = os.path.join(out, name)
        subprocess.run([cc, "-O2", "-o", path, os.path.join(HERE, "floors", name + ".c"), *libs],
                       check=True)
        built[name] = path
    return built


def spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def show(v, digits):
    if v is None:
        return "-"
    med, lo, hi = v
    fmt = "%%.%df" % digits
    return (fmt % med) + " (" + (fmt % lo) + "-" + (fmt % hi) + ")"


def ratio(a, b):
    if a is None or b is None or not b[0]:
        return "-"
    return "%.2f" % (a[0] / b[0])


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    runs = int(os.environ.get("GORVEL_PEERS_RUNS", "15"))
    if "--runs" in sys.argv:
        runs = int(sys.argv[sys.argv.index("--runs") + 1])
        args = [a for a in args if a != str(runs)]
    title_s = float(os.environ.get("GORVEL_PEERS_TITLE_S", "3"))
    idle_s = float(os.environ.get("GORVEL_PEERS_IDLE_S", "3"))
    gorvel = os.path.abspath(args[0] if args else "build/gorvel")
    if not os.access(gorvel, os.X_OK):
        sys.exit("peers.py: no program at " + gorvel)
    peer = os.access(FREESWEEP, os.X_OK)
    if not peer:
        print("peers.py: freesweep is not installed (scripts/install-deps bench): "
              "its column stays empty")

    with tempfile.TemporaryDirectory() as tmp:
        floors = build_floors(tmp)
        results = {"gorvel": [], "freesweep": [], "screen": [], "empty": [], "loop60": []}
        for k in range(runs):
            print("peers.py: run %d of %d" % (k + 1, runs), file=sys.stderr)
            results["gorvel"].append(run_gorvel(gorvel, title_s, idle_s))
            if peer:
                results["freesweep"].append(run_freesweep(title_s, idle_s))
            results["screen"].append(run_screen_floor(floors["screen"]))
            results["empty"].append(run_empty_floor(floors["empty"]))
            results["loop60"].append(run_loop_floor(floors["loop60"], title_s))

    def figure(program, name):
        return spread([r.get(name) for r in results[program]])

    rows = [
        # (label, figure, digits, floor: (program, figure) or a constant with its name)
        ("start to the first full screen, ms", "start_ms", 1, ("screen", "start_ms")),
        ("key to the first byte of the answer, ms", "key_ms", 2, ("screen", "key_ms")),
        ("title screen: wake-ups a second", "title_wakeups", 1, ("loop60", "title_wakeups")),
        ("title screen: CPU seconds a minute", "title_cpu", 3, ("loop60", "title_cpu")),
        ("write() calls for a step", "step_writes", 1, 1),
        ("write() calls for a page jump", "jump_writes", 1, 1),
        ("write() calls for a scroll", "scroll_writes", 1, 1),
        ("bytes for a flag", "flag_bytes", 0, "flag_floor"),
        ("bytes for a plain cursor step", "step_bytes", 0, "step_floor"),
        ("bytes per changed cell, page jump", "jump_per_cell", 2, None),
        ("bytes per changed cell, scroll", "scroll_per_cell", 2, None),
        ("peak memory in a round, no sound device, MB", "peak_mb", 1, ("screen", "peak_mb")),
        ("memory in a round, no sound device, MB", "rss_mb", 1, ("screen", "rss_mb")),
        ("idle round, no sound device: wake-ups a second", "idle_wakeups", 1, 18.2),
        ("idle round, a sound device: wake-ups a second", "device_idle_wakeups", 1, 18.2),
    ]
    width = 48
    print()
    print("gorvel beside freesweep: %d runs, each figure the median (min-max); 80 x 25, "
          "xterm-256color" % runs)
    print("%-*s %-22s %-22s %-22s %8s %8s" % (width, "figure", "gorvel", "freesweep", "floor",
                                             "g/fs", "g/floor"))
    for label, name, digits, floor in rows:
        g, fs = figure("gorvel", name), figure("freesweep", name) if peer else None
        if isinstance(floor, tuple):
            fl = figure(*floor)
        elif isinstance(floor, str):
            fl = figure("gorvel", floor)
        elif floor is None:
            fl = None
        else:
            fl = (floor, floor, floor)
        fs_text = show(fs, digits) if peer else "(not installed)"
        if peer and name.startswith("title"):
            fs_text = "(no animation)"
            fs = None
        print("%-*s %-22s %-22s %-22s %8s %8s" % (width, label, show(g, digits), fs_text,
                                                 show(fl, digits), ratio(g, fs), ratio(g, fl)))
    print()
    print("floors: start, key and memory from a minimal ncurses program (which itself makes %s "
          "write() calls" % show(figure("screen", "step_writes"), 1))
    print("a step); writes one an update; the title from a 60 Hz loop;")
    print("bytes from gorvel's own changes (a move per run, a colour where the foreground "
          "changes, the glyphs);")
    print("idle from the clock's 18.2 ticks a second. An empty C program: peak %s MB." %
          show(figure("empty", "peak_mb"), 1))
    if peer:
        print("freesweep's own floors: flag %s bytes, step %s bytes." % (
            show(figure("freesweep", "flag_floor"), 0), show(figure("freesweep", "step_floor"), 0)))


if __name__ == "__main__":
    main()

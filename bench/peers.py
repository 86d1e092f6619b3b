#!/usr/bin/python3
"""gorvel beside a peer, each as a player runs it.

Runs the built gorvel and Debian's freesweep (another curses mine-clearing game) side by side,
interleaved run by run, each on a pseudo-terminal of its own (80 x 25, xterm-256color), with
floor programs built here from bench/floors/ (an empty C program, a minimal ncurses program that
draws a coloured 80 x 25 screen, a loop that wakes sixty times a second, one that also writes
an update on each wake, one that wakes at the PC clock's 18.2 ticks a second, and the least an
SDL2 window costs: one of the game's size on the same Xvfb, never drawn in, with the sound
system started as the game starts it, waiting for events). Every figure is taken
on the whole program from outside it, and printed as the median of the runs with their range.

    bench/peers.py [GORVEL] [--runs N]

GORVEL defaults to build/gorvel. GORVEL_PEERS_RUNS (default 15) sets the runs and
GORVEL_PEERS_SECONDS (default 60) the seconds over which the title, an idle round and the window
are watched; `GORVEL_PEERS_RUNS=3 GORVEL_PEERS_SECONDS=5` is a quick look, and
`GORVEL_PEERS_RUNS=0` takes the starts alone. GORVEL_PEERS_ONLY
names the programs to run, comma-separated, out of gorvel, freesweep, screen, empty, loop60,
loop60write, loop18, commands, scaling and window (default: all); the others' figures show as
"-". freesweep, pyte and python3-xlib come from `scripts/install-deps bench`; without freesweep its column says so, and
without Xvfb or python3-xlib the window's rows do.

How each figure is taken:
- start: from the fork until the first screen is complete (the first pause of 8 ms in its output),
  in a phase of its own before the others: GORVEL_PEERS_START_RUNS rounds (default 21), each
  starting gorvel, freesweep and the ncurses floor once, in an order that turns round by round,
  so that a slow spell of the shared machine falls on all of them alike
- key to first byte: a cursor step written to the terminal until the first byte of the answer
- wake-ups: the voluntary context switches of all the program's threads (each a sleep that
  ended), per second; CPU: the scheduler's own count (schedstat) of all its threads
- write() calls: the kernel's count of the program's write calls (/proc/PID/io, syscw)
- bytes: what the terminal received for the key; the ideal writer's floor (bench/screen.py) is
  the cheapest cursor move or rewrite of a short gap to each changed cell, colour and attribute
  changes (the background included) only where they differ, and the changed cells' glyphs
- the peer's jumps and scrolls on an opened board: a field with few mines, so that its first
  uncover opens most of it; gorvel's on its practice field of 160 x 120 with its start opened
- memory: the peak resident set (VmHWM) and the resident set in the round (VmRSS)
- --check: the wall time of the command on bench/ten-minutes.replay, a game of ten minutes,
  beside `gorvel --help` and the empty C program
- the window: gorvel --window on Xvfb; an XTest key until the window's first XDamage, and the
  CPU of the process over the watch on the title and in an idle round; the SDL2 window floor's
  idle CPU over the same watch and its peak memory, each run right after gorvel's
- how cost grows: round start (the Enter that starts a practice field until its screen is
  complete), key latency, bytes for a page jump and peak memory, for four practice fields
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    import screen as terminal_screen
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
        self.screen = terminal_screen.Screen(80, 25)
        self.stream = terminal_screen.ByteStream(self.screen)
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

    def cursor(self):
        """Where the terminal's cursor is, with the look it writes in; and whether it is
        hidden."""
        c = self.screen.cursor
        return (c.x, c.y, terminal_screen.look(c.attrs)), c.hidden

    def answer(self, keys):
        """One key and the update it brings: latency, bytes, write calls, changed cells and the
        ideal writer's bytes for that change."""
        self.settle()
        before, (cursor, _), writes = self.cells(), self.cursor(), self.writes()
        t0 = time.monotonic()
        os.write(self.fd, keys)
        first = self.read(2.0)
        latency = (self.last_at - t0) * 1000
        rest, _ = self.settle()
        after = self.cells()
        (ax, ay, _), hidden = self.cursor()
        changed, floor = terminal_screen.ideal_bytes(before, cursor, after, (ax, ay, hidden))
        return {"ms": latency if first else None, "bytes": first + rest,
                "writes": self.writes() - writes, "cells": changed, "floor": floor}

    def tasks(self):
        return Session.tasks_of(self.pid)

    @staticmethod
    def tasks_of(pid):
        out = {}
        for task in glob.glob("/proc/%d/task/*" % pid):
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


# Each program's run: the figures it gives, by name.

def practice(s, width, height):
    """From the title to a practice field of width x height with its start opened; the time
    the field took to start, and the answer to that first uncover."""
    for keys in (b" ", b"2", b"%d\r" % width, b"%d\r" % height):
        s.send(keys, pause=0.5)
    s.settle()
    t0 = time.monotonic()
    os.write(s.fd, b"\r")
    if not s.read(2.0):
        raise RuntimeError("the practice field did not start")
    _, last = s.settle(quiet=0.03)
    started = (last - t0) * 1000
    # A practice field of the standard size is the standard field, and says so.
    if "Niveau" not in s.row(24):
        raise RuntimeError("no field in play; the status line reads: " + s.row(24).strip())
    return started, s.answer(b"\r")


def run_gorvel(binary, seconds):
    f = {}
    s = Session([binary])
    try:
        s.first_screen_ms()
        f["title_wakeups"], f["title_cpu"] = s.watch(seconds)
        _, uncover = practice(s, 160, 120)
        round_figures(f, s, step=(RIGHT, LEFT), flag=b" ", jump=(END, HOME), scroll=RIGHT)
        answer_figures(f, "uncover", [uncover])
        f["idle_wakeups"], f["idle_cpu"] = s.watch(seconds)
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
        f["device_idle_wakeups"], _ = s.watch(seconds)
    finally:
        s.close()
    return f


def run_freesweep(seconds):
    f = {}
    # The first uncover of a fresh field of gorvel's size and density, as gorvel's is measured.
    s = Session([FREESWEEP, "-f", "-w", "160", "-h", "120", "-%", "12"])
    try:
        s.first_screen_ms()
        answer_figures(f, "uncover", [s.answer(b" ")])
    finally:
        s.close()
    # A field as large as gorvel's with few mines: its first uncover opens most of it, so that
    # jumps and scrolls change the screen as they do on a board in play.
    s = Session([FREESWEEP, "-f", "-w", "160", "-h", "120", "-%", "3"])
    try:
        s.first_screen_ms()
        s.send(b" ", pause=0.6)
        round_figures(f, s, step=(b"l", b"h"), flag=b"f", jump=(b"$", b"0"), scroll=b"h")
        f["idle_wakeups"], f["idle_cpu"] = s.watch(seconds)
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
        answer_figures(f, name, answers)


def answer_figures(f, name, answers):
    f[name + "_writes"] = statistics.median(a["writes"] for a in answers)
    f[name + "_bytes"] = statistics.median(a["bytes"] for a in answers)
    f[name + "_floor"] = statistics.median(a["floor"] for a in answers)
    f[name + "_over_floor"] = statistics.median(a["bytes"] / max(a["floor"], 1) for a in answers)


def run_screen_floor(path):
    f = {}
    s = Session([path])
    try:
        s.first_screen_ms()
        steps = [s.answer(b"lh"[k % 2:k % 2 + 1]) for k in range(6)]
        f["key_ms"] = statistics.median(a["ms"] for a in steps if a["ms"] is not None)
        f["step_writes"] = statistics.median(a["writes"] for a in steps)
        f["peak_mb"], f["rss_mb"] = s.memory_mb()
    finally:
        s.close()
    return f


def start_ms(argv):
    s = Session(argv)
    try:
        return s.first_screen_ms()
    finally:
        s.close()


def run_starts(argvs, rounds):
    """Start to the first full screen of each program, `rounds` times, interleaved: round k
    starts them in the order turned k places, so that none always comes first or after the
    same one."""
    names = list(argvs)
    out = {name: [] for name in names}
    for k in range(rounds):
        for j in range(len(names)):
            name = names[(j + k) % len(names)]
            out[name].append({"start_ms": start_ms(argvs[name])})
    return out


def run_empty_floor(path):
    s = Session([path])
    try:
        time.sleep(0.2)
        peak, rss = s.memory_mb()
        return {"peak_mb": peak, "rss_mb": rss}
    finally:
        s.close()


def run_loop_floor(path, seconds):
    s = Session([path])
    try:
        time.sleep(0.2)
        wakeups, cpu = s.watch(seconds)
        return {"title_wakeups": wakeups, "title_cpu": cpu}
    finally:
        s.close()


def wall_ms(argv):
    """The wall time of a command, from its spawn until it has been waited for."""
    with open(os.devnull, "rb") as null_in, open(os.devnull, "wb") as null_out:
        t0 = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, dict(os.environ, HOME=tempfile.gettempdir()),
                             file_actions=[(os.POSIX_SPAWN_DUP2, null_in.fileno(), 0),
                                           (os.POSIX_SPAWN_DUP2, null_out.fileno(), 1)])
        _, status = os.waitpid(pid, 0)
        ms = (time.perf_counter() - t0) * 1000
    if os.waitstatus_to_exitcode(status) != 0 and argv[-1] == "--check":
        raise RuntimeError("%s failed" % " ".join(argv))
    return ms


def run_commands(binary, empty):
    return {"check_ms": wall_ms([binary, "--replay", os.path.join(HERE, "ten-minutes.replay"),
                                 "--check"]),
            "help_ms": wall_ms([binary, "--help"]),
            "empty_ms": wall_ms([empty])}


def run_scaling(binary):
    """Round start, key latency, bytes of a page jump and peak memory on four practice fields."""
    out = {}
    for width, height in SIZES:
        s = Session([binary])
        try:
            s.first_screen_ms()
            key = "%dx%d" % (width, height)
            out[key + "_round_ms"], _ = practice(s, width, height)
            steps = [s.answer((RIGHT, LEFT)[k % 2]) for k in range(6)]
            out[key + "_key_ms"] = statistics.median(a["ms"] for a in steps if a["ms"])
            out[key + "_jump_bytes"] = statistics.median(s.answer((END, HOME)[k % 2])["bytes"]
                                                         for k in range(4))
            out[key + "_peak_mb"] = s.memory_mb()[0]
        finally:
            s.close()
    return out


SIZES = ((16, 8), (40, 30), (80, 60), (160, 120))


class Xserver:
    """An Xvfb of its own, and a connection to it."""

    def __init__(self):
        from Xlib import display
        self.number = 90 + os.getpid() % 500
        self.proc = subprocess.Popen(["Xvfb", ":%d" % self.number, "-screen", "0", "1280x800x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                self.display = display.Display(":%d" % self.number)
                return
            except Exception:
                time.sleep(0.05)
        self.proc.kill()
        raise RuntimeError("Xvfb did not start")

    def close(self):
        self.display.close()
        self.proc.terminate()
        self.proc.wait()


def first_window(display):
    """The first top-level window shown on `display`, looked for over four seconds."""
    from Xlib import X
    root = display.screen().root
    for _ in range(200):
        children = [w for w in root.query_tree().children
                    if w.get_attributes().map_state == X.IsViewable]
        if children:
            return children[0]
        time.sleep(0.02)
    raise RuntimeError("no window appeared")


def start_in_window(xs, argv):
    """`argv` on the Xvfb `xs`, with a home of its own and SDL's dummy sound driver."""
    home = tempfile.mkdtemp(prefix="gorvel-peers-")
    env = dict(os.environ, DISPLAY=":%d" % xs.number, HOME=home, XDG_DATA_HOME=home,
               XDG_STATE_HOME=home, SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return proc, home


def peak_mb(pid):
    with open("/proc/%d/status" % pid) as st:
        return next(int(l.split()[1]) / 1024 for l in st if l.startswith("VmHWM"))


def run_window_floor(path, seconds):
    """The SDL2 window floor on Xvfb, as the game's window is run: its idle CPU and memory."""
    xs = Xserver()
    proc, home = start_in_window(xs, [path])
    try:
        first_window(xs.display)
        time.sleep(1.0)
        return {"window_idle_cpu_pct": cpu_percent(proc.pid, seconds),
                "window_peak_mb": peak_mb(proc.pid)}
    finally:
        proc.kill()
        proc.wait()
        xs.close()
        shutil.rmtree(home, ignore_errors=True)


def run_window(binary, seconds):
    """gorvel --window on Xvfb: an XTest key until the window's damage, and its CPU."""
    from Xlib import X, XK
    from Xlib.ext import damage, xtest
    xs = Xserver()
    proc, home = start_in_window(xs, [binary, "--window"])
    d = xs.display
    f = {}
    try:
        window = first_window(d)
        time.sleep(1.0)
        d.set_input_focus(window, X.RevertToParent, X.CurrentTime)
        d.damage_query_version()
        dmg = window.damage_create(damage.DamageReportNonEmpty)
        d.sync()

        def key_to_frame(keysym):
            code = d.keysym_to_keycode(keysym)
            while d.pending_events():
                d.next_event()
            d.damage_subtract(dmg, 0, 0)
            d.sync()
            t0 = time.monotonic()
            xtest.fake_input(d, X.KeyPress, code)
            xtest.fake_input(d, X.KeyRelease, code)
            d.flush()
            end = t0 + 1.0
            while time.monotonic() < end:
                if d.pending_events():
                    e = d.next_event()
                    if e.type == d.extension_event.DamageNotify:
                        return (time.monotonic() - t0) * 1000
                else:
                    select.select([d.fileno()], [], [], 0.01)
            return None

        f["window_title_cpu_pct"] = cpu_percent(proc.pid, seconds)
        key_to_frame(XK.XK_space)  # to the menu
        time.sleep(0.3)
        key_to_frame(XK.XK_Return)  # a standard round
        time.sleep(0.5)
        lat = [key_to_frame((XK.XK_Right, XK.XK_Left)[k % 2]) for k in range(10)]
        for _ in range(10):
            time.sleep(0.15)
            lat.append(key_to_frame((XK.XK_Right, XK.XK_Left)[len(lat) % 2]))
        lat = [v for v in lat if v is not None]
        f["window_key_ms"] = statistics.median(lat) if lat else None
        f["window_idle_cpu_pct"] = cpu_percent(proc.pid, seconds)
        f["window_peak_mb"] = peak_mb(proc.pid)
    finally:
        proc.kill()
        proc.wait()
        xs.close()
        shutil.rmtree(home, ignore_errors=True)
    return f


def cpu_percent(pid, seconds):
    """The CPU of all a process's threads over `seconds`, in per cent of one core."""
    a, t0 = Session.tasks_of(pid), time.monotonic()
    time.sleep(seconds)
    b, dt = Session.tasks_of(pid), time.monotonic() - t0
    ns = sum(b[t][1] - a.get(t, (0, 0))[1] for t in b)
    return ns / 1e9 / dt * 100


def build_floors(out):
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        sys.exit("peers.py: needs a C compiler for the floor programs")
    built = {}
    for name, libs in (("empty", []), ("screen", ["-lncursesw"]), ("loop60", []),
                       ("loop60write", []), ("loop18", [])):
        path = os.path.join(out, name)
        subprocess.run([cc, "-O2", "-o", path, os.path.join(HERE, "floors", name + ".c"), *libs],
                       check=True)
        built[name] = path
    sdl = subprocess.run(["pkg-config", "--cflags", "--libs", "sdl2"], capture_output=True,
                         text=True)
    if sdl.returncode == 0:
        path = os.path.join(out, "window")
        subprocess.run([cc, "-O2", "-o", path, os.path.join(HERE, "floors", "window.c"),
                        *sdl.stdout.split()], check=True)
        built["window"] = path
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


def window_possible():
    try:
        import Xlib.ext.damage  # noqa: F401
    except ImportError:
        return False
    return shutil.which("Xvfb") is not None


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    runs = int(os.environ.get("GORVEL_PEERS_RUNS", "15"))
    if "--runs" in sys.argv:
        runs = int(sys.argv[sys.argv.index("--runs") + 1])
        args = [a for a in args if a != str(runs)]
    seconds = float(os.environ.get("GORVEL_PEERS_SECONDS", "60"))
    gorvel = os.path.abspath(args[0] if args else "build/gorvel")
    if not os.access(gorvel, os.X_OK):
        sys.exit("peers.py: no program at " + gorvel)
    peer = os.access(FREESWEEP, os.X_OK)
    if not peer:
        print("peers.py: freesweep is not installed (scripts/install-deps bench): "
              "its column stays empty")
    window = window_possible()
    if not window:
        print("peers.py: no Xvfb or python3-xlib (scripts/install-deps test bench): "
              "no window figures")

    programs = ("gorvel", "freesweep", "screen", "empty", "loop60", "loop60write", "loop18",
                "commands", "scaling", "window")
    only = os.environ.get("GORVEL_PEERS_ONLY")
    chosen = set(only.split(",")) if only else set(programs)
    unknown = chosen - set(programs)
    if unknown:
        sys.exit("peers.py: GORVEL_PEERS_ONLY names no program " + ", ".join(sorted(unknown)))
    peer = peer and "freesweep" in chosen
    window = window and "window" in chosen
    start_rounds = int(os.environ.get("GORVEL_PEERS_START_RUNS", "21"))
    results = {name: [] for name in programs + ("windowfloor",)}
    with tempfile.TemporaryDirectory() as tmp:
        floors = build_floors(tmp)
        starters = {"gorvel": [gorvel], "freesweep": [FREESWEEP, "-f"],
                    "screen": [floors["screen"]]}
        starters = {n: a for n, a in starters.items()
                    if n in chosen and (n != "freesweep" or peer)}
        if starters:
            print("peers.py: %d starts of each of %s" % (start_rounds, ", ".join(starters)),
                  file=sys.stderr)
            starts = run_starts(starters, start_rounds)
        for k in range(runs):
            print("peers.py: run %d of %d" % (k + 1, runs), file=sys.stderr)
            if "gorvel" in chosen:
                results["gorvel"].append(run_gorvel(gorvel, seconds))
            if peer:
                results["freesweep"].append(run_freesweep(seconds))
            if "screen" in chosen:
                results["screen"].append(run_screen_floor(floors["screen"]))
            if "empty" in chosen:
                results["empty"].append(run_empty_floor(floors["empty"]))
            if "loop60" in chosen:
                results["loop60"].append(run_loop_floor(floors["loop60"], seconds))
            if "loop60write" in chosen:
                results["loop60write"].append(run_loop_floor(floors["loop60write"], seconds))
            if "loop18" in chosen:
                results["loop18"].append(run_loop_floor(floors["loop18"], seconds))
            if "commands" in chosen:
                for _ in range(5):
                    results["commands"].append(run_commands(gorvel, floors["empty"]))
            if "scaling" in chosen:
                results["scaling"].append(run_scaling(gorvel))
            if window:
                results["window"].append(run_window(gorvel, seconds))
                if "window" in floors:
                    results["windowfloor"].append(run_window_floor(floors["window"], seconds))

    def figure(program, name):
        if name == "start_ms":
            return spread([r["start_ms"] for r in starts.get(program, [])]) if starters else None
        return spread([r.get(name) for r in results[program]])

    rows = [
        # (label, figure, digits, floor: (program, figure), a figure of gorvel's, or a constant)
        ("start to the first full screen, ms", "start_ms", 1, ("screen", "start_ms")),
        ("key to the first byte of the answer, ms", "key_ms", 2, ("screen", "key_ms")),
        ("title screen: wake-ups a second", "title_wakeups", 1, ("loop60", "title_wakeups")),
        ("title screen: CPU seconds a minute", "title_cpu", 3, ("loop60", "title_cpu")),
        ("  the same beside a 60 Hz loop that writes", "title_cpu", 3,
         ("loop60write", "title_cpu")),
        ("write() calls for a step", "step_writes", 1, 1),
        ("write() calls for a page jump", "jump_writes", 1, 1),
        ("write() calls for a scroll", "scroll_writes", 1, 1),
    ]
    for name, label in (("flag", "a flag"), ("step", "a plain cursor step"),
                        ("uncover", "an uncover"), ("jump", "a page jump"),
                        ("scroll", "a scroll")):
        rows.append(("bytes for %s" % label, name + "_bytes", 0, name + "_floor"))
        rows.append(("  the same over the ideal writer", name + "_over_floor", 2, None))
    rows += [
        ("peak memory in a round, no sound device, MB", "peak_mb", 2, ("screen", "peak_mb")),
        ("memory in a round, no sound device, MB", "rss_mb", 2, ("screen", "rss_mb")),
        ("idle round, no sound device: wake-ups a second", "idle_wakeups", 1, 18.2),
        ("idle round, no sound device: CPU s a minute", "idle_cpu", 3, ("loop18", "title_cpu")),
        ("idle round, a sound device: wake-ups a second", "device_idle_wakeups", 1, 18.2),
    ]
    width = 48
    print()
    print("gorvel beside freesweep: %d runs, each figure the median (min-max); 80 x 25, "
          "xterm-256color; watched %g s" % (runs, seconds))
    print("%-*s %-22s %-22s %-22s %8s %8s" % (width, "figure", "gorvel", "freesweep", "floor",
                                             "g/fs", "g/floor"))
    for label, name, digits, floor in rows:
        g, fs = figure("gorvel", name), figure("freesweep", name) if peer else None
        if isinstance(floor, tuple):
            fl = figure(*floor)
        elif isinstance(floor, str):
            fl = figure("gorvel", floor)
            if peer:
                fs_floor = figure("freesweep", floor)
        elif floor is None:
            fl = None
        else:
            fl = (floor, floor, floor)
        fs_text = show(fs, digits) if peer else "(not installed)"
        if peer and name.startswith("title"):
            fs_text, fs = "(no animation)", None
        print("%-*s %-22s %-22s %-22s %8s %8s" % (width, label, show(g, digits), fs_text,
                                                 show(fl, digits), ratio(g, fs), ratio(g, fl)))
        if isinstance(floor, str) and peer:
            print("%-*s %-22s %-22s %-22s" % (width, "  freesweep's own ideal writer", "",
                                              show(fs_floor, digits), ""))
    print()
    print("commands, wall time, ms (%d runs)" % len(results["commands"]))
    check, helps, empty = (figure("commands", n) for n in ("check_ms", "help_ms", "empty_ms"))
    print("  gorvel --replay bench/ten-minutes.replay --check  %-22s %8s x --help" % (
        show(check, 2), ratio(check, helps)))
    print("  gorvel --help                                     %-22s %8s x empty C" % (
        show(helps, 2), ratio(helps, empty)))
    print("  the empty C program                               %s" % show(empty, 2))
    print()
    print("the window (gorvel --window on Xvfb, %d runs)" % len(results["window"]))
    if window:
        clock = figure("loop18", "title_cpu")
        if clock is not None:
            clock = tuple(v / 60 * 100 for v in clock)
        print("  %-46s %-22s %-22s %8s" % ("", "gorvel", "SDL2 window floor", "g/floor"))
        for label, name, digits in (("title: CPU, % of a core", "window_title_cpu_pct", 3),
                                    ("idle round: CPU, % of a core", "window_idle_cpu_pct", 3),
                                    ("XTest key to the first XDamage, ms", "window_key_ms", 2),
                                    ("peak memory, MB", "window_peak_mb", 2)):
            g = figure("window", name)
            fl = figure("windowfloor", name) if name in ("window_idle_cpu_pct",
                                                         "window_peak_mb") else None
            print("  %-46s %-22s %-22s %8s" % (label, show(g, digits), show(fl, digits),
                                               ratio(g, fl)))
        print("  %-46s %s" % ("a loop waking 18.2 times a second, % of a core", show(clock, 3)))
    else:
        print("  (no Xvfb or python3-xlib)")
    print()
    print("how cost grows: practice fields, gorvel (%d runs)" % len(results["scaling"]))
    print("  %-10s %-22s %-22s %-22s %-22s" % ("field", "round start, ms", "key, ms",
                                               "page jump, bytes", "peak memory, MB"))
    for w, h in SIZES:
        key = "%dx%d" % (w, h)
        print("  %-10s %-22s %-22s %-22s %-22s" % (
            "%d x %d" % (w, h), show(figure("scaling", key + "_round_ms"), 1),
            show(figure("scaling", key + "_key_ms"), 2),
            show(figure("scaling", key + "_jump_bytes"), 0),
            show(figure("scaling", key + "_peak_mb"), 2)))
    print()
    if starters:
        print("start: %d runs of each, interleaved (see the header)" % start_rounds)
    print("floors: start, key and memory from a minimal ncurses program (which itself makes %s "
          "write() calls a step);" % show(figure("screen", "step_writes"), 1))
    print("writes one an update; the title from a 60 Hz loop; bytes from an ideal writer of the "
          "same change;")
    print("idle from the clock's 18.2 ticks a second, and a loop waking at them. An empty C "
          "program: peak %s MB." %
          show(figure("empty", "peak_mb"), 2))


if __name__ == "__main__":
    main()

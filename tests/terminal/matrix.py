#!/usr/bin/python3
"""The program on a pseudo-terminal, for each kind of terminal a player may have.

Its output goes through pyte (a terminal screen in Python), taught here the two things it lacks
and ncurses sends: REP (CSI n b, repeat the last character) dim and blink (SGR 2 and 5,
kept in pyte's italics and strikethrough, which the program never uses). A scripted game runs on each terminal type: the title,
the menu, the size prompts with Backspace, a won practice round and the next level, uncovering,
flags, page jumps, a lost practice round, a standard round lost on a mine with its bell, the
name, the list, "j", Tab and back, Ctrl-Z, a resize below 80 x 25 and back, Esc.

After every key the screen the updates built up must equal the screen the program paints whole
from its model (it does on SIGWINCH, from a cleared terminal): any drift between what the
program believes the terminal shows and what it shows (a colour reset behind its back, an
attribute left on) shows as a difference. On terminals with colours no cell may be in the
terminal's default colours: with a white default background (as xterm's) such a cell would
be white, with a black one it would hide the fault, so a default cell fails for both. Where
colours run short, what the screen tells by colour must stay apart by attributes: the cursor
frame from every cell, the option in force from the greyed one, the covered cells from the
uncovered ones.

    matrix.py PROGRAM MODEL_SCREENS [TERM...]
"""
import concurrent.futures
import fcntl
import glob
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

import pyte

# (type, locale): the eight-colour xterm also without UTF-8, so the line drawing goes through
# the alternate character set.
TERMINALS = [
    ("xterm-256color", "C.UTF-8"),
    ("xterm", "C"),
    ("xterm-16color", "C.UTF-8"),
    ("screen-256color", "C.UTF-8"),
    ("tmux-256color", "C.UTF-8"),
    ("linux", "C.UTF-8"),
    ("rxvt-unicode-256color", "C.UTF-8"),
    ("vt220", "C.UTF-8"),
    ("vt100", "C.UTF-8"),
    ("xterm-direct", "C.UTF-8"),
]

ANSI = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
FAKETIME_LIBRARY = (glob.glob("/usr/lib/*/faketime/libfaketime.so.1") or ["libfaketime.so.1"])[0]
QUIET_S = 0.1  # the program has sent its answer to a key when it has been quiet this long
BOX = set("┌┐└┘─│╔╗╚╝═║+-|")


class Screen(pyte.Screen):
    def __init__(self, columns, lines, bce):
        super().__init__(columns, lines)
        self.bce = bce

    # An erased cell takes the background set where the terminal clears in it (terminfo's
    # bce), else the terminal's default colours, with no other attribute; pyte itself leaves
    # the cells it never wrote as they were.
    def blank(self):
        if not self.bce:
            return self.default_char
        return self.default_char._replace(bg=self.cursor.attrs.bg)

    def erase_in_line(self, how=0, private=False):
        y, x = self.cursor.y, self.cursor.x
        cols = {0: range(x, self.columns), 1: range(x + 1), 2: range(self.columns)}[how]
        self.dirty.add(y)
        for c in cols:
            self.buffer[y][c] = self.blank()

    def erase_in_display(self, how=0, private=False):
        rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(
            how, range(self.lines))
        for y in rows:
            self.dirty.add(y)
            for c in range(self.columns):
                self.buffer[y][c] = self.blank()
        if how in (0, 1):
            self.erase_in_line(how)

    def erase_characters(self, count=None):
        count = count or 1
        for c in range(self.cursor.x, min(self.cursor.x + count, self.columns)):
            self.buffer[self.cursor.y][c] = self.blank()

    def draw(self, data):
        if data:
            self.last_char = data[-1]
        super().draw(data)

    def repeat_last(self, count=1, **_):
        if getattr(self, "last_char", None):
            super().draw(self.last_char * max(count, 1))

    # Dim and blink, which pyte does not keep, in two fields the program never uses.
    def select_graphic_rendition(self, *attrs, private=False):
        # The plain attributes, apart from the numbers of a colour (38;5;n and 48;5;n).
        plain, rest, k = [], [], 0
        while k < len(attrs):
            if attrs[k] in (38, 48) and k + 2 < len(attrs) and attrs[k + 1] == 5:
                rest += attrs[k:k + 3]
                k += 3
                continue
            (plain if attrs[k] in (0, 2, 5, 22, 25) or 90 <= attrs[k] <= 107 else rest).append(
                attrs[k])
            k += 1
        if rest or 0 in plain or not attrs:
            super().select_graphic_rendition(*([0] if 0 in plain else []), *rest)
        # The bright colours, which pyte names as the dark ones.
        for a in plain:
            if 90 <= a <= 97:
                self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + ANSI[a - 90])
            if 100 <= a <= 107:
                self.cursor.attrs = self.cursor.attrs._replace(bg="bright" + ANSI[a - 100])
        for a in plain:
            if a in (0, 22, 2):
                self.cursor.attrs = self.cursor.attrs._replace(italics=a == 2)
            if a in (0, 5, 25):
                self.cursor.attrs = self.cursor.attrs._replace(strikethrough=a == 5)
        if 22 in plain:
            self.cursor.attrs = self.cursor.attrs._replace(bold=False)


class Abandoned(Exception):
    """The script cannot go on: the screen it waits for did not come."""


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


# What a player sees of a cell besides its glyph; a blank's foreground is not seen.
def look(ch):
    fg = ch.fg if ch.data != " " or ch.underscore or ch.reverse else None
    return (fg, ch.bg, ch.bold, ch.italics, ch.underscore, ch.reverse, ch.strikethrough)


class Game:
    def __init__(self, program, term, locale, home):
        self.term = term
        self.colours = int(os.popen(f"tput -T {term} colors").read().strip() or -1) >= 8
        bce = os.system(f"tput -T {term} bce") == 0
        self.screen = Screen(80, 25, bce)
        self.stream = Stream(self.screen)
        # pyte takes the line-drawing set only outside UTF-8; without UTF-8 the program sends
        # ASCII alone.
        self.stream.use_utf8 = locale.endswith("UTF-8")
        self.seen, self.last = [], "the start"
        self.home = home
        # The colour names pyte gives to the terminal's colour numbers.
        self.names = {-1: "default"}
        # The attributes the terminal has; the program sends no other.
        self.has = [subprocess.run(["tput", "-T", term, cap], capture_output=True).returncode == 0
                    for cap in ("bold", "dim", "smul", "rev", "blink")]
        env = dict(os.environ, TERM=term, LANG=locale, LC_ALL=locale,
                   XDG_DATA_HOME=f"{home}/data", XDG_STATE_HOME=f"{home}/state")
        env.pop("DISPLAY", None)
        # The clock runs twice as fast through faketime's library, preloaded without its
        # wrapper: the wrapper keeps a semaphore by its own process id that outlives a killed
        # run and makes a later run whose wrapper gets the same id fail. The library comes
        # before the sanitizer's in the sanitizer build.
        env["LD_PRELOAD"] = FAKETIME_LIBRARY
        env["FAKETIME"] = "+0 x2"
        env["ASAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            self.set_size(0, 25, 80)
            os.execvpe(program, [program, "--terminal"], env)
        self.set_size(self.fd, 25, 80)

    @staticmethod
    def set_size(fd, rows, cols):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def read(self, settle=QUIET_S, limit=3.0):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            r, _, _ = select.select([self.fd], [], [], settle)
            if not r:
                return True
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            self.stream.feed(data)
        return True

    def text(self):
        return "\n".join(self.screen.display)

    def shows(self, pattern):
        return re.search(pattern, self.text()) is not None

    # Before each key the screen is kept, to be compared with the model's screen before the
    # same key of the recording where `model` is true. None for a key that the game never
    # reads (Ctrl-Z stops the program).
    def key(self, keys, settle=QUIET_S, name="a key", model=True):
        if model is not None:
            self.seen.append(((self.last, model), self.snapshot()))
            self.last = name
        os.write(self.fd, keys.encode() if isinstance(keys, str) else keys)
        self.read(settle)

    def snapshot(self):
        b = self.screen.buffer
        return [[b[y][x] for x in range(self.screen.columns)] for y in range(self.screen.lines)]

    def colour_name(self, n, cap):
        if (n, cap) not in self.names:
            probe = Screen(1, 1, False)
            seq = subprocess.run(["tput", "-T", self.term, cap, str(n)],
                                 capture_output=True).stdout
            Stream(probe).feed(seq + b"x")
            c = probe.buffer[0][0]
            self.names[n, cap] = c.fg if cap == "setaf" else c.bg
        return self.names[n, cap]

    def model_screens(self, tool):
        """The recording's screens played back headless, before each of its keys."""
        folder = f"{self.home}/state/gorvel/replays"
        # One recording a game, named by the time it began.
        files = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if not files:
            return None, [], "no recording of the game"
        inks, screens = None, []
        colours = int(subprocess.run(["tput", "-T", self.term, "colors"], capture_output=True,
                                     text=True).stdout.strip() or 0)
        # A direct-colour terminal is played on its eight ANSI colours.
        colours = 8 if colours > 256 else max(colours, 0)
        for name in files:
            out = subprocess.run([tool, f"{folder}/{name}", str(colours),
                                  "1" if self.stream.use_utf8 else "0"],
                                 capture_output=True, text=True)
            if out.returncode != 0:
                return None, [], f"{tool}: {out.stderr.strip()}"
            lines = out.stdout.split("\n")
            inks = [tuple(int(v) for v in l.split()[1:]) for l in lines[:16]]
            k = 16
            while k < len(lines) - 1:
                n = int(lines[k].split()[2])
                may = []
                for m in range(n):
                    rows = lines[k + 1 + 50 * m:k + 51 + 50 * m]
                    may.append([(rows[2 * y], rows[2 * y + 1]) for y in range(25)])
                screens.append(may)
                k += 1 + 50 * n
        return inks, screens, None

    def resize(self, rows, cols):
        self.set_size(self.fd, rows, cols)
        self.screen.resize(rows, cols)
        self.read()

    def end(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


class Check:
    def __init__(self, game):
        self.game = game
        self.faults = []

    def fail(self, what):
        if len(self.faults) < 8:
            self.faults.append(f"{self.game.term}: {what}\n" + self.game.text())
        else:
            self.faults.append(what)

    # What a player sees of a cell, on a terminal whose default colours are those of `theme`
    # (a white or a black background): its glyph, the colours it shows (a blank's foreground
    # unseen) and its attributes.
    @staticmethod
    def seen(glyph, fg, bg, attrs, theme):
        paper, ink = ("white", "black") if theme == "white" else ("black", "white")
        fg = ink if fg == "default" else fg
        bg = paper if bg == "default" else bg
        bold, dim, underline, reverse, blink = attrs
        shown = fg if glyph != " " or underline or reverse else None
        return (glyph, shown, bg, bold, dim, underline, reverse, blink)

    # Every cell before every key equals the model's: the screen the game wrote, in the inks of
    # this class of terminal, on a white and on a black default background alike, so that a
    # cell left in the terminal's default colours fails where the model has black.
    def true_to_model(self, tool):
        g = self.game
        inks, screens, error = g.model_screens(tool)
        if error:
            self.fail(error)
            return
        if len(screens) != len(g.seen):
            self.fail(f"the recording has {len(screens)} keys, the script sent {len(g.seen)}")
            return
        for ((step, compared), shot), may in zip(g.seen, screens):
            if not compared:
                continue
            faults = [self.unlike(shot, model, inks) for model in may]
            if all(faults):
                # The screen the game last showed before the key.
                self.fail(f"after {step}: {faults[0]}")
                return

    # Where the terminal's screen differs from one of the model's, or None.
    def unlike(self, shot, model, inks):
        g = self.game
        for y, (row, (text, attrs)) in enumerate(zip(shot, model)):
            for x, c in enumerate(row):
                a = int(attrs[2 * x:2 * x + 2], 16)
                fg, bg, bold, dim, underline, reverse = inks[a & 0x0F]
                glyph = " " if not g.colours and a & 0x0F == 0 else text[x]
                want_attrs = tuple(bool(v) and has for v, has in zip(
                    (bold, dim, underline, reverse, a & 0x80), g.has))
                have_attrs = (c.bold, c.italics, c.underscore, c.reverse, c.strikethrough)
                for theme in ("white", "black"):
                    want = self.seen(glyph, g.colour_name(fg, "setaf"),
                                     g.colour_name(bg, "setab"), want_attrs, theme)
                    # The clock on row 25 may tick between the key and the screen kept.
                    have = self.seen(c.data if y < 24 or not text[x].isdigit() else text[x],
                                     c.fg, c.bg, have_attrs, theme)
                    if have != want:
                        return (f"(default background {theme}) cell ({x + 1}, {y + 1}) shows "
                                f"{have}, the model {want}")
        return None

    def no_default_colours(self, step):
        if not self.game.colours:
            return
        for y, row in enumerate(self.game.snapshot()):
            for x, c in enumerate(row):
                if c.bg == "default" or look(c)[0] == "default":
                    self.fail(f"after {step}: cell ({x + 1}, {y + 1}) in the terminal's "
                              f"default colours {look(c)}")
                    return

    # Two looks that a player tells apart: another colour, or another attribute; on a
    # terminal with colours bold alone is not enough, as many draw it in the same colour.
    def apart(self, a, b):
        if not self.game.colours:
            return look(a)[2:] != look(b)[2:]
        return (a.fg, a.italics, a.underscore, a.reverse) != (b.fg, b.italics, b.underscore,
                                                                 b.reverse)

    # The board's cursor frame (where the cursor's look is) stands apart from every other
    # cell's frame.
    def cursor_frame_apart(self, step, strict=True):
        cells = [c for row in self.game.snapshot()[:24] for c in row if c.data in BOX]
        cursor = [c for c in cells if c.data in "╔╗╚╝═║"]
        cursor = cursor if len(cursor) == 12 else None
        frames = {}
        for c in cells:
            frames.setdefault(look(c), []).append(c)
        # The cursor frame is the one frame of twelve cells in a look of its own.
        own = [cs for cs in frames.values() if len(cs) == 12]
        if cursor is not None:
            own = [cursor]
        if not own:
            # While a loss is shown, frames in the cursor's look stand around the mines.
            if strict:
                self.fail(f"after {step}: no cursor frame of its own look")
            return
        frame = own[0][0]
        for c in cells:
            if look(c) != look(frame) and not self.apart(c, frame):
                self.fail(f"after {step}: the cursor frame {look(frame)} does not stand apart "
                          f"from a cell's frame {look(c)}")
                return


def play(program, tool, term, locale):
    home = tempfile.mkdtemp(prefix="gorvel-matrix-")
    g = Game(program, term, locale, home)
    check = Check(g)
    steps = 0

    def key(k, name, wait=None, frame=False, limit=5.0, settle=QUIET_S, strict=True, model=True):
        nonlocal steps
        steps += 1
        g.key(k, settle, name, model)
        if wait:
            end = time.monotonic() + limit
            while not g.shows(wait) and time.monotonic() < end:
                g.read()
            if not g.shows(wait):
                check.fail(f"after {name}: no {wait!r}")
                raise Abandoned
        check.no_default_colours(name)
        if frame:
            check.cursor_frame_apart(name, strict)

    def lose(until):
        # Uncovers cells until the round is lost on a mine (or the clock, which runs twice as
        # fast, runs out), then ends the wait after it.
        right, left, down = "\x1b[C", "\x1b[D", "\x1b[B"
        moves = ([right] * 15 + [down] + [left] * 15 + [down]) * 4
        end = time.monotonic() + 90
        k = 0
        while time.monotonic() < end:
            # The loss is shown step by step.
            key("\r", "Enter on a cell", settle=0.4, frame=True, strict=False)
            if g.shows(until):
                return
            key(moves[k % len(moves)] if g.shows("Velden") else "x", "a key", settle=0.4)
            k += 1
            if g.shows(until):
                return
        check.fail("the round never ended")
        raise Abandoned

    try:
        g.read(settle=0.5)
        # The ring of stars on the title is drawn on the real clock, the key comes within one
        # of its ticks: the title before the key is not compared.
        key("x", "a key on the title", "Druk op 1-4", model=False)
        key("2", "2 in the menu", "naast elkaar")
        key("4", "4")
        key("\x7f", "Backspace", "naast elkaar")
        key("2\r", "2 Enter", "onder elkaar")
        key("2\r", "2 Enter", "2 x 2 = 4")
        menu = g.snapshot()
        if not check.apart(menu[4][17], menu[6][17]):
            check.fail("the option in force and the greyed one look the same")
        key("\r", "Enter in the menu", "Velden: 0/4", frame=True)
        key("\r", "Enter: the practice round won", "Velden: 0/80", frame=True)
        key("\x1b[A", "Up", frame=True)
        key("\x1b[D", "Left", frame=True)
        key(" ", "Space: a flag", "Gorvel: 1/10", frame=True)
        key(" ", "Space: the flag off", "Gorvel: 0/10", frame=True)
        key("\x1b[6~", "PgDn", frame=True)
        key("\x1b[5~", "PgUp", frame=True)
        key("\x1b[F", "End", frame=True)
        key("\x1b[H", "Home", frame=True)
        lose("Druk op 1-4|Velden: 0/1[0-9][0-9]")
        if g.shows("Velden: 0/1[0-9][0-9]"):
            # The whole field opened: the next level instead of a loss.
            key("\x1b", "Esc")
            os.waitpid(g.pid, 0)
            g.pid = None
            check.true_to_model(tool)
            return check.faults, steps
        board = g.snapshot()
        frames = {look(c) for row in board[:24] for c in row if c.data in BOX}
        key("1", "1 in the menu", "Druk op 1-4")
        key("\r", "Enter in the menu", "Velden: 0/128", frame=True)
        lose("Geef je naam|Nog een keer")
        if g.shows("Geef je naam"):
            key("Ann", "a name")
            key("\x7f", "Backspace in the name")
            key("a\r", "Enter after the name", "Nog een keer")
        key("j", "j", "Druk op 1-4")
        key("\r", "Enter in the menu", "Velden: 0/128", frame=True)
        key("\t", "Tab: the overview picture")
        # The overview picture is no text screen: it is not compared.
        key("x", "a key after the picture", "Velden: 0/128", frame=True, model=False)
        key("\x1a", "Ctrl-Z", "Velden: 0/128", frame=True, model=None)
        steps += 1
        g.resize(20, 60)
        if not g.shows("Esc: stoppen"):
            check.fail("the too-small notice does not say how to leave")
        check.no_default_colours("a resize to 60 x 20")
        g.resize(25, 80)
        check.no_default_colours("the resize back to 80 x 25")
        check.cursor_frame_apart("the resize back")
        g.key(b"\x1b", 0, "Esc")
        _, status = os.waitpid(g.pid, 0)
        g.pid = None
        if os.WEXITSTATUS(status) != 1:
            check.fail(f"Esc: exit status {os.WEXITSTATUS(status)}")
        if len(frames) < 3:
            check.fail(f"the lost practice board shows its cells in {len(frames)} looks only")
        check.true_to_model(tool)
    except Abandoned:
        pass
    finally:
        if g.pid:
            g.end()
        else:
            os.close(g.fd)
        if not os.environ.get("MATRIX_KEEP"):
            shutil.rmtree(home, ignore_errors=True)
    return check.faults, steps


def run(program, tool, term, locale):
    if os.system(f"infocmp {term} >/dev/null 2>&1") != 0:
        return [f"{term}: no terminfo entry (install ncurses-term)"], 0, 0
    start = time.monotonic()
    faults, steps = play(program, tool, term, locale)
    return faults, steps, time.monotonic() - start


def main():
    program = os.path.abspath(sys.argv[1])
    tool = os.path.abspath(sys.argv[2])
    wanted = sys.argv[3:]
    failed = False
    chosen = [t for t in TERMINALS if not wanted or t[0] in wanted]
    # Three games at once: each waits on its program most of the time.
    with concurrent.futures.ProcessPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(run, [program] * len(chosen), [tool] * len(chosen),
                                 *zip(*chosen)))
    for (term, locale), (faults, steps, took) in zip(chosen, results):
        if faults:
            failed = True
            print(f"FAIL: {term} ({locale}), {len(faults)} faults:")
            for f in faults[:3]:
                print("  " + f.replace("\n", "\n  | "))
        else:
            print(f"ok: {term} ({locale}): {steps} keys, {took:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

"""A terminal screen that follows a program's output, and the least an ideal writer sends for a
change of it.

The screen is pyte's, with two things a curses program relies on that pyte lacks: REP (CSI n b,
repeat the last glyph n times) and the bright colours 90-97 and 100-107 as colours of their own
(pyte turns them into bold). Colours are kept as palette indices where the program named one.
"""

import pyte
import pyte.graphics

NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
PALETTE = {hexa: k for k, hexa in reversed(list(enumerate(pyte.graphics.FG_BG_256)))}


class Screen(pyte.Screen):
    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.last_glyph = None

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_glyph = data[-1]

    def repeat_last(self, *params, private=False):
        count = params[0] if params and params[0] else 1
        if self.last_glyph is not None:
            self.draw(self.last_glyph * count)

    def select_graphic_rendition(self, *attrs, private=False):
        if private:
            return
        # The bright colours by their palette number, not as bold.
        plain = []
        for a in attrs:
            if 90 <= a <= 97:
                plain += [38, 5, a - 90 + 8]
            elif 100 <= a <= 107:
                plain += [48, 5, a - 100 + 8]
            else:
                plain.append(a)
        super().select_graphic_rendition(*plain)


class ByteStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


def colour_index(colour):
    """The palette number of a colour as pyte keeps it; None for the terminal's default."""
    if colour == "default":
        return None
    if colour in NAMES:
        return NAMES.index(colour)
    return PALETTE.get(colour, 16)


def colour_code(index, base):
    """The shortest SGR parameter that selects palette colour `index` (base 30 or 40)."""
    if index is None:
        return "%d" % (base + 9)
    if index < 8:
        return "%d" % (base + index)
    if index < 16:
        return "%d" % (base + 60 + index - 8)
    return "%d;5;%d" % (base + 8, index)


FLAGS = (("bold", "1", "22"), ("italics", "3", "23"), ("underscore", "4", "24"),
         ("reverse", "7", "27"), ("strikethrough", "9", "29"))


def look(char):
    """What an SGR sets for a cell: the colours by index and the flags."""
    return (colour_index(char.fg), colour_index(char.bg)) + tuple(
        bool(getattr(char, name)) for name, _, _ in FLAGS)


PLAIN = (None, None) + (False,) * len(FLAGS)


def sgr_cost(old, new):
    """The bytes of the shortest SGR sequence that goes from look `old` to `new`: the changes
    alone, or a reset and what differs from the plain look."""
    if old == new:
        return 0

    def params(frm, to):
        out = []
        if to[0] != frm[0]:
            out.append(colour_code(to[0], 30))
        if to[1] != frm[1]:
            out.append(colour_code(to[1], 40))
        for k, (_, on, off) in enumerate(FLAGS):
            if to[2 + k] != frm[2 + k]:
                out.append(on if to[2 + k] else off)
        return out

    change = params(old, new)
    reset = params(PLAIN, new)
    return min(3 + len(";".join(change)), 3 + len(";".join(["0"] + reset)) - (0 if reset else 1))


def move_cost(cx, cy, x, y, gap_bytes):
    """The bytes of the cheapest way from (cx, cy) to (x, y): a full address, a column or line
    address, relative moves, carriage return and line feed, or (`gap_bytes`, when not None) the
    gap rewritten with the glyphs already there. cx is the width after the last column is
    written (the cursor waits there to wrap)."""
    if (cx, cy) == (x, y):
        return 0

    def number(n):
        return "" if n == 1 else str(n)

    best = len("\x1b[%s;%sH" % (number(y + 1) if y else "", number(x + 1) if x else "")
               ) if x or y else 3
    if x == 0:
        best = min(best, len("\x1b[%sH" % number(y + 1)) if y else 3)

    def horizontal(frm, to):
        if frm == to:
            return 0
        options = [len("\x1b[%sG" % number(to + 1)),
                   1 + (0 if to == 0 else len("\x1b[%sC" % number(to)))]
        if frm < 80:
            if to > frm:
                options.append(len("\x1b[%sC" % number(to - frm)))
            else:
                options.append(len("\x1b[%sD" % number(frm - to)))
                if frm - to <= 3:
                    options.append(frm - to)  # backspaces
        return min(options)

    if y == cy:
        best = min(best, horizontal(cx, x))
        if gap_bytes is not None:
            best = min(best, gap_bytes)
    else:
        dy = y - cy
        vertical = min(len("\x1b[%sd" % number(y + 1)),
                       len("\x1b[%s%s" % (number(abs(dy)), "B" if dy > 0 else "A")))
        if 0 < dy <= 3:
            vertical = min(vertical, dy)  # line feeds
        best = min(best, vertical + horizontal(cx, x))
    return best


def ideal_bytes(before, cursor, after, after_cursor):
    """The cells that changed from `before` to `after` (rows of pyte chars), and the least an
    ideal writer sends for them: starting at `cursor` (x, y, look) it visits the changed cells
    in order, each time by the cheapest move or by rewriting a short gap, changes colours and
    flags (the background included) only where they differ, writes the glyphs' UTF-8 bytes,
    and leaves a visible cursor where the program left it (`after_cursor`: x, y, hidden)."""
    cx, cy, current = cursor
    changed, total = 0, 0
    rows, cols = len(after), len(after[0])
    for y in range(rows):
        for x in range(cols):
            cell = after[y][x]
            if before[y][x] == cell:
                continue
            changed += 1
            gap = None
            if y == cy and cx < x <= cx + 8:
                cells = after[y][cx:x]
                if all(look(c) == current for c in cells):
                    gap = sum(len(c.data.encode()) for c in cells)
            total += move_cost(cx, cy, x, y, gap)
            want = look(cell)
            total += sgr_cost(current, want)
            current = want
            total += len(cell.data.encode())
            cx, cy = x + 1, y
    ax, ay, hidden = after_cursor
    if changed and not hidden:
        total += move_cost(cx, cy, ax, ay, None)
    return changed, total

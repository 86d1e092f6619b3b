#!/usr/bin/python3
"""The benchmark's screen and ideal writer: what they read from a stream, and the bytes they
count as the least a change needs."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    import screen
except ImportError:
    screen = None


def fed(data, before=None):
    s = screen.Screen(80, 25)
    stream = screen.ByteStream(s)
    if before:
        stream.feed(before)
    cells = [[s.buffer[y][x] for x in range(80)] for y in range(25)]
    c = s.cursor
    cursor = (c.x, c.y, screen.look(c.attrs))
    stream.feed(data)
    after = [[s.buffer[y][x] for x in range(80)] for y in range(25)]
    return cells, cursor, after, (s.cursor.x, s.cursor.y, s.cursor.hidden), s


@unittest.skipIf(screen is None, "needs python3-pyte")
class ScreenTest(unittest.TestCase):
    def test_rep_repeats_the_last_glyph(self):
        # ncurses sends runs of one glyph as REP; read as nothing, they left cells unchanged.
        *_, s = fed(b"\x1b[2;1Hab\x1b[4bc\x1b[b")
        self.assertEqual("".join(s.buffer[1][x].data for x in range(9)), "abbbbbcc ")

    def test_bright_colours_are_colours_not_bold(self):
        *_, s = fed(b"\x1b[91mx\x1b[104my")
        self.assertEqual(screen.look(s.buffer[0][0])[:3], (9, None, False))
        self.assertEqual(screen.look(s.buffer[0][1])[:3], (9, 12, False))

    def test_ideal_bytes(self):
        hidden = b"\x1b[?25l"
        cases = [
            # (what the screen had, the change, the ideal writer's bytes)
            ("one glyph at the cursor", hidden, b"a", 1),
            ("a glyph far off: a full address", hidden, b"\x1b[10;20Hx", 8 + 1),
            ("the next line's start: CR LF", hidden + b"\x1b[3;80Hq",
             b"\x1b[4;1Hz", 2 + 1),
            ("a short gap rewritten, not addressed", hidden + b"abcdefgh",
             b"\x1b[1;1Hx\x1b[1;4Hy", 1 + 1 + 2 + 1),
            ("a background change counts", hidden + b"\x1b[1;1Hx", b"\x1b[1;1H\x1b[44mx",
             1 + 5 + 1),
            ("a colour kept costs once", hidden, b"\x1b[38;5;200mab", 11 + 2),
            ("a change back to plain is a reset", hidden + b"\x1b[1;7;38;5;200mab",
             b"\x1b[1;1H\x1b[0mxy", 1 + 3 + 2),
            ("a visible cursor is put back", b"", b"\x1b[5;5Hx\x1b[1;1H", 6 + 1 + 3),
            ("no change, no bytes", hidden + b"abc", b"\x1b[1;1Habc", 0),
        ]
        for name, before, data, want in cases:
            with self.subTest(name):
                b, cursor, a, after_cursor, _ = fed(data, before)
                _, got = screen.ideal_bytes(b, cursor, a, after_cursor)
                self.assertEqual(got, want)


if __name__ == "__main__":
    unittest.main()

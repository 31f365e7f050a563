#!/usr/bin/env python3
"""Checks of the measuring instruments: the terminal emulator and the least-bytes count.

    python3 bench/vt_test.py

A wrong emulator would make every screen-based figure wrong without anyone noticing, so
each control it follows is checked against what a terminal shows for it.
"""

from __future__ import annotations

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pty_harness import bottom_frame_row, window_done  # noqa: E402
from vt import Pen, Terminal, changed_cells, minimum_update_bytes  # noqa: E402

try:
    import pyte
except ImportError:
    # Debian's package, for a Python of its own that does not look there.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import pyte
    except ImportError:
        pyte = None


def screen_after(*chunks: bytes, columns: int = 20, rows: int = 5) -> Terminal:
    term = Terminal(columns, rows)
    for chunk in chunks:
        term.feed(chunk)
    return term


# (output, row, expected text of that row, stripped on the right), on a screen of 20 x 5
SCREEN_CASES = [
    (b"\x1b[2;3Hab", 1, "  ab"),
    (b"abc\rX", 0, "Xbc"),
    (b"abcdef\x1b[1;3H\x1b[K", 0, "ab"),
    (b"abcdef\x1b[1;3H\x1b[1K", 0, "   def"),
    (b"abcdef\x1b[1;2H\x1b[2X", 0, "a  def"),
    (b"abcdef\x1b[1;2H\x1b[2P", 0, "adef"),
    (b"abcdef\x1b[1;2H\x1b[2@", 0, "a  bcdef"),
    (b"x\x1b[4b", 0, "xxxxx"),
    (b"ab\x1b[3Cc\x1b[2Dd", 0, "ab  dc"),
    (b"\x1b(0lqk\x1b(Bq", 0, "┌─┐q"),
    ("╔═╗ é".encode(), 0, "╔═╗ é"),
    (b"\x1b]0;title\x07ok", 0, "ok"),
    (b"\x1b[5;1Hbottom\n", 3, "bottom"),  # a line feed on the last row scrolls
    (b"top\x1b[2;4r\x1b[4;1Hlow\n", 0, "top"),  # outside the region stays
    (b"top\x1b[2;4r\x1b[4;1Hlow\n", 2, "low"),
    (b"a\r\nb\x1b[1;1H\x1b[L", 1, "a"),  # insert and delete of lines
    (b"a\r\nb\x1b[1;1H\x1b[M", 0, "b"),
    (b"a\r\nb\x1b[S", 0, "b"),  # scroll up and down
    (b"a\x1b[T", 1, "a"),
    (b"\x1b[2;5H\x1b7\x1b[HX\x1b8Y", 1, "    Y"),  # cursor save and restore
    (b"main\x1b[?1049h\x1b[Halt\x1b[?1049l", 0, "main"),  # back from the alternate screen
    # What Ravlo sends an xterm beside its drawing: xterm's own modes saved and restored, a
    # window operation, the questions for the terminal's identity and its colour setting.
    (b"\x1b[?1036s\x1b[?1036h\x1b[?1036rok", 0, "ok"),
    (b"\x1b[22;0;0tok", 0, "ok"),
    (b"\x1b[>cok", 0, "ok"),
    (b"\x1bP$qm\x1b\\ok", 0, "ok"),
]

# What Debian's pyte (0.8) does not follow of the cases above.
PYTE_LACKS = {
    b"x\x1b[4b": "the repeat control, which ncurses sends for a run of one glyph",
    b"main\x1b[?1049h\x1b[Halt\x1b[?1049l": "the alternate screen, which every program here takes",
    b"\x1b(0lqk\x1b(Bq": "the DEC line drawing set in UTF-8, in which dialog draws its boxes",
    b"a\r\nb\x1b[S": "the scroll-up control",
    b"a\x1b[T": "the scroll-down control",
    b"\x1b[?1036s\x1b[?1036h\x1b[?1036rok": "xterm's restore of its modes: it raises",
    b"\x1bP$qm\x1b\\ok": "a device control string: it shows its text",
}


class EmulatorTest(unittest.TestCase):
    def test_screen_text_after_controls(self) -> None:
        for output, row, expected in SCREEN_CASES:
            with self.subTest(output=output):
                self.assertEqual(screen_after(output).row_text(row).rstrip(), expected)

    def test_utf8_split_between_reads(self) -> None:
        glyph = "░".encode()
        self.assertEqual(screen_after(glyph[:1], glyph[1:]).row_text(0)[0], "░")

    def test_wrap_at_the_last_column_waits_for_the_next_glyph(self) -> None:
        term = screen_after(b"\x1b[1;20HA")
        self.assertEqual((term.x, term.y), (19, 0))
        term.feed(b"B")
        self.assertEqual(term.row_text(1)[0], "B")

    def test_alternate_screen_keeps_the_main_one(self) -> None:
        term = screen_after(b"main", b"\x1b[?1049h", b"\x1b[Halt")
        self.assertEqual(term.row_text(0).rstrip(), "alt")
        term.feed(b"\x1b[?1049l")
        self.assertEqual(term.row_text(0).rstrip(), "main")

    def test_sgr_colours_and_attributes(self) -> None:
        cases = [
            (b"\x1b[31;47m", Pen(fg=1, bg=7)),
            (b"\x1b[97;104m", Pen(fg=15, bg=12)),
            (b"\x1b[38;5;200;48;5;17m", Pen(fg=200, bg=17)),
            (b"\x1b[1;7m", Pen(bold=True, reverse=True)),
            (b"\x1b[31;1m\x1b[22;39m", Pen()),
            (b"\x1b[31m\x1b[m", Pen()),
        ]
        for output, pen in cases:
            with self.subTest(output=output):
                self.assertEqual(screen_after(output + b"x").screen[0][0].pen, pen)

    def test_cursor_visibility(self) -> None:
        self.assertFalse(screen_after(b"\x1b[?25l").cursor_visible)
        self.assertTrue(screen_after(b"\x1b[?25l\x1b[?25h").cursor_visible)


@unittest.skipIf(pyte is None, "needs python3-pyte")
class AgainstPyteTest(unittest.TestCase):
    """The same controls through pyte, an emulator kept by others: where it follows them,
    it must show what this one is checked to show."""

    def test_screen_text_as_pyte_shows_it(self) -> None:
        for output, row, expected in SCREEN_CASES:
            with self.subTest(output=output):
                if output in PYTE_LACKS:
                    self.skipTest("pyte does not follow " + PYTE_LACKS[output])
                screen = pyte.Screen(20, 5)
                pyte.ByteStream(screen).feed(output)
                self.assertEqual(screen.display[row].rstrip(), expected)

    def test_cursor_visibility_as_pyte_shows_it(self) -> None:
        for output, hidden in ((b"\x1b[?25l", True), (b"\x1b[?25l\x1b[?25h", False)):
            with self.subTest(output=output):
                screen = pyte.Screen(20, 5)
                pyte.ByteStream(screen).feed(output)
                self.assertEqual(screen.cursor.hidden, hidden)
                self.assertEqual(screen_after(output).cursor_visible, not hidden)


class LeastBytesTest(unittest.TestCase):
    def least(self, before: bytes, change: bytes) -> tuple[int, int]:
        term = screen_after(before + b"\x1b[H")
        old, pen = term.snapshot(), term.pen
        term.feed(change + b"\x1b[H")
        new = term.snapshot()
        return minimum_update_bytes(old, new, pen), changed_cells(old, new)

    def test_least_bytes(self) -> None:
        # (screen before, the change, least bytes, cells changed); the cursor starts and ends
        # at the top left, and shows throughout.
        cases = [
            (b"abc", b"", 0, 0),
            (b"abc", b"X", 1 + 1, 1),  # the glyph, then a backspace
            (b"", b"\x1b[3;5Hxy", 6 + 2 + 3, 2),  # ESC[3;5H, two glyphs, ESC[H
            (b"", b"\x1b[1;3Hx", 2 + 1 + 1, 1),  # two blanks rewritten beat ESC[2C; CR
            (b"", b"\x1b[31;47mx", 8 + 1 + 1, 1),  # one SGR for both colours
            (b"", "\x1b[1;2H░".encode(), 1 + 3 + 1, 1),  # a blank, three bytes, CR
        ]
        for before, change, least, cells in cases:
            with self.subTest(change=change):
                self.assertEqual(self.least(before, change), (least, cells))

    def test_a_hidden_cursor_that_moves_costs_its_move(self) -> None:
        term = screen_after(b"\x1b[?25l")
        old = term.snapshot()
        term.feed(b"\x1b[5;9H")
        self.assertEqual(minimum_update_bytes(old, term.snapshot()), len(b"\x1b[5;9H"))
        self.assertEqual(minimum_update_bytes(term.snapshot(), term.snapshot()), 0)

    def test_showing_the_cursor_costs_its_sequence(self) -> None:
        term = screen_after(b"\x1b[?25l")
        old = term.snapshot()
        term.feed(b"\x1b[?25h")
        self.assertEqual(minimum_update_bytes(old, term.snapshot()), len(b"\x1b[?25h"))


class WindowDoneTest(unittest.TestCase):
    BOX = "┌──────────┐\r\n│  OK      │\r\n└──────────┘".encode()

    def test_a_window_is_done_once_its_bottom_frame_stands(self) -> None:
        term = screen_after(self.BOX)
        self.assertEqual(bottom_frame_row(term, 1, 10), 2)
        self.assertTrue(window_done(["OK"], 10)(term))

    def test_a_window_without_its_bottom_frame_is_not_done(self) -> None:
        half = self.BOX[: self.BOX.rindex(b"\r\n")]
        self.assertFalse(window_done(["OK"], 10)(screen_after(half)))
        self.assertFalse(window_done(["OK"], 13)(screen_after(self.BOX)))  # too narrow


if __name__ == "__main__":
    unittest.main()

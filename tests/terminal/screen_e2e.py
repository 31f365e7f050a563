"""Ravlo's screen in every kind of terminal (tmux): the focus and the active window show
whatever the locale and colours, and a larger terminal shows the screen centred, with the
mouse hitting what it points at.

Run: python3 screen_e2e.py path/to/ravlo [CASE...] (exits 77 without tmux); --list names
the cases.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import cases  # noqa: E402
import pane_svg  # noqa: E402
import ravlo_e2e  # noqa: E402

PROGRAM = None

# Every kind of terminal: UTF-8 or not, with 16, 8 or no colours.
LOCALES = ("C.UTF-8", "C")
COLOURS = (
    ("16 colours", {"term": "xterm-256color", "env": {"RAVLO_COLORS": "16"}}),
    ("8 colours", {"term": "xterm", "env": {}}),
    ("no colours", {"term": "vt100", "env": {}}),
)
# A cell of the main window's left frame that the options dialog leaves uncovered.
MAIN_FRAME_CELL = (14, 5)


def screen(session, columns=80, rows=25):
    return pane_svg.cells(session.capture(colours=True), columns, rows)


def settled(session, columns=80, rows=25):
    """The screen once the program has drawn all that the keys so far ask."""
    session.settle()
    return screen(session, columns, rows)


def changed(session, before):
    return session.wait_until(lambda: (lambda now: now if now != before else None)(
        screen(session)), timeout=5, what="the screen to change")


def crop(lines, left, top):
    return [line[left:left + 80] for line in lines[top:top + 25]]


class ScreenTest(unittest.TestCase):
    def setUp(self):
        self.game_dir = self.enterContext(ravlo_e2e.game_directory("DOOM.EXE", "DOOM2.EXE"))

    def start(self, env=None, **terminal):
        session = ravlo_e2e.start(PROGRAM, self.game_dir, env=env, **terminal)
        self.addCleanup(session.close)
        return session

    def test_focus_and_active_window_show_in_every_terminal(self):
        for lang in LOCALES:
            for name, terminal in COLOURS:
                with self.subTest(lang=lang, colours=name):
                    s = self.start(env={"LANG": lang, **terminal["env"]}, term=terminal["term"])
                    s.wait_for("Select Game:")
                    about = settled(s)
                    s.send_keys("Tab")  # from DOOM to DOOM II
                    changed(s, about)
                    s.send_keys("M-d")
                    s.wait_for("Starting for:")
                    x, y = MAIN_FRAME_CELL
                    active = settled(s)[y][x]
                    s.send_keys("M-o")  # the options dialog goes over the main window
                    s.wait_for("Set Turbo scale")
                    inactive = settled(s)[y][x]
                    self.assertEqual(active.glyph in "║│", True, active)
                    self.assertNotEqual(active, inactive)

    def test_without_colour_every_selection_differs_by_more_than_bold(self):
        # A focused list's selected row, a text box's selected text and the saved-game
        # dialog's highlighted slot: reverse video against plain, not bold alone.
        for name, terminal in (("mono", {"env": {"RAVLO_COLORS": "mono"}}),
                               ("vt100", {"term": "vt100", "env": {}})):
            with self.subTest(terminal=name):
                s = self.start(env=terminal["env"], **({"term": terminal["term"]}
                                                        if "term" in terminal else {}))
                s.wait_for("Select Game:")
                s.send_keys("M-d")
                s.wait_for("Starting for:")

                def cells_of(text, lines=None):
                    screen_now = settled(s)
                    rows = ["".join(cell.glyph for cell in row) for row in screen_now]
                    y = next(i for i, row in enumerate(rows) if text in row)
                    x = rows[y].index(text)
                    return screen_now, x, y

                def differs(a, b, what):
                    self.assertNotEqual(a.reverse, b.reverse, f"{name}: {what}: {a} / {b}")

                s.send_keys("M-k", "Down", "Down")  # the second skill, in the focused list
                s.wait_for("NITEMARE")
                screen_now, x, y = cells_of("HEY, NOT TOO ROUGH")
                differs(screen_now[y][x], screen_now[y + 1][x], "the list's selected row")
                s.send_keys("M-f")
                s.wait_gone("NITEMARE")

                s.send_keys("M-o")
                s.wait_for("Set Turbo scale")
                s.send_keys("M-o")  # the saved-game dialog: slot #1 is highlighted
                screen_now, x, y = cells_of("Save game slot #1")
                differs(screen_now[y][x], screen_now[y + 1][x], "the highlighted slot")
                s.send_keys("M-f")
                s.wait_gone("Save game slot #6")

                s.send_keys("M-r")  # the record dialog's text box has the focus
                s.wait_for("Record Demo")
                s.send_text("abc")
                s.wait_for("abc")
                s.send_keys("S-Left", "S-Left")  # "bc" selected
                screen_now, x, y = cells_of("abc")
                differs(screen_now[y][x], screen_now[y][x + 1], "the text box's selected text")
                self.assertEqual(screen_now[y][x + 1].reverse, screen_now[y][x + 2].reverse)
                s.close()

    def test_about_and_main_window_without_utf8(self):
        s = self.start(env={"LANG": "C"})
        s.wait_for("Select Game:")
        about = settled(s)
        # The frames are the terminal's line drawing: the About window's top corner and line.
        top = "".join(cell.glyph for cell in about[1])
        self.assertIn("┌──", top)
        self.assertIn(" About ", top)
        self.assertNotIn("?", "".join(cell.glyph for row in about for cell in row))
        s.send_keys("M-m")  # DOOM II
        s.wait_for("Starting for:")
        main = settled(s)
        text = ["".join(cell.glyph for cell in row) for row in main]
        self.assertIn("DOOM II", text[6])
        self.assertIn("Run Doom II", text[9])
        # The focused Run button's frame is reversed against the one beside it.
        run, setup = main[8][19], main[8][42]
        self.assertEqual((run.glyph, setup.glyph), ("┌", "┌"))
        self.assertEqual((run.fg, run.bg), (setup.bg, setup.fg))
        s.send_keys("M-x")
        s.wait_for("EXIT Ravlo?")
        s.send_keys("Enter")
        ravlo_e2e.expect_end(s)

    def test_centred_in_a_larger_terminal_and_the_mouse_mapped_back(self):
        reference = self.start()
        reference.wait_for("Select Game:")
        about = settled(reference)
        reference.close()

        s = self.start(width=100, height=40)
        s.wait_for("Select Game:")
        big = settled(s, 100, 40)
        self.assertEqual(crop(big, 10, 7), about)
        margin = [cell for row in big for x, cell in enumerate(row)
                  if not (10 <= x < 90) or not (7 <= big.index(row) < 32)]
        self.assertTrue(all(cell.glyph == " " and pane_svg.shown_colours(cell)[1] == 0
                            for cell in margin))
        # A click on the DOOM II button where it stands in the big terminal.
        lines = s.lines()
        y = max(i for i, line in enumerate(lines) if "DOOM II" in line)  # the button's row
        s.click(lines[y].index("DOOM II") + 2, y)
        s.wait_for("Run Doom II")
        main = crop(settled(s, 100, 40), 10, 7)

        s.resize(90, 30)
        s.wait_until(lambda: crop(screen(s, 90, 30), 5, 2) == main, timeout=5,
                     what="the main window centred again")
        lines = s.lines()
        y = next(i for i, line in enumerate(lines) if "Exit" in line)
        s.click(lines[y].index("Exit"), y)
        s.wait_for("EXIT Ravlo?")
        s.send_keys("Enter")
        ravlo_e2e.expect_end(s)


def setup(program):
    global PROGRAM
    PROGRAM = ravlo_e2e.program_under_test()


if __name__ == "__main__":
    cases.run_unittest(("PROGRAM",), setup)

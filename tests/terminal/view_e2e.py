"""The terminal's cursor and the 24-row view, through every form of the real program (tmux).

The hidden cursor stands on the focused control through each form's whole tab order (the
forms' own rectangles come from ravlo_focus_stops); an 80 x 24 terminal shows a view of the
80 x 25 screen that holds the active window whole, the same cells as a 25-row terminal
shows, and clicks land where they point on both ends of the screen.

Run: python3 view_e2e.py path/to/ravlo path/to/ravlo_focus_stops [CASE...] (exits 77
without tmux); --list names the cases.
"""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import cases  # noqa: E402
import ravlo_e2e  # noqa: E402

PROGRAM = None
# name: ((top, left, height, width), [(name, top, left, height, width, caret, x, y)])
FORMS = {}
FILES = ("DOOM.EXE", "DOOM2.EXE", "MAP01.WAD", "MAP02.WAD", "A.CFG", "OTHER.CFG", "Z.CFG",
         "DEMO1.LMP")

# Every form on one road, with the keys that open it, a text it shows, and the keys that
# close it again (None: it stays for the next step).
DOOM_ROAD = (
    ("GETVER", [], "Select Game:", None),
    ("RAVLO", ["M-d"], "Starting for:", None),
    ("OPTION", ["M-o"], "Set Turbo scale", None),
    ("TURBO", ["M-b"], "Turbo Scale:", ["M-f"]),
    ("NETPLAY", ["M-n"], "Network Players:", ["M-f"]),
    ("LDGAME", ["M-o"], "Save game slot #6", ["M-f"]),
    ("CONFIG", ["M-c"], "Alternate Configuration", ["M-f"]),
    ("PLAYDEMO", ["M-p"], "Select Demo to Play", ["M-f"]),
    ("RECORD", ["M-r"], "Record Demo", ["M-f", "M-f"]),  # then the options dialog too
    ("SKILL", ["M-k"], "NITEMARE", ["M-f"]),
    ("MAP", ["M-m"], "The Shores of Hell", ["M-f"]),
    ("ADDFILE", ["M-a"], "External WAD", ["M-f"]),
    ("exit", ["M-x"], "EXIT Ravlo?", ["Escape"]),
)
DOOM2_ROAD = (
    ("GETVER", [], "Select Game:", None),
    ("RAVLO", ["M-m"], "Starting for:", None),
    ("MAP2", ["M-m"], "Select a mission:", ["M-f"]),
)
ROADS = {"doom": DOOM_ROAD, "doom2": DOOM2_ROAD}
# The 24-row view in colour and UTF-8, and on a terminal without either (whose scroll is a
# line feed and a reverse index, as the linux console's).
VIEWS = {
    "doom": (DOOM_ROAD, {}),
    "doom2": (DOOM2_ROAD, {}),
    "doom_on_vt100_without_utf8": (DOOM_ROAD, {"term": "vt100", "env": {"LANG": "C"}}),
}


def load_forms(tool):
    out = subprocess.run([tool], stdout=subprocess.PIPE, text=True, check=True).stdout
    form = None
    for line in out.splitlines():
        words = line.split()
        if words[0] == "FORM":
            form = words[1]
            FORMS[form] = (tuple(map(int, words[2:6])), [])
        else:
            FORMS[form][1].append((words[1], *map(int, words[2:9])))


def settled(session):
    """The screen and the cursor once the program has drawn all that the keys so far ask."""
    session.settle()
    return session.lines(), session.cursor()


def inside(stop, x, y):
    """The cursor on the stop: on the very cell where the layout gives one (the first letter of
    a check box's or option button's caption), else anywhere on its rectangle."""
    _, top, left, height, width, _, at_x, at_y = stop
    if at_x >= 0:
        return (x, y) == (at_x, at_y)
    return left <= x < left + width and top <= y < top + height


def walk(session, test):
    """The active form's road steps, one by one: yields each form's name once it is up."""
    for name, keys, text, close in test:
        session.send_keys(*keys) if keys else None
        session.wait_for(text)
        yield name
        if close:
            session.send_keys(*close)
            session.wait_gone(text)


class ViewTest(unittest.TestCase):
    def setUp(self):
        self.game_dir = self.enterContext(ravlo_e2e.game_directory(*FILES))

    def start(self, **terminal):
        session = ravlo_e2e.start(PROGRAM, self.game_dir, **terminal)
        self.addCleanup(session.close)
        return session

    def check_tab_order(self, s, name):
        lines, (x, y, shown) = settled(s)
        if name == "exit":
            # The message box's buttons: the cursor on the first cell of each caption.
            row = next(i for i, line in enumerate(lines) if " OK " in line and "Cancel" in line)
            places = [(lines[row].index(" OK ") + 1, row), (lines[row].index("Cancel"), row)]
            for step in range(3):
                self.assertEqual(s.cursor(), (*places[step % 2], False), (name, step, lines))
                s.send_keys("Tab")
                s.wait_until(lambda: s.cursor()[:2] == places[(step + 1) % 2],
                             what=f"the cursor on the exit box's next button ({step})")
            return
        stops = FORMS[name][1]
        first = next((i for i, stop in enumerate(stops) if inside(stop, x, y)), None)
        self.assertIsNotNone(first, f"{name}: the cursor at {x},{y} is on no focus stop")
        for step in range(len(stops) + 1):
            stop = stops[(first + step) % len(stops)]
            where = f"{name} {stop[0]}"
            s.wait_until(lambda: inside(stop, *s.cursor()[:2]), timeout=5,
                         what=f"the cursor on {where}; it is at {s.cursor()}")
            self.assertEqual(s.cursor()[2], bool(stop[5]), where)  # shown only in a text box
            s.send_keys("Tab")

    def check_cursor_follows_the_focus(self, road):
        s = self.start()
        for name in walk(s, road):
            with self.subTest(form=name):
                self.check_tab_order(s, name)

    def check_view_holds_the_active_window(self, road, terminal):
        reference = self.start(**terminal)
        view = self.start(height=24, **terminal)
        offset = 0
        for name, _ in zip(walk(reference, road), walk(view, road)):
            with self.subTest(form=name):
                full, (x, y, shown) = settled(reference)
                lines, cursor = settled(view)
                if name == "exit":
                    top = next(i for i, line in enumerate(full) if "EXIT Ravlo?" in line) - 2
                    bottom = top + 6
                else:
                    top, _, height, _ = FORMS[name][0]
                    bottom = top + height - 1
                # The view moves only when the active window would not show whole.
                if bottom >= offset + 24:
                    offset = bottom - 23
                if top < offset:
                    offset = top
                self.assertEqual(lines, full[offset:offset + 24], f"{name}, view at {offset}")
                self.assertEqual(cursor, (x, y - offset, shown), name)
                if name == "CONFIG":
                    # A resize while the view has moved: the whole screen, then the same
                    # view again.
                    view.resize(80, 25)
                    view.wait_until(lambda: settled(view)[0] == full, timeout=5,
                                    what="the whole screen at 80 x 25")
                    view.resize(80, 24)
                    view.wait_until(lambda: settled(view)[0] == full[1:], timeout=5,
                                    what="the view from row 1 again at 80 x 24")

    def test_clicks_in_the_view_hit_what_they_point_at(self):
        s = self.start(height=24)
        ravlo_e2e.choose_doom(s)
        s.send_keys("M-o")
        s.wait_for("Set Turbo scale")
        s.send_keys("M-c")  # the configuration dialog reaches the screen's last row
        s.wait_for("Alternate Configuration")
        settled(s)
        ravlo_e2e.click_on(s, "OTHER.CFG")  # a one-row target between two others
        s.settle()
        s.send_keys("M-f")
        s.wait_gone("Alternate Configuration")
        s.send_keys("M-f")
        s.wait_gone("Set Turbo scale")
        s.send_keys("M-a")  # the extra WAD dialog starts on the screen's first row
        s.wait_for("External WAD")
        settled(s)
        ravlo_e2e.click_on(s, "MAP02.WAD")
        s.send_keys("M-c")
        s.wait_until(lambda: s.capture().count("MAP02.WAD") >= 2, what="MAP02.WAD in a slot")
        s.send_keys("M-f")
        s.wait_gone("External WAD")
        ravlo_e2e.run_doom(s)
        command = ravlo_e2e.recorded_commands(self.game_dir)[-1]
        self.assertRegex(command, r"-CONFIG \S*\\OTHER\.CFG ")
        self.assertIn("MAP02.WAD", command)
        self.assertNotIn("MAP01.WAD", command)


for road_name, road in ROADS.items():
    setattr(ViewTest, f"test_cursor_follows_the_focus_through_every_form_{road_name}",
            lambda self, road=road: self.check_cursor_follows_the_focus(road))
for view_name, (road, terminal) in VIEWS.items():
    setattr(ViewTest, f"test_80_by_24_shows_a_view_that_holds_the_active_window_{view_name}",
            lambda self, road=road, terminal=terminal:
            self.check_view_holds_the_active_window(road, terminal))


def setup(program, focus_stops):
    global PROGRAM
    PROGRAM = ravlo_e2e.program_under_test()
    load_forms(os.path.abspath(focus_stops))


if __name__ == "__main__":
    cases.run_unittest(("PROGRAM", "FOCUS_STOPS"), setup)

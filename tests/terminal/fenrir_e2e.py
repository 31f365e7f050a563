"""The built ravlo under a real screen reader: Fenrir in its PTY mode (Debian's fenrir, its
emulator Debian's unpatched python3-pyte), headless in tmux, its speech going to a log.

With --screen-reader, a whole road (the About window, the main window, Options with a
tick and the turbo scale, Map, Skill, Add PWAD with two adds and a directory opened, Exit's
message box, Run Setup and back, Exit) is heard word for word: one utterance for each key,
nothing else, and the same words stand on the row of the terminal's cursor, where a
braille display shows them.

Without the mode, the reader's "word at the cursor" on a check box gives its caption, the
first selection in a list is heard, and the reader lives through Run Setup (the hand-over
and the taking back) and hears the setup program.

Run: python3 fenrir_e2e.py path/to/ravlo (exits 77 without fenrir, python3-pyte or tmux).
"""

import os
import string
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import fenrirlib  # noqa: E402
import ravlo_e2e  # noqa: E402

PROGRAM = None

# A stand-in for the setup program that waits for Enter, so that what it says is heard
# before Ravlo takes the terminal back; the Enter is not echoed (a new line that a reader
# would read as "blank").
SETUP = "#!/bin/sh\necho 'Setup ran. Press Enter.'\nstty -echo\nread answer\nstty echo\n"

# Fenrir's default punctuation level ("some", in its punctuation/default.conf): these marks
# are said by their names, the sentence marks and the apostrophe are left to the
# synthesiser, and any other mark is not said.
NAMED_MARKS = {"\\": "backslash", "+": "plus", "-": "dash", "$": "dollar", "~": "tilde",
               "*": "star", "/": "slash", "@": "at"}
KEPT_MARKS = ".,;:?!'"


def as_spoken(words):
    """What a listener hears of `words` (a path, say) from Fenrir."""
    spoken = ""
    for c in words:
        if c in NAMED_MARKS:
            spoken += f" {NAMED_MARKS[c]} "
        elif c in string.punctuation and c not in KEPT_MARKS:
            spoken += " "
        else:
            spoken += c
    return fenrirlib.heard(spoken)


ABOUT = ("About dialog. Ravlo v2.5.a Startup Module. For use with: DOOM or DOOM II by the "
         "Ravlo developers. Sets up the game's launch options in a few dialogs, then runs the "
         "game. Tab, Shift+Tab: go from control to control; Alt+letter: the bright one. Space, "
         "Enter or the mouse: press. Start Ravlo in the game's directory: DOOM.EXE or "
         "DOOM2.EXE must be there. Choose the game below to go on. Select Game: DOOM, button, "
         "1 of 2")


def road(game):
    """The keys of each step and the words they bring: on the screen, and as heard."""
    here = ravlo_e2e.dos_path(game)
    return [
        ([], ABOUT, "About dialog. Ravlo v2.5.a Startup Module. For use with: DOOM or DOOM II "
         "by the Ravlo developers. Sets up the game's launch options in a few dialogs, then "
         "runs the game. Tab, Shift plus Tab: go from control to control; Alt plus letter: "
         "the bright one. Space, Enter or the mouse: press. Start Ravlo in the game's "
         "directory: DOOM.EXE or DOOM2.EXE must be there. Choose the game below to go on. "
         "Select Game: DOOM, button, 1 of 2"),
        (["M-d"], "Ravlo window. Run DOOM, button, 1 of 8", None),
        (["Tab"], "Exit, button, 2 of 8", None),
        (["Tab"], "Ravlo v2.5.a Startup Module. Starting for: DOOM, group, 3 of 8", None),
        (["Tab"], "Options, button, 4 of 8", None),
        (["Enter"], "Options dialog. Finished, button, 1 of 19", None),
        (["Tab"], "Choose A Config File, check box, not checked, 2 of 19", None),
        (["Tab"], "Alternate Deathmatch, check box, not checked, 3 of 19", None),
        (["Tab"], "Deathmatch Game, check box, not checked, 4 of 19", None),
        (["Tab"], "Make Monsters shoot Fast, check box, not checked, 5 of 19", None),
        (["Space"], "checked", None),
        (["M-b"], "Turbo dialog. Finished, button, 1 of 3", None),
        (["Tab"], "Turbo Scale, scroll bar, 1 per cent, 2 of 3", None),
        (["End"], "255 per cent", None),
        (["Left"], "254 per cent", None),
        (["M-f"], "Options dialog. Set Turbo scale, check box, checked, 19 of 19", None),
        (["M-f"], "Ravlo window. Options, button, 4 of 8", None),
        (["M-m"], "Map dialog. Finished, button, 1 of 3", None),
        (["M-t"], "The Shores of Hell, option button, selected, 2 of 3", None),
        (["BTab"], "Maps, list, nothing selected, 9 items", None),
        (["Down"], "E2M1: Deimos Anomaly, 1 of 9", None),
        (["Down"], "E2M2: Containment Area, 2 of 9", None),
        (["Down"], "E2M3: Refinery, 3 of 9", None),
        (["Down"], "E2M4: Deimos Lab, 4 of 9", None),
        (["Down"], "E2M5: Command Center, 5 of 9", None),
        (["M-f"], "Ravlo window. Map, button, 5 of 8", None),
        (["M-k"], "Skill dialog. Skill Level, list, nothing selected, 5 items", None),
        (["Down"], "I'M TOO YOUNG TO DIE, 1 of 5", None),
        (["End"], "NITEMARE, 5 of 5", None),
        (["Up"], "ULTRA-VIOLENCE, 4 of 5", "ULTRA dash VIOLENCE, 4 of 5"),
        (["M-f"], "Ravlo window. Skill, button, 7 of 8", None),
        (["M-a"], "External WAD dialog. Files, list, nothing selected, 2 items", None),
        (["Down"], "ALPHA.WAD, 1 of 2", None),
        (["Down"], "BRAVO.WAD, 2 of 2", None),
        (["M-c"], "Add, button, 7 of 7. Slot 1, BRAVO.WAD", None),
        (["Space"], "Slot 2, BRAVO.WAD", None),
        (["BTab"], "Remove, button, 6 of 7", None),
        (["BTab"], "WAD slots, group, Slot 1, BRAVO.WAD, Slot 2, BRAVO.WAD, 5 of 7", None),
        (["BTab"], "Finished, button, 4 of 7", None),
        (["BTab"], f"Directories, list, {here}, directory, 3 of 4", None),
        (["Down"], f"{here}\\WADS, directory, 4 of 4", None),
        (["Enter"], f"{here}\\WADS, directory, 4 of 6", None),
        (["M-f"], "Ravlo window. Add PWAD, button, 8 of 8", None),
        (["M-x"], "Termination. ! EXIT Ravlo? OK, button", "Termination. EXIT Ravlo? OK, button"),
        (["Tab"], "Cancel, button", None),
        (["Enter"], "Ravlo window. Exit, button, 2 of 8", None),
    ]


class FenrirTest(unittest.TestCase):
    def setUp(self):
        self.game = self.enterContext(ravlo_e2e.game_directory(
            "DOOM.EXE", "ALPHA.WAD", "BRAVO.WAD", "WADS/A/.keep", "WADS/B/.keep"))
        ravlo_e2e.write_script(os.path.join(self.game, "SETUP.EXE"), SETUP)

    def reader(self, *arguments):
        reader = fenrirlib.Reader([PROGRAM, *arguments], cwd=self.game)
        self.addCleanup(reader.close)
        reader.wait_heard(lambda said: said == "Start Fenrir")
        return reader

    def expect_words(self, reader, words, heard, where):
        self.assertEqual(reader.next_heard(), heard if heard else as_spoken(words), where)
        reader.session.wait_until(lambda: reader.words_at_cursor_row() == words, timeout=10,
                                  what=f"{words!r} on the cursor's row ({where})")
        self.assertEqual(reader.session.cursor()[0], 0, where)

    def test_the_mode_says_every_step_of_a_road_and_nothing_else(self):
        r = self.reader("--screen-reader")
        for keys, words, heard in road(self.game):
            if keys:
                r.session.send_keys(*keys)
            self.expect_words(r, words, heard, " ".join(keys) or "start")
        # Run Setup: the setup program is heard, and after it the main window again.
        r.session.send_keys("M-s")
        self.assertEqual(r.next_heard(), "Setup ran. Press Enter.")
        r.session.send_keys("Enter")
        self.expect_words(r, "Ravlo window. Run Setup, button, 6 of 8", None, "back from Setup")
        r.session.send_keys("M-x")
        self.expect_words(r, "Termination. ! EXIT Ravlo? OK, button",
                          "Termination. EXIT Ravlo? OK, button", "Exit again")
        r.session.send_keys("Enter")
        self.assertEqual(r.program_status(), 0)
        self.assertEqual(r.next_heard(), "Quit Fenrir")  # the reader's own, as its shell ends
        self.assertEqual(r.utterances()[r.said:], [])

    def test_without_the_mode_the_cursor_and_the_hand_over_serve_the_reader(self):
        # Without the mode the reader reads each window as its frames come, in as many
        # pieces as the reads of its emulator make: the road goes by the screen, and the
        # reader's words are looked at where one key changes one row.
        r = self.reader()
        s = r.session
        s.wait_for("Select Game:")
        s.send_keys("M-d")
        s.wait_for("Starting for:")
        s.send_keys("M-o")
        s.wait_for("Set Turbo scale")
        for caption in ("Choose A Config File", "Alternate Deathmatch", "Deathmatch Game",
                        "Make Monsters shoot Fast"):
            s.send_keys("Tab")
            s.wait_until(lambda caption=caption: caption in r.cursor_row(),
                         what=f"the cursor on {caption!r}")
        # Control+Down: the reader's "word at the cursor", on the check box's caption.
        r.sync()
        s.send_keys("C-Down")
        self.assertEqual(r.next_heard(), "Make")
        s.send_keys("M-f")
        s.wait_gone("Set Turbo scale")
        s.send_keys("M-m")
        s.wait_for("The Shores of Hell")
        s.send_keys("M-t")
        s.wait_for("E2M9: Fortress of Mystery")
        s.send_keys("BTab")  # into the list, where nothing is selected
        s.wait_until(lambda: "E2M1: Deimos Anomaly" in s.lines()[s.cursor()[1] + 1],
                     what="the cursor on the list's frame, over its first row")
        # The first selection: the cursor moves onto its row, which the reader reads.
        r.sync()
        s.send_keys("Down")
        self.assertEqual(r.next_heard(), "E2M1: Deimos Anomaly")
        s.send_keys("M-f")
        s.wait_gone("The Shores of Hell")
        # Run Setup: the reader lives through the hand-over, hears the setup program, and
        # is there when Ravlo takes the terminal back.
        r.sync()
        s.send_keys("M-s")
        r.wait_heard(lambda said: "Setup ran" in said)
        s.send_keys("Enter")
        s.wait_for("Starting for:")
        r.sync()
        self.assertNotIn("Quit Fenrir", r.utterances())
        s.send_keys("M-x")
        s.wait_for("EXIT Ravlo?")
        s.send_keys("Enter")
        self.assertEqual(r.program_status(), 0)
        r.wait_heard(lambda said: said == "Quit Fenrir")

if __name__ == "__main__":
    fenrirlib.require_fenrir()
    PROGRAM = ravlo_e2e.program_under_test()
    unittest.main(argv=sys.argv[:1], verbosity=2)

"""WADs dropped on the terminal, in the built program in a real terminal (tmux): a terminal
pastes files dragged onto it as their paths. tmux's bracketed paste (paste-buffer -p, which
brackets the text only when the program asked for it) of two shell-quoted paths and a
file:// URI into the Add PWAD dialog fills three slots as the add button would, and the
game gets them after -FILE; a paste of a missing file and a text file says so in one
message; Add with nothing selected rings the bell. A paste in a text box is typed text
(the record dialog's name, which the game gets in capitals). A paste whose end never comes
ends by itself.

Run: python3 paste_e2e.py path/to/ravlo [CASE...] (exits 77 when tmux is missing); --list
names the cases.
"""

import os
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import ravlo_e2e  # noqa: E402


def paste(s, text):
    s.tmux("set-buffer", "-b", "drop", text)
    s.tmux("paste-buffer", "-p", "-d", "-b", "drop", "-t", s.target)


def a_paste_that_never_ends(program):
    """A terminal's bracketed paste whose closing bracket never comes (ESC [ 200 ~ and a
    path): it ends by itself at a pause no paste has, the WAD goes in a slot, and every key
    works again."""
    with ravlo_e2e.game_directory("DOOM.EXE", "OK.WAD") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-a")  # "&Add PWAD"
            s.wait_for("External WAD")
            s.send_bytes(b"\x1b[200~" + os.path.join(game_dir, "OK.WAD").encode())
            s.wait_for("│OK.WAD")
            s.send_keys("M-f")  # "&Finished"
            s.wait_gone("External WAD")
            s.send_keys("C-c")
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Escape")
            s.wait_gone("! EXIT Ravlo?")
            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, "DOOM -FILE OK.WAD -DEVPARM ")


def files_dropped_and_text_pasted(program):
    with ravlo_e2e.game_directory("DOOM.EXE", "ONE.WAD", "MY WADS/TWO.WAD",
                                  "LEVELS/3 & 4.wad") as game_dir:
        one = os.path.join(game_dir, "ONE.WAD")
        two = os.path.join(game_dir, "MY WADS", "TWO.WAD")
        uri = "file://" + game_dir + "/LEVELS/3%20%26%204.wad"
        dos_dir = ravlo_e2e.dos_path(game_dir)
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-a")  # "&Add PWAD"
            s.wait_for("External WAD")
            # Add with nothing selected rings the terminal's bell, and that is all.
            raw = os.path.join(game_dir, "pane.raw")
            s.tmux("pipe-pane", "-o", "-t", s.target, "cat >> " + shlex.quote(raw))
            s.send_keys("M-c")
            s.wait_until(lambda: os.path.exists(raw) and b"\a" in open(raw, "rb").read(),
                         what="the bell")
            paste(s, shlex.quote(one) + " " + shlex.quote(two) + "\n" + uri + "\n")
            # Three slots filled ("│" is the slots' frame; a path too long for its slot shows
            # its end after "..."), ten still "None", and nothing of the paste acted as keys:
            # the dialog is open and no message box came up.
            screen = s.wait_until(
                lambda: (lambda text: text if text.count("│None") == 10 else None)(s.capture()),
                what="three slots filled")
            if ("│ONE.WAD" not in screen or "MY WADS\\TWO.WAD│" not in screen
                    or "3 & 4.wad│" not in screen or "ERROR" in screen):
                raise AssertionError("the paste did not fill three slots:\n" + screen)
            # A paste of a file that is not there and one that is no WAD: one message
            # names both, and no slot changes.
            gone = os.path.join(game_dir, "GONE.WAD")
            notes = os.path.join(game_dir, "MY WADS", "notes.txt")
            paste(s, shlex.quote(gone) + " " + shlex.quote(notes) + "\n")
            screen = s.wait_for("Not added:")
            for line in ("File not found - " + gone, "Not a WAD file - " + notes):
                if line not in screen:
                    raise AssertionError(f"the message does not say {line!r}:\n" + screen)
            s.send_keys("Enter")
            s.wait_gone("Not added:")
            if s.capture().count("│None") != 10:
                raise AssertionError("a slot changed:\n" + s.capture())
            s.send_keys("M-f")
            s.wait_gone("External WAD")

            s.send_keys("M-o", "M-r")  # the record dialog: its text box has the focus
            s.wait_for("Record Demo")
            # Keys sent right behind a paste are not lost: Alt+F follows at once.
            paste(s, "take1\n")
            s.send_keys("M-f")
            s.wait_gone("Record Demo")
            s.send_keys("M-f")
            s.wait_gone("Record A Demo File")
            ravlo_e2e.run_doom(s)
        expected = (f'DOOM -FILE ONE.WAD "{dos_dir}\\MY WADS\\TWO.WAD" '
                    f'"{dos_dir}\\LEVELS\\3 & 4.wad" -DEVPARM -RECORD TAKE1 ')
        ravlo_e2e.expect_last_command(game_dir, expected)


CASES = {case.__name__: case for case in (files_dropped_and_text_pasted, a_paste_that_never_ends)}

if __name__ == "__main__":
    cases.run(CASES, ("PROGRAM",), lambda program: (ravlo_e2e.program_under_test(),))

"""Escape, then the letter, at any speed, in the built program in a real terminal (tmux):
for a terminal where Alt does not reach the program, Escape followed by a letter is
Alt+letter however long the letter takes, in a list (the map dialog's), a text box (the
record dialog's name) and a scroll bar (the turbo dialog's). Each time the letter is F, so
"&Finished" closes the dialog; a letter taken as typing would leave it open.

Run: python3 escape_then_letter_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402

PAUSES = [0.0, 0.05, 0.5, 2.0]


def escape_then_f(s, pause):
    """Escape, `pause` seconds, then F; at 0 both go in one write, as a terminal's Alt+F."""
    if pause == 0:
        s.send_bytes(b"\x1bf")
        return
    s.tmux("send-keys", "-t", s.target, "-H", "1b")
    time.sleep(pause)
    s.send_text("f")


def main():
    program = ravlo_e2e.program_under_test()
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)
            for pause in PAUSES:
                s.send_keys("M-m")  # "&Map"; Tab from "&Finished" to the list
                s.wait_for("Knee Deep in the Dead")
                s.send_keys("Tab")
                escape_then_f(s, pause)
                s.wait_gone("Knee Deep in the Dead")

                s.send_keys("M-o", "M-r")  # the record dialog: its text box has the focus
                s.wait_for("Record Demo")
                escape_then_f(s, pause)
                s.wait_gone("Record Demo")
                s.wait_for("[ ] Record A Demo File")  # the name stayed "*.LMP": no demo

                if "[X] Set Turbo scale" in s.capture():  # ticking it opens the dialog
                    s.send_keys("M-b")
                    s.wait_for("[ ] Set Turbo scale")
                s.send_keys("M-b")  # "Set Tur&bo scale"; Tab to the scroll bar
                s.wait_for("Turbo Scale:")
                s.send_keys("Tab")
                escape_then_f(s, pause)
                s.wait_gone("Turbo Scale:")
                s.send_keys("M-f")  # the options dialog
                s.wait_gone("Record A Demo File")
                print(f"ok: Escape, {int(pause * 1000)} ms, F: in a list, a text box, a scroll bar")
            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, "DOOM -DEVPARM -TURBO  1 ")


if __name__ == "__main__":
    main()

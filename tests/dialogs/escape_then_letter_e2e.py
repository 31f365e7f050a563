"""Escape, then the letter, at any speed, in the built program in a real terminal (tmux):
for a terminal where Alt does not reach the program, Escape followed by a letter is
Alt+letter however long the letter takes, in a list (the map dialog's), a text box (the
record dialog's name) and a scroll bar (the turbo dialog's). Each time the letter is F, so
"&Finished" closes the dialog; a letter taken as typing would leave it open.

Each pause in each place is a case of its own.

Run: python3 escape_then_letter_e2e.py path/to/ravlo [CASE...] (exits 77 when tmux is
missing); --list names the cases.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import ravlo_e2e  # noqa: E402

# The pause between Escape and the letter: the pause is what is tested.
PAUSES = [0.0, 0.05, 0.5, 2.0]


def send_escape_then_f(s, pause):
    """Escape, `pause` seconds, then F; at 0 both go in one write, as a terminal's Alt+F."""
    if pause == 0:
        s.send_bytes(b"\x1bf")
        return
    s.tmux("send-keys", "-t", s.target, "-H", "1b")
    time.sleep(pause)
    s.send_text("f")


def in_the_map_list(s, pause):
    s.send_keys("M-m")  # "&Map"; Tab from "&Finished" to the list
    s.wait_for("Knee Deep in the Dead")
    s.send_keys("Tab")
    send_escape_then_f(s, pause)
    s.wait_gone("Knee Deep in the Dead")


def in_the_record_name(s, pause):
    s.send_keys("M-o", "M-r")  # the record dialog: its text box has the focus
    s.wait_for("Record Demo")
    send_escape_then_f(s, pause)
    s.wait_gone("Record Demo")
    s.wait_for("[ ] Record A Demo File")  # the name stayed "*.LMP": no demo
    s.send_keys("M-f")  # the options dialog
    s.wait_gone("Record A Demo File")


def on_the_turbo_scroll_bar(s, pause):
    s.send_keys("M-o", "M-b")  # "Set Tur&bo scale", ticked, opens; Tab to the scroll bar
    s.wait_for("Turbo Scale:")
    s.send_keys("Tab")
    send_escape_then_f(s, pause)
    s.wait_gone("Turbo Scale:")
    s.send_keys("M-f")  # the options dialog
    s.wait_gone("Record A Demo File")


# Where the letter goes, and the command the game gets after it.
PLACES = (
    (in_the_map_list, "DOOM -DEVPARM "),
    (in_the_record_name, "DOOM -DEVPARM "),
    (on_the_turbo_scroll_bar, "DOOM -DEVPARM -TURBO  1 "),
)


def escape_then_f(program, place, pause, command):
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)
            place(s, pause)
            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, command)


CASES = {f"escape_{int(pause * 1000)}_ms_then_f_{place.__name__}":
         lambda program, place=place, pause=pause, command=command:
         escape_then_f(program, place, pause, command)
         for pause in PAUSES for place, command in PLACES}

if __name__ == "__main__":
    cases.run(CASES, ("PROGRAM",), lambda program: (ravlo_e2e.program_under_test(),))

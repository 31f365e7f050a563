"""Keys alone, in the built program in a real terminal (tmux, 80 x 25): the map dialog's
episode group is one tab stop, and the record dialog's text box takes a new name.

In the map dialog, Alt+T chooses the second episode; Shift+Tab from there reaches the map
list (not the first episode button), where Down selects maps. In the record dialog the typed
name replaces the selected "*.LMP", and Shift+Left selects a character that typing then
replaces. COMSPEC names a stand-in interpreter that records every command it is given; the
last one must be the game's command line.

Run: python3 keyboard_road_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402

EXPECTED = "DOOM -WARP 2 2 -DEVPARM -RECORD DEMO1 "


def main():
    program = ravlo_e2e.program_under_test()
    with ravlo_e2e.game_directory("DOOM.EXE", "OLD.LMP") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)

            s.send_keys("M-m")  # "&Map"
            s.wait_for("The Shores of Hell")
            s.send_keys("M-t")
            s.wait_for("E2M1: Deimos Anomaly")
            s.send_keys("BTab", "Down", "Down")  # into the list, two maps down
            s.send_keys("M-f")
            s.wait_gone("E2M1: Deimos Anomaly")

            s.send_keys("M-o")  # "&Options"
            s.wait_for("[ ] Record A Demo File")
            s.send_keys("M-r")
            s.wait_for("Record Demo")
            s.wait_for("OLD.LMP")  # the demos already there
            s.send_text("demo9")  # over the selected pattern
            s.send_keys("S-Left")
            s.send_text("1")
            screen = s.wait_for("demo1")
            if "*.LMP" in screen or "demo9" in screen:
                raise AssertionError("the typed name did not replace the text:\n" + screen)
            s.send_keys("M-f")
            s.wait_gone("Record Demo")
            s.wait_for("[X] Record A Demo File")
            s.send_keys("M-f")
            s.wait_gone("Record A Demo File")

            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, EXPECTED)
    print("ok: " + EXPECTED)


if __name__ == "__main__":
    main()

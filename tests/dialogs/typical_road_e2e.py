"""The typical road typed into the built program in a real terminal (tmux, 80 x 25).

Alt plus the access keys, Tab, End, arrows, Enter and mouse clicks on list entries take the
program from the About window to the run button; COMSPEC names a stand-in interpreter that
records every command it is given, and the last one must be the game's command line.

Run: python3 typical_road_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402

EXPECTED = "DOOM -WARP 2 5 -SKILL 4 -DEVPARM -FAST -TURBO  150 "


def main():
    program = ravlo_e2e.program_under_test()
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)

            s.send_keys("M-o")  # "&Options"
            s.wait_for("[ ] Make Monsters shoot Fast")
            s.send_keys("M-t")
            s.wait_for("[X] Make Monsters shoot Fast")
            s.send_keys("M-b")  # "Set Tur&bo scale" opens the turbo dialog
            s.wait_for("Turbo Scale: 1%")
            s.send_keys("Tab", "End")  # from the finish button to the scroll bar
            s.wait_for("Turbo Scale:  255%")
            s.send_keys("-N", "105", "Left")
            s.wait_for("Turbo Scale:  150%")
            s.send_keys("M-f")  # back in the options dialog
            s.wait_gone("Turbo Scale:")
            s.wait_for("[X] Set Turbo scale")
            s.send_keys("M-f")
            s.wait_gone("Make Monsters shoot Fast")

            s.send_keys("M-m")  # "&Map"
            s.wait_for("The Shores of Hell")
            s.send_keys("M-t")
            ravlo_e2e.click_on(s, "E2M5: Command Center")
            s.send_keys("M-f")
            s.wait_gone("E2M5: Command Center")

            s.send_keys("M-k")  # "S&kill"
            ravlo_e2e.click_on(s, "ULTRA-VIOLENCE")
            s.send_keys("Tab", "Enter")  # from the list to the finish button
            s.wait_gone("ULTRA-VIOLENCE")

            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, EXPECTED)
    print("ok: " + EXPECTED)


if __name__ == "__main__":
    main()

"""Two WADs and a configuration file chosen in the built program in a real terminal (tmux,
80 x 25), then the game run through a stand-in interpreter named by COMSPEC.

One WAD comes from the game directory, one whose name holds an "&" twice (the name shows as
it is and leaves Alt+C to the add button), one from a subdirectory (its slot shows the path's
end), and the configuration file from another subdirectory, all picked with mouse clicks and
access keys; a WAD made while the dialog is hidden is listed when it is shown again. The stand-in records
every command it is given; the last one must be the game's command line. Then a chosen
configuration file whose directory is deleted before Run Setup: its option is switched off
and the dialog opens on the nearest directory still there.

Run: python3 choosers_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402


def choose_my_config(s):
    """CONFIGS\\MY.CFG chosen in the configuration dialog by clicks, from the main window
    back to it, the option then on."""
    s.send_keys("M-o")  # "&Options"
    s.wait_for("[ ] Choose A Config File")
    s.send_keys("M-c")
    s.wait_for("Alternate Configuration")
    ravlo_e2e.click_on(s, "CONFIGS")
    s.send_keys("Enter")
    ravlo_e2e.click_on(s, "MY.CFG")
    s.send_keys("M-f")
    s.wait_gone("Alternate Configuration")
    s.wait_for("[X] Choose A Config File")
    s.send_keys("M-f")
    s.wait_gone("Choose A Config File")


def wads_and_config(program):
    files = ("DOOM.EXE", "ONE.WAD", "&C.WAD", "LEVELS/TWO.WAD", "CONFIGS/MY.CFG")
    with ravlo_e2e.game_directory(*files) as game_dir:
        two = ravlo_e2e.dos_path(game_dir) + "\\LEVELS\\TWO.WAD"
        config = ravlo_e2e.dos_path(game_dir) + "\\CONFIGS\\MY.CFG"
        expected = f"DOOM -FILE ONE.WAD &C.WAD &C.WAD {two} -DEVPARM -CONFIG {config} "

        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)

            s.send_keys("M-a")  # "&Add PWAD"
            s.wait_for("External WAD")
            ravlo_e2e.click_on(s, "ONE.WAD")
            s.send_keys("M-c")  # "&C->"
            s.wait_until(lambda: s.capture().count("ONE.WAD") >= 2, what="ONE.WAD in a slot")
            ravlo_e2e.click_on(s, "&C.WAD")
            s.send_keys("M-c")
            s.wait_until(lambda: s.capture().count("&C.WAD") >= 2, what="&C.WAD in a slot")
            s.send_keys("M-c")  # the slot showing "&C.WAD" takes no Alt+C
            s.wait_until(lambda: s.capture().count("&C.WAD") >= 3, what="&C.WAD in two slots")
            ravlo_e2e.click_on(s, "LEVELS")
            s.send_keys("Enter")
            ravlo_e2e.click_on(s, "TWO.WAD")
            s.send_keys("M-c")
            s.wait_for("..." + two[-18:])  # the slot shows the path's end, the file's name
            s.send_keys("M-f")
            s.wait_gone("External WAD")
            # Shown again, the dialog lists its directory as it is now.
            open(os.path.join(game_dir, "LEVELS", "NEW.WAD"), "w").close()
            s.send_keys("M-a")
            s.wait_for("NEW.WAD")
            s.send_keys("M-f")
            s.wait_gone("External WAD")

            choose_my_config(s)

            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, expected)
    print("ok: " + expected)


def config_gone_after_setup(program):
    """The chosen configuration file's directory is deleted while the dialogs are put away:
    after Run Setup the option is off, the dialog opens on the nearest directory still there,
    and the game gets no -CONFIG."""
    with ravlo_e2e.game_directory("DOOM.EXE", "CONFIGS/MY.CFG") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)
            choose_my_config(s)

            shutil.rmtree(os.path.join(game_dir, "CONFIGS"))
            s.send_keys("M-s")  # "Run &Setup"
            s.wait_until(lambda: "SETUP.EXE" in ravlo_e2e.recorded_commands(game_dir),
                         what="SETUP.EXE run")
            s.wait_for("Starting for:")
            s.send_keys("M-o")
            s.wait_for("[ ] Choose A Config File")
            s.send_keys("M-c")
            screen = s.wait_for("Alternate Configuration")
            if "CONFIGS" in screen or "MY.CFG" in screen:
                raise AssertionError("the dialog still shows the deleted directory:\n" + screen)
            s.send_keys("M-f")
            s.wait_for("[ ] Choose A Config File")
            s.send_keys("M-f")
            s.wait_gone("Choose A Config File")
            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, "DOOM -DEVPARM ")
    print("ok: config_gone_after_setup")


def main():
    program = ravlo_e2e.program_under_test()
    wads_and_config(program)
    config_gone_after_setup(program)


if __name__ == "__main__":
    main()

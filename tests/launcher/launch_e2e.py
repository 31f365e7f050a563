"""The built program in a real terminal (tmux, 80 x 25): the game started through the
built-in interpreter and through COMSPEC, the end when the executable is missing, and a setup
program that cannot be started, which says why before the main window comes back.

Run: python3 launch_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

# A stand-in game: writes its arguments one per line.
GAME = """#!/bin/sh
for argument in "$@"; do printf '%s\\n' "$argument"; done > '{record}'
"""


def check(condition, message, session=None):
    if not condition:
        screen = "\n" + session.capture() if session else ""
        raise AssertionError(message + screen)


def expect_left(game_dir, kept):
    left = sorted(os.listdir(game_dir))
    check(left == sorted(kept), f"files left in the game directory: {left}")


def built_in_interpreter(program):
    with ravlo_e2e.game_directory() as game_dir, tempfile.TemporaryDirectory() as out:
        record = os.path.join(out, "arguments")
        ravlo_e2e.write_script(os.path.join(game_dir, "DOOM.EXE"), GAME.format(record=record))
        # A data file named like the bare command word is never taken for the program.
        with open(os.path.join(game_dir, "doom"), "w") as f:
            f.write("not a program\n")
        with ravlo_e2e.start(program, game_dir, stand_in=False) as s:  # no COMSPEC
            ravlo_e2e.choose_doom(s)
            ravlo_e2e.run_doom(s)
            expect_left(game_dir, ["DOOM.EXE", "doom"])
            check(os.path.exists(record), "the game was not run", s)
            with open(record) as f:
                arguments = f.read()
            check(arguments == "-DEVPARM\n", f"the game was given {arguments!r}")


def through_comspec(program):
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)
            ravlo_e2e.run_doom(s)
            expect_left(game_dir, ["DOOM.EXE", ravlo_e2e.INTERPRETER_NAME, ravlo_e2e.RECORD_NAME])
        # The stand-in records a command only when it comes after "/C".
        commands = ravlo_e2e.recorded_commands(game_dir)
        check(commands == ["dir DOOM.EXE /b > 184rvls.tmp", "del 184rvls.tmp", "DOOM -DEVPARM "],
              f"the interpreter was given {commands!r}")


def missing_executable(program):
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:  # the other game's
        with ravlo_e2e.start(program, game_dir, stand_in=False) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-m")  # "DOO&M II"
            screen = s.wait_for("! DOOM2.EXE not found in current directory !")
            check("No DOOM II!" in screen, "the message's title is missing", s)
            s.send_keys("Enter")
            ravlo_e2e.expect_end(s)
            expect_left(game_dir, ["DOOM.EXE"])


def interpreter_that_cannot_start(program):
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        # A name with a control sequence in it (one that would clear the screen): the
        # message shows it escaped, never sends it to the terminal.
        missing = os.path.join(game_dir, "no-such-interpreter\x1b[2J")
        with tmuxlib.Session([program], cwd=game_dir, env={"COMSPEC": missing}) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-d")  # the listing needs the interpreter
            ravlo_e2e.expect_end(s, expected_status=1)
            # The message is printed after the terminal is given back, so it stays readable
            # (in the pane's history, once the shell's lines have scrolled it up).
            text = s.tmux("capture-pane", "-p", "-J", "-S", "-100", "-t", s.target)
            check("ravlo: " in text and "no-such-interpreter\\x1B[2J" in text,
                  f"no message naming the interpreter, escaped, in:\n{text}")


def setup_that_cannot_start(program):
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:  # no SETUP.EXE
        with ravlo_e2e.start(program, game_dir, stand_in=False) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-s")  # "Run &Setup"
            screen = s.wait_for("Bad command or file name")
            check("Starting for:" not in screen, "the main window came back under the box", s)
            s.send_keys("Enter")
            s.wait_for("Starting for:")
            s.wait_gone("Bad command or file name")
            s.send_keys("M-x")  # "E&xit"
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            ravlo_e2e.expect_end(s)


def main():
    program = ravlo_e2e.program_under_test()
    for case in (built_in_interpreter, through_comspec, missing_executable,
                 interpreter_that_cannot_start, setup_that_cannot_start):
        case(program)
        print(f"ok: {case.__name__}")


if __name__ == "__main__":
    main()

"""The built program in the demo game directory, where no display exists (as over SSH).

Run Setup hands the terminal to SETUP.EXE, which shows that it was started and waits for
Enter; the main window then comes back. Run DOOM hands it to DOOM.EXE, which shows the
command line it received; after Enter the program ends with status 0 and the terminal's
modes as they were.

A game directory of the user's own, where DOOM2.EXE is a symbolic link to a port, works
the same way: the check finds the link and the game gets the DOOM II command line.

Run: python3 demo_run_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import tmuxlib  # noqa: E402

MAKE_DEMO_DIR = os.path.join(HERE, "..", "..", "scripts", "make-demo-dir")


# Stands in for a source port: records its arguments, one a line.
PORT = """#!/bin/sh
printf '%s\\n' "$@" > '{out}'
"""


def symlinked_port(program, tmp):
    port = os.path.join(tmp, "port")
    received = os.path.join(tmp, "received")
    with open(port, "w") as f:
        f.write(PORT.format(out=received))
    os.chmod(port, 0o755)
    game_dir = os.path.join(tmp, "doom2")
    os.mkdir(game_dir)
    os.symlink(port, os.path.join(game_dir, "DOOM2.EXE"))
    with tmuxlib.Session([program], cwd=game_dir) as s:
        s.wait_for("Select Game:")
        s.send_keys("M-m")  # "DOO&M II"
        s.wait_for("DOOM II")
        s.send_keys("M-m")  # "&Map" opens the mission list
        s.wait_for("Select a mission:")
        s.send_keys("Down", "Down", "Down", "Down", "Down", "Down", "Down")
        s.send_keys("M-f")
        s.wait_gone("Select a mission:")
        s.send_keys("M-d")  # "Run &Doom II"
        status = s.wait_exit()
        if status != 0:
            raise AssertionError(f"exit status {status}\n{s.capture()}")
    with open(received) as f:
        arguments = f.read().split("\n")[:-1]
    if arguments != ["-WARP", "07", "-DEVPARM"]:
        raise AssertionError(f"the port received {arguments!r}")


def main():
    tmuxlib.require_tmux()
    program = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="ravlo-demo-")
    try:
        symlinked_port(program, tmp)
        demo = os.path.join(tmp, "demo")
        subprocess.run(["sh", MAKE_DEMO_DIR, demo], check=True, stdout=subprocess.DEVNULL)
        # The session's environment has no DISPLAY and no WAYLAND_DISPLAY.
        with tmuxlib.Session([program], cwd=demo) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-d")  # "&DOOM"
            s.wait_for("Starting for:")

            s.send_keys("M-s")  # "Run &Setup"
            s.wait_for("SETUP.EXE was started with no arguments.")
            s.wait_for("Press Enter to go back to Ravlo.")
            s.send_keys("Enter")
            s.wait_for("Starting for:")
            if s.exited():
                raise AssertionError("the program ended after the setup program")

            s.send_keys("M-d")  # "Run &DOOM"
            s.wait_for('DOOM.EXE was started with: "-DEVPARM"')
            s.wait_for("Press Enter to end the game; Ravlo ends with it.")
            if s.exited():
                raise AssertionError("the program ended before the game script was answered")
            s.send_keys("Enter")
            status = s.wait_exit()
            if status != 0:
                raise AssertionError(f"exit status {status}\n{s.capture()}")
            if s.stty_after() != s.stty_before():
                raise AssertionError("the terminal's modes were not restored")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("ok: the demo directory's scripts and a symlinked port ran and handed the terminal back")


if __name__ == "__main__":
    main()

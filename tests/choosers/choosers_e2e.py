"""Two WADs and a configuration file chosen in the built program in a real terminal (tmux,
80 x 25), then the game run through a stand-in interpreter named by COMSPEC.

One WAD comes from the game directory, one from a subdirectory, and the configuration file
from another subdirectory, all picked with mouse clicks and access keys. The stand-in records
every command it is given; the last one must be the game's command line.

Run: python3 choosers_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import stat
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

# Records "/C command"; carries out the directory listing and the deletion of the executable
# check and runs nothing else.
INTERPRETER = r"""#!/bin/sh
[ "$1" = "/C" ] || exit 2
printf '%s\n' "$2" >> '{record}'
case "$2" in
  "dir "*)
    set -f; set -- $2
    if [ -f "$2" ]; then printf '%s\r\n' "$2" > "$5"; else : > "$5"; fi ;;
  "del "*)
    rm -f -- "${{2#del }}" ;;
esac
exit 0
"""


def dos_path(host_path):
    """The host path as the program's C: drive shows it."""
    return "C:" + host_path.replace("/", "\\")


def click_on(session, text):
    """Clicks the first cell of `text` where it stands on the screen."""
    session.wait_for(text)
    for y, line in enumerate(session.lines()):
        x = line.find(text)
        if x >= 0:
            session.click(x, y)
            return
    raise AssertionError(f"{text!r} is not on the screen")


def main():
    tmuxlib.require_tmux()
    program = os.path.abspath(sys.argv[1])
    # A short real path, so that the command stays within the interpreter's 124 characters.
    game_dir = os.path.realpath(tempfile.mkdtemp(prefix="rv", dir="/tmp"))
    try:
        run(program, game_dir)
    finally:
        for root, dirs, files in os.walk(game_dir, topdown=False):
            for name in files:
                os.remove(os.path.join(root, name))
            for name in dirs:
                os.rmdir(os.path.join(root, name))
        os.rmdir(game_dir)


def run(program, game_dir):
    for relative in ("DOOM.EXE", "ONE.WAD", "LEVELS/TWO.WAD", "CONFIGS/MY.CFG"):
        path = os.path.join(game_dir, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "w").close()
    record = os.path.join(game_dir, "commands.txt")
    interpreter = os.path.join(game_dir, "stand-in-interpreter")
    with open(interpreter, "w") as f:
        f.write(INTERPRETER.format(record=record))
    os.chmod(interpreter, stat.S_IRWXU)

    two = dos_path(game_dir) + "\\LEVELS\\TWO.WAD"
    config = dos_path(game_dir) + "\\CONFIGS\\MY.CFG"
    expected = f"DOOM -FILE ONE.WAD {two} -DEVPARM -CONFIG {config} "

    with tmuxlib.Session([program], cwd=game_dir, env={"COMSPEC": interpreter}) as s:
        s.wait_for("Select Game:")
        s.send_keys("M-d")  # "&DOOM"
        s.wait_for("Starting for:")

        s.send_keys("M-a")  # "&Add PWAD"
        s.wait_for("External WAD")
        click_on(s, "ONE.WAD")
        s.send_keys("M-c")  # "&C->"
        s.wait_until(lambda: s.capture().count("ONE.WAD") >= 2, what="ONE.WAD in a slot")
        click_on(s, "LEVELS")
        s.send_keys("Enter")
        click_on(s, "TWO.WAD")
        s.send_keys("M-c")
        s.wait_for(two[:21])  # the slot shows what fits
        s.send_keys("M-f")
        s.wait_gone("External WAD")

        s.send_keys("M-o")  # "&Options"
        s.wait_for("[ ] Choose A Config File")
        s.send_keys("M-c")
        s.wait_for("Alternate Configuration")
        click_on(s, "CONFIGS")
        s.send_keys("Enter")
        click_on(s, "MY.CFG")
        s.send_keys("M-f")
        s.wait_gone("Alternate Configuration")
        s.wait_for("[X] Choose A Config File")
        s.send_keys("M-f")
        s.wait_gone("Choose A Config File")

        s.send_keys("M-d")  # "Run &DOOM"
        status = s.wait_exit()
        if status != 0:
            raise AssertionError(f"exit status {status}\n{s.capture()}")
        if s.stty_after() != s.stty_before():
            raise AssertionError("the terminal's modes were not restored")

    with open(record) as f:
        commands = f.read().split("\n")[:-1]
    if not commands or commands[-1] != expected:
        raise AssertionError(f"recorded {commands!r}, expected last {expected!r}")
    print("ok: " + expected)


if __name__ == "__main__":
    main()

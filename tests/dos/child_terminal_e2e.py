"""The built program in a real terminal (tmux): a program run by the built-in interpreter gets
the terminal as its standard streams, runs in the current directory with Ctrl+C at its
default, and Ctrl+C during the game ends the game but not the launcher, which then ends
normally with the terminal restored.

Run: python3 child_terminal_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import stat
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

# A stand-in game: reports what it was given, then waits to be interrupted.
GAME = """#!/bin/sh
streams=""
[ -t 0 ] && streams="$streams stdin-terminal"
[ -t 1 ] && streams="$streams stdout-terminal"
[ -t 2 ] && streams="$streams stderr-terminal"
{{
  for s in $streams; do echo "$s"; done
  echo "cwd $(pwd)"
  grep '^SigIgn:' /proc/$$/status
}} > '{record}'
sleep 30
echo not-interrupted >> '{record}'
"""


def check(condition, message, session=None):
    if not condition:
        screen = "\n" + session.capture() if session else ""
        raise AssertionError(message + screen)


def interrupted_game(program):
    with tempfile.TemporaryDirectory() as game_dir, tempfile.TemporaryDirectory() as out:
        record = os.path.join(out, "record")
        game = os.path.join(game_dir, "DOOM.EXE")
        with open(game, "w") as f:
            f.write(GAME.format(record=record))
        os.chmod(game, stat.S_IRWXU)
        with tmuxlib.Session([program], cwd=game_dir) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-d")  # "&DOOM"
            s.wait_for("Starting for:")
            s.send_keys("M-d")  # "Run &DOOM"
            deadline = time.monotonic() + 10
            while not (os.path.exists(record) and "SigIgn" in open(record).read()):
                check(time.monotonic() < deadline, "the game did not start", s)
                time.sleep(0.05)
            s.send_keys("C-c")
            status = s.wait_exit()
            check(status == 0, f"the launcher ended with status {status}", s)
            check(s.stty_after() == s.stty_before(), "the terminal modes were not restored")

        lines = open(record).read().splitlines()
        for stream in ("stdin", "stdout", "stderr"):
            check(f"{stream}-terminal" in lines, f"the game's {stream} was not the terminal")
        real_dir = os.path.realpath(game_dir)
        check(f"cwd {real_dir}" in lines, f"the game did not run in {real_dir}: {lines}")
        ignored = int(next(line for line in lines if line.startswith("SigIgn:")).split()[1], 16)
        check(not ignored & (1 << 1), "the game started with Ctrl+C ignored")
        check(not ignored & (1 << 2), "the game started with Ctrl+\\ ignored")
        check("not-interrupted" not in lines, "Ctrl+C did not reach the game")
        check(sorted(os.listdir(game_dir)) == ["DOOM.EXE"], "files were left behind")


def main():
    tmuxlib.require_tmux()
    interrupted_game(os.path.abspath(sys.argv[1]))
    print("ok: interrupted_game")


if __name__ == "__main__":
    main()

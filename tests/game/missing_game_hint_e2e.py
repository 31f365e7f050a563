"""Where the game directory lacks the game's executable, Ravlo says after its message how
to make one: one line on standard error naming ravlo-gamedir, once the terminal is given
back, and only when ravlo-gamedir is installed beside it.

The built ravlo runs in tmux in an empty directory, as it is built (ravlo-gamedir beside
it) and as a copy alone in a directory of its own; standard error goes to a file.

Run: python3 missing_game_hint_e2e.py path/to/ravlo
Exits 77 (skipped) when tmux is missing.
"""

import os
import shlex
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

HINT = ("ravlo: no DOOM2.EXE here; ravlo-gamedir DIR makes a game directory DIR for an "
        "installed source port (see ravlo-gamedir(1))\n")


def stderr_of(program, game_dir, errors):
    """Runs `program` in `game_dir`, chooses DOOM II and accepts the message; what it left
    on standard error."""
    command = ["sh", "-c", f"exec {shlex.quote(program)} 2>{shlex.quote(errors)}"]
    with tmuxlib.Session(command, cwd=game_dir) as s:
        s.wait_for("Select Game:")
        s.send_keys("M-m")  # "DOO&M II"
        s.wait_for("! DOOM2.EXE not found in current directory !")
        s.send_keys("Enter")
        ravlo_e2e.expect_end(s)
    with open(errors) as f:
        return f.read()


def main():
    tmuxlib.require_tmux()
    program = os.path.abspath(sys.argv[1])
    if not os.access(os.path.join(os.path.dirname(program), "ravlo-gamedir"), os.X_OK):
        raise SystemExit(f"no ravlo-gamedir beside {program}: build it first")
    with tempfile.TemporaryDirectory() as tmp:
        game_dir = os.path.join(tmp, "game")
        os.mkdir(game_dir)
        said = stderr_of(program, game_dir, os.path.join(tmp, "beside.txt"))
        if said != HINT:
            raise SystemExit(f"with ravlo-gamedir beside it, ravlo said {said!r}, not {HINT!r}")
        alone = os.path.join(tmp, "alone", "ravlo")
        os.mkdir(os.path.dirname(alone))
        shutil.copy2(program, alone)
        said = stderr_of(alone, game_dir, os.path.join(tmp, "alone.txt"))
        if said != "":
            raise SystemExit(f"without ravlo-gamedir beside it, ravlo said {said!r}")
    print("ok: the hint names ravlo-gamedir only where it is installed")


if __name__ == "__main__":
    main()

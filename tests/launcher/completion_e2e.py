"""The bash completion files, loaded by bash-completion on demand from where they are
installed, completing in an interactive bash in a real terminal (tmux): ravlo's options
and saved names, ravlo-gamedir's options, ports, IWAD names, files and directories.

Run: python3 completion_e2e.py SOURCE_DIR (exits 77 without tmux or bash-completion).
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

SOURCE = os.path.abspath(sys.argv[1])
LOADER = "/usr/share/bash-completion/bash_completion"

# What is typed, and what the line must then read (Tab completes a single candidate).
CASES = [
    ("ravlo --pr", "ravlo --print "),
    ("ravlo --print --rem", "ravlo --print --remember"),
    ("ravlo --sc", "ravlo --screen-reader "),
    ("ravlo --remember=f", "ravlo --remember=fast "),
    ("ravlo --forget=f", "ravlo --forget=fast "),
    ("ravlo --remember f", "ravlo --remember fast "),
    ("ravlo --forget c", "ravlo --forget co.op "),
    ("ravlo --remember --pr", "ravlo --remember --print "),
    ("ravlo --print=s", "ravlo --print=sh "),
    ("ravlo --print d", "ravlo --print dos "),
    ("ravlo --remember=c", "ravlo --remember=co.op "),
    ("ravlo-gamedir --l", "ravlo-gamedir --list "),
    ("ravlo-gamedir --port cr", "ravlo-gamedir --port crispy-doom "),
    ("ravlo-gamedir --doom2 pl", "ravlo-gamedir --doom2 plutonia "),
    ("ravlo-gamedir --doom sha", "ravlo-gamedir --doom shareware "),
    ("ravlo-gamedir --list --v", "ravlo-gamedir --list --verbose "),
    ("ravlo-gamedir --doom le", "ravlo-gamedir --doom levels.WAD "),
    ("ravlo-gamedir --port dsda-doom W", "ravlo-gamedir --port dsda-doom WADS/"),
    ("ravlo-gamedir --port=cr", "ravlo-gamedir --port=crispy-doom "),
    ("ravlo-gamedir --port pr", "ravlo-gamedir --port prboom-plus "),
    ("ravlo-gamedir --doom2=pl", "ravlo-gamedir --doom2=plutonia "),
    ("ravlo-gamedir --doom=le", "ravlo-gamedir --doom=levels.WAD "),
    ("ravlo-gamedir --port=dsda-doom W", "ravlo-gamedir --port=dsda-doom WADS/"),
]


def check(condition, message, session=None):
    if not condition:
        raise AssertionError(message + ("\n" + session.capture() if session else ""))


def completed(session, expected):
    """The line under the cursor reads "$ " + expected, the cursor just after it (so that a
    trailing blank counts)."""
    x, y, _ = session.cursor()
    line = "$ " + expected
    return session.lines()[y].rstrip() == line.rstrip() and x == len(line)


def main():
    tmuxlib.require_tmux()
    if not os.path.exists(LOADER):
        print("skip: bash-completion is not installed")
        sys.exit(tmuxlib.SKIP)
    with tempfile.TemporaryDirectory() as top:
        # Installed as a package installs them: share/bash-completion/completions/NAME.
        completions = os.path.join(top, "share", "bash-completion", "completions")
        os.makedirs(completions)
        for name in ("ravlo", "ravlo-gamedir"):
            os.symlink(os.path.join(SOURCE, "packaging", "bash-completion", name),
                       os.path.join(completions, name))
        game = os.path.join(top, "my game")
        os.makedirs(os.path.join(game, "WADS"))
        open(os.path.join(game, "levels.WAD"), "w").close()
        open(os.path.join(game, "notes.txt"), "w").close()
        state = os.path.join(top, "state")
        os.makedirs(os.path.join(state, "ravlo"))
        # The last two being written, by this Ravlo and by an older one.
        for name in ("fast", "co.op", "slow~new-Ab3dE9", "slower~new"):
            open(os.path.join(state, "ravlo", "my_game.0123456789abcdef." + name), "w").close()
        # Ravlo names a directory by its bytes: each byte of "é" is a "_" of its own, also
        # where the shell's locale reads it as one letter.
        french = os.path.join(top, "jeu é")
        os.makedirs(french)
        for kept in ("jeu___.0123456789abcdef.mine", "jeu__.0123456789abcdef.other"):
            open(os.path.join(state, "ravlo", kept), "w").close()
        env = {"XDG_DATA_DIRS": os.path.join(top, "share"), "XDG_STATE_HOME": state,
               "PS1": "$ ", "INPUTRC": "/dev/null", "LC_ALL": "C.UTF-8"}
        with tmuxlib.Session(["bash", "--norc", "--noprofile", "-i"], cwd=game, env=env,
                             width=120) as s:
            s.wait_for("$")
            s.send_text(f". {LOADER}; complete -p ravlo || echo not-yet\n")
            s.wait_for("not-yet")  # loaded on demand, at the first completion
            s.send_keys("C-l")
            s.wait_until(lambda: s.lines()[0].rstrip() == "$", what="a clear line")
            for typed, expected in CASES:
                s.send_text(typed)
                s.send_keys("Tab")
                s.wait_until(lambda: completed(s, expected),
                             what=f"{typed!r} to complete as {expected!r}")
                s.send_keys("C-u")
                s.send_keys("C-l")
                s.wait_until(lambda: s.lines()[0].rstrip() == "$", what="a clear line")
            # The names offered: never a file still being written.
            s.send_text('echo "[$(_ravlo_saved_names | tr "\\n" " ")]"\n')
            s.wait_for("[co.op fast ]")
            s.send_text('cd ../jeu*; echo "<$(_ravlo_saved_names | tr "\\n" " ")>"; cd - >/dev/null\n')
            s.wait_for("<mine >")
            s.send_text("complete -p ravlo ravlo-gamedir\n")
            screen = s.wait_for("complete -F _ravlo_gamedir ravlo-gamedir")
            check("complete -F _ravlo ravlo" in screen, "ravlo's completion is not loaded", s)
    print(f"ok: {len(CASES)} completions")


if __name__ == "__main__":
    main()

"""The built program in a real terminal (tmux, 80 x 25): the game started through the
built-in interpreter and through COMSPEC, and the end when the executable is missing.

Run: python3 launch_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import stat
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

# A stand-in game: writes its arguments one per line.
GAME = """#!/bin/sh
for argument in "$@"; do printf '%s\\n' "$argument"; done > '{record}'
"""

# A stand-in command interpreter: records each "/C command" it is given and carries out the
# bare listing and the deletion of the executable check; runs nothing else.
INTERPRETER = r"""#!/bin/sh
printf '%s|%s\n' "$1" "$2" >> '{record}'
case "$2" in
  "dir "*)
    set -f; set -- $2
    if [ -f "$2" ]; then printf '%s\r\n' "$2" > "$5"; else : > "$5"; fi ;;
  "del "*)
    rm -f -- "${{2#del }}" ;;
esac
exit 0
"""


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU)


def read(path):
    with open(path) as f:
        return f.read()


def check(condition, message, session=None):
    if not condition:
        screen = "\n" + session.capture() if session else ""
        raise AssertionError(message + screen)


def expect_clean_end(s, game_dir, kept):
    status = s.wait_exit()
    check(status == 0, f"exit status {status}", s)
    check(s.stty_after() == s.stty_before(), "the terminal modes were not restored")
    left = sorted(os.listdir(game_dir))
    check(left == sorted(kept), f"files left in the game directory: {left}")


def choose_doom_and_run(s):
    s.wait_for("Select Game:")
    s.send_keys("M-d")  # "&DOOM"
    s.wait_for("Starting for:")
    s.send_keys("M-d")  # "Run &DOOM"


def built_in_interpreter(program):
    with tempfile.TemporaryDirectory() as game_dir, tempfile.TemporaryDirectory() as out:
        record = os.path.join(out, "arguments")
        write_script(os.path.join(game_dir, "DOOM.EXE"), GAME.format(record=record))
        with tmuxlib.Session([program], cwd=game_dir) as s:  # no COMSPEC
            choose_doom_and_run(s)
            expect_clean_end(s, game_dir, ["DOOM.EXE"])
            check(os.path.exists(record), "the game was not run", s)
            arguments = read(record)
            check(arguments == "-DEVPARM\n", f"the game was given {arguments!r}")


def through_comspec(program):
    with tempfile.TemporaryDirectory() as game_dir, tempfile.TemporaryDirectory() as out:
        record = os.path.join(out, "commands")
        interpreter = os.path.join(out, "interpreter")
        write_script(interpreter, INTERPRETER.format(record=record))
        open(os.path.join(game_dir, "DOOM.EXE"), "w").close()
        with tmuxlib.Session([program], cwd=game_dir, env={"COMSPEC": interpreter}) as s:
            choose_doom_and_run(s)
            expect_clean_end(s, game_dir, ["DOOM.EXE"])
            commands = read(record).splitlines()
            check(commands == ["/C|dir DOOM.EXE /b > 184rvls.tmp", "/C|del 184rvls.tmp",
                               "/C|DOOM -DEVPARM "], f"the interpreter was given {commands!r}")


def missing_executable(program):
    with tempfile.TemporaryDirectory() as game_dir:
        open(os.path.join(game_dir, "DOOM.EXE"), "w").close()  # the other game's
        with tmuxlib.Session([program], cwd=game_dir) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-m")  # "DOO&M II"
            screen = s.wait_for("! DOOM2.EXE not found in current directory !")
            check("No DOOM II!" in screen, "the message's title is missing", s)
            s.send_keys("Enter")
            expect_clean_end(s, game_dir, ["DOOM.EXE"])


def interpreter_that_cannot_start(program):
    with tempfile.TemporaryDirectory() as game_dir:
        open(os.path.join(game_dir, "DOOM.EXE"), "w").close()
        missing = os.path.join(game_dir, "no-such-interpreter")
        with tmuxlib.Session([program], cwd=game_dir, env={"COMSPEC": missing}) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-d")  # the listing needs the interpreter
            status = s.wait_exit()
            check(status == 1, f"exit status {status}", s)
            check(s.stty_after() == s.stty_before(), "the terminal modes were not restored")
            # The message is printed after the terminal is given back, so it stays readable
            # (in the pane's history, once the shell's lines have scrolled it up).
            text = s.tmux("capture-pane", "-p", "-S", "-100", "-t", s.target)
            check("ravlo: " in text and "no-such-interpreter" in text,
                  f"no message naming the interpreter in:\n{text}")


def main():
    tmuxlib.require_tmux()
    program = os.path.abspath(sys.argv[1])
    for case in (built_in_interpreter, through_comspec, missing_executable,
                 interpreter_that_cannot_start):
        case(program)
        print(f"ok: {case.__name__}")


if __name__ == "__main__":
    main()

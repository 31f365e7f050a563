"""What the end-to-end tests of the built ravlo share: a game directory, a stand-in command
interpreter that records what it is asked to run, ravlo started in tmux (tmuxlib), and the
steps at the start and the end of every road through the forms.

    sys.path.insert(0, "<repo>/tests/e2e")
    import ravlo_e2e
    program = ravlo_e2e.program_under_test()        # argv[1]; exits 77 without tmux
    with ravlo_e2e.game_directory("DOOM.EXE", "LEVELS/TWO.WAD") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:    # a tmuxlib.Session
            ravlo_e2e.choose_doom(s)                # past the About window
            s.send_keys("M-k")                      # tmuxlib: keys, text, waits, capture
            ravlo_e2e.click_on(s, "Finished")       # the first cell of a text on the screen
            ravlo_e2e.run_doom(s)                   # Run DOOM: status 0, terminal restored
        ravlo_e2e.expect_last_command(game_dir, "DOOM -DEVPARM ")

The stand-in interpreter and its record live in the game directory: it appends each
"/C command" it is given to the record, carries out the bare directory listing and the
deletion of the executable check, and runs nothing else.
"""

import contextlib
import os
import shutil
import stat
import sys
import tempfile

import tmuxlib

INTERPRETER_NAME = "stand-in-interpreter"
RECORD_NAME = "commands.txt"

RECORDING_INTERPRETER = r"""#!/bin/sh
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


def program_under_test():
    """The ravlo binary named on the command line; ends the test as skipped without tmux."""
    tmuxlib.require_tmux()
    return os.path.abspath(sys.argv[1])


def write_script(path, text):
    """Writes an executable script."""
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU)


@contextlib.contextmanager
def game_directory(*files):
    """A new directory holding the empty `files` (relative paths; their subdirectories are
    made), removed afterwards. Its real path is short, so that command lines naming files in
    it stay within the interpreter's 124 characters."""
    game_dir = os.path.realpath(tempfile.mkdtemp(prefix="rv", dir="/tmp"))
    try:
        for relative in files:
            path = os.path.join(game_dir, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w").close()
        yield game_dir
    finally:
        shutil.rmtree(game_dir)


def write_stand_in(game_dir):
    """The recording stand-in interpreter, written into `game_dir`; returns its path."""
    interpreter = os.path.join(game_dir, INTERPRETER_NAME)
    write_script(interpreter,
                 RECORDING_INTERPRETER.format(record=os.path.join(game_dir, RECORD_NAME)))
    return interpreter


def dos_path(host_path):
    """The host path as the program's C: drive shows it."""
    return "C:" + host_path.replace("/", "\\")


def start(program, game_dir, stand_in=True, env=None, **terminal):
    """ravlo started in tmux in `game_dir`, with COMSPEC naming the recording stand-in; with
    stand_in=False, COMSPEC is left as it is, so that the built-in interpreter runs the
    commands, and nothing is added to the directory. `env` adds to the environment;
    `terminal` (width, height, term) goes to tmuxlib.Session."""
    if not stand_in:
        return tmuxlib.Session([program], cwd=game_dir, env=env, **terminal)
    interpreter = write_stand_in(game_dir)
    return tmuxlib.Session([program], cwd=game_dir, env={"COMSPEC": interpreter, **(env or {})},
                           **terminal)


def click_on(session, text):
    """Clicks the first cell of `text` where it stands on the screen."""
    session.wait_for(text)
    for y, line in enumerate(session.lines()):
        x = line.find(text)
        if x >= 0:
            session.click(x, y)
            return
    raise AssertionError(f"{text!r} is not on the screen")


def choose_doom(session):
    """Chooses DOOM in the About window and waits for the main window."""
    session.wait_for("Select Game:")
    session.send_keys("M-d")  # "&DOOM"
    session.wait_for("Starting for:")


def expect_end(session, expected_status=0):
    """The program must end with `expected_status` and the terminal's modes as they were."""
    status = session.wait_exit()
    if status != expected_status:
        raise AssertionError(f"exit status {status}\n{session.capture()}")
    if session.stty_after() != session.stty_before():
        raise AssertionError("the terminal's modes were not restored")


def run_doom(session):
    """Presses Run DOOM; the program must end with status 0 and the terminal's modes as
    they were."""
    session.send_keys("M-d")  # "Run &DOOM"
    expect_end(session)


def recorded_commands(game_dir):
    """Every command the stand-in interpreter was given, in order."""
    with open(os.path.join(game_dir, RECORD_NAME)) as f:
        return f.read().split("\n")[:-1]


def expect_last_command(game_dir, expected):
    """The last command the stand-in was given must be `expected`."""
    commands = recorded_commands(game_dir)
    if not commands or commands[-1] != expected:
        raise AssertionError(f"recorded {commands!r}, expected last {expected!r}")

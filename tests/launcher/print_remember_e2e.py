"""--print and --remember in the built program in a real terminal (tmux, 80 x 25).

--print: the command line goes through a pipe, into a file and into a shell variable while
the screen is drawn on the terminal; the stand-in game must not run; Exit prints nothing
and ends with status 1; Run Setup still runs Setup; without --print a standard output that
is not a terminal is still refused.

--remember: choices made in one run come back in the next (the same command line), a file
deleted in between is left out and its option switched off, a corrupt state file starts
fresh and says so, two names keep two sets, --forget removes one; the names in the lines
said at exit are escaped. Without --remember the program touches no file of its own
(strace).

Run: python3 print_remember_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

# A stand-in game or setup program that leaves a mark when it runs.
MARKER = """#!/bin/sh
printf '%s\\n' "$*" >> '{mark}'
"""


def check(condition, message, session=None):
    if not condition:
        screen = "\n" + session.capture() if session else ""
        raise AssertionError(message + screen)


def read(path):
    with open(path) as f:
        return f.read()


def shell_session(program, game_dir, line, env=None, **extra):
    """`line` run by sh in tmux, with RAVLO standing for the program."""
    script = f"RAVLO={shlex.quote(program)}; {line}"
    return tmuxlib.Session(["sh", "-c", script], cwd=game_dir, env=env, **extra)


def pane_history(session):
    return session.tmux("capture-pane", "-p", "-J", "-S", "-200", "-t", session.target)


# -- --print ------------------------------------------------------------------------------

def print_cases(program):
    with ravlo_e2e.game_directory() as game_dir, tempfile.TemporaryDirectory() as out:
        mark = os.path.join(out, "ran")
        for name in ("DOOM.EXE", "SETUP.EXE"):
            ravlo_e2e.write_script(os.path.join(game_dir, name), MARKER.format(mark=mark))
        result = os.path.join(out, "result")
        status = os.path.join(out, "status")
        q = shlex.quote

        # Through a pipe, with Options "Make Monsters shoot Fast".
        line = f'{{ "$RAVLO" --print; echo $? > {q(status)}; }} | cat > {q(result)}'
        with shell_session(program, game_dir, line) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-o")
            s.wait_for("Make Monsters shoot Fast")
            s.send_keys("M-t")
            s.wait_for("[X] Make Monsters shoot Fast")
            s.send_keys("M-f")
            s.wait_gone("Make Monsters shoot Fast")
            s.send_keys("M-d")
            check(s.wait_exit() == 0, "the shell did not end well", s)
        check(read(result) == "DOOM -DEVPARM -FAST \n", f"through a pipe: {read(result)!r}")
        check(read(status).strip() == "0", f"status {read(status)!r}")
        check(not os.path.exists(mark), "the game ran")

        # Into a file, after Run Setup (which runs).
        line = f'"$RAVLO" --print > {q(result)}; echo $? > {q(status)}'
        with shell_session(program, game_dir, line) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-s")  # "Run &Setup"
            s.wait_until(lambda: os.path.exists(mark), what="Setup to run")
            s.wait_for("Starting for:")
            s.send_keys("M-d")
            s.wait_exit()
        check(read(result) == "DOOM -DEVPARM \n", f"into a file: {read(result)!r}")
        check(read(status).strip() == "0", f"status {read(status)!r}")
        check(read(mark) == "\n", f"something but Setup ran: {read(mark)!r}")
        os.remove(mark)

        # Into a shell variable; Exit prints nothing and ends with status 1.
        line = f'cmd=$("$RAVLO" --print); echo "$?[$cmd]" > {q(result)}'
        with shell_session(program, game_dir, line) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-x")
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            s.wait_exit()
        check(read(result) == "1[]\n", f"after Exit: {read(result)!r}")

        line = f'cmd=$("$RAVLO" --print); echo "$?[$cmd]" > {q(result)}'
        with shell_session(program, game_dir, line) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-m")  # DOOM II, whose executable is missing
            s.wait_for("not found in current directory")
            s.send_keys("Enter")
            s.wait_exit()
        check(read(result) == "1[]\n", f"after a missing game: {read(result)!r}")
        check(not os.path.exists(mark), "the game ran")

        # On a terminal the line comes after the screen is given back.
        line = ('printf "[%s]\\n" "$("$RAVLO" --print)"; read go; '
                '"$RAVLO" --print; echo "status $?"')
        with shell_session(program, game_dir, line, hold=True) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-d")
            s.wait_for("[DOOM -DEVPARM ]")
            s.send_keys("Enter")
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-d")
            s.wait_for("status 0")
            history = pane_history(s).splitlines()
            check("DOOM -DEVPARM" in history[history.index("status 0") - 1],
                  "the line is not printed on the terminal", s)
        check(not os.path.exists(mark), "the game ran")

        # Without --print a standard output that is not a terminal is refused, as before.
        line = f'"$RAVLO" > {q(result)} 2> {q(status)}; echo $? >> {q(status)}'
        with shell_session(program, game_dir, line) as s:
            s.wait_exit()
        check(read(status) == "ravlo: Ravlo needs a terminal on its standard input and "
              "output\n1\n", f"without --print: {read(status)!r}")
        line = f'"$RAVLO" --print >&- 2> {q(status)}; echo $? >> {q(status)}'
        with shell_session(program, game_dir, line) as s:
            s.wait_exit()
        check(read(status) == "ravlo: standard output is closed: there is nowhere to print the "
              "command line\n1\n", f"a closed standard output: {read(status)!r}")
    print("ok: --print through a pipe, a file and $(...)")


# A stand-in game or interpreter that records where it ran and each argument on a line.
RECORDER = """#!/bin/sh
{{ pwd -P; for a in "$@"; do printf '%s\\n' "$a"; done; }} >> '{mark}'
"""


def print_for_shell(program):
    """--print=sh: the line, run by sh from elsewhere, starts the game exactly as Ravlo's
    built-in interpreter does (the host paths, a WAD whose name holds a blank, a quote and a
    "$", in the game directory); under COMSPEC it starts COMSPEC /C with the DOS line, as
    Ravlo does; with no program to start it prints nothing and says why."""
    with ravlo_e2e.game_directory("MY WADS/it's $1.wad") as game_dir, \
            tempfile.TemporaryDirectory() as out:
        mark = os.path.join(out, "ran")
        game = os.path.join(game_dir, "DOOM.EXE")
        ravlo_e2e.write_script(game, RECORDER.format(mark=mark))
        result = os.path.join(out, "result")
        q = shlex.quote

        def choose(s):
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-o")
            s.wait_for("Make Monsters shoot Fast")
            s.send_keys("M-t", "M-f")
            s.wait_gone("Make Monsters shoot Fast")
            s.send_keys("M-a")
            s.wait_for("External WAD")
            ravlo_e2e.click_on(s, "MY WADS")
            s.send_keys("Enter")
            ravlo_e2e.click_on(s, "it's $1.wad")
            s.send_keys("M-c")
            s.wait_for("$1.wad│")
            s.send_keys("M-f")
            s.wait_gone("External WAD")

        def ran():
            text = read(mark)
            os.remove(mark)
            return text

        # The game run by Ravlo, then the printed line run by sh from another directory.
        with ravlo_e2e.start(program, game_dir, stand_in=False) as s:
            choose(s)
            ravlo_e2e.run_doom(s)
        by_ravlo = ran()
        wad = os.path.join(game_dir, "MY WADS", "it's $1.wad")
        check(by_ravlo == f"{game_dir}\n-FILE\n{wad}\n-DEVPARM\n-FAST\n", f"ran {by_ravlo!r}")
        line = f'"$RAVLO" --print=sh > {q(result)}'
        with shell_session(program, game_dir, line) as s:
            choose(s)
            s.send_keys("M-d")
            check(s.wait_exit() == 0, "--print=sh did not end well", s)
        check(not os.path.exists(mark), "the game ran")
        printed = read(result)
        check(printed.startswith(f"(cd '{game_dir}' && exec '{game}' '-FILE' ") and
              printed.endswith(" '-DEVPARM' '-FAST')\n"), f"printed {printed!r}")
        subprocess.run(["sh", "-c", printed], cwd="/", check=True)
        check(ran() == by_ravlo, "the shell form started something else")

        # Under COMSPEC: the interpreter with /C and the DOS line, as Ravlo runs it.
        interpreter = os.path.join(out, "command.sh")
        record = os.path.join(out, "commands")
        ravlo_e2e.write_script(interpreter,
                               ravlo_e2e.RECORDING_INTERPRETER.format(record=record))
        line = f'COMSPEC={q(interpreter)} "$RAVLO" --print sh > {q(result)}'
        with shell_session(program, game_dir, line) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-d")
            check(s.wait_exit() == 0, "--print sh under COMSPEC did not end well", s)
        printed = read(result)
        check(printed == f"(cd '{game_dir}' && exec '{interpreter}' '/C' 'DOOM -DEVPARM ')\n",
              f"under COMSPEC: {printed!r}")
        commands = read(record)  # the executable check's listing
        subprocess.run(["sh", "-c", printed], cwd="/", check=True)
        check(read(record) == commands + "DOOM -DEVPARM \n", "under COMSPEC it started else")

        # The game gone before the run button: nothing printed, status 1, and why.
        line = f'"$RAVLO" --print=sh > {q(result)} 2> {q(mark)}; echo $? >> {q(mark)}'
        with shell_session(program, game_dir, line) as s:
            ravlo_e2e.choose_doom(s)
            os.remove(game)
            s.send_keys("M-d")
            s.wait_exit()
        check(read(result) == "", f"printed {read(result)!r} with no game")
        check(ran() == "ravlo: the command line has no form for sh: Bad command or file name\n"
              "1\n", "with no game")
    print("ok: --print=sh starts what the interpreter would")


# -- --remember ---------------------------------------------------------------------------

FILES = ("DOOM.EXE", "RAVLO.CFG", "MAP01.WAD", "WADS/TWO.WAD")


def make_choices(s, game_dir):
    """Options Fast and a configuration file; skill ULTRA-VIOLENCE; map E2M5; two WADs (the
    interpreter's 124 characters hold no more)."""
    s.send_keys("M-o")
    s.wait_for("Make Monsters shoot Fast")
    s.send_keys("M-t", "M-c")
    s.wait_for("Alternate Configuration")
    ravlo_e2e.click_on(s, "RAVLO.CFG")
    s.send_keys("M-f")
    s.wait_gone("Alternate Configuration")
    s.send_keys("M-f")
    s.wait_gone("Make Monsters shoot Fast")
    s.send_keys("M-k")
    s.wait_for("Skill Level:")
    ravlo_e2e.click_on(s, "ULTRA-VIOLENCE")
    s.send_keys("M-f")
    s.wait_gone("Skill Level:")
    s.send_keys("M-m")
    s.wait_for("The Shores of Hell")
    s.send_keys("M-t")
    ravlo_e2e.click_on(s, "E2M5: Command Center")
    s.send_keys("M-f")
    s.wait_gone("The Shores of Hell")
    s.send_keys("M-a")
    s.wait_for("External WAD")
    ravlo_e2e.click_on(s, "MAP01.WAD")
    s.send_keys("M-c")
    s.wait_until(lambda: s.capture().count("MAP01.WAD") >= 2, what="MAP01.WAD in a slot")
    ravlo_e2e.click_on(s, "WADS")
    s.send_keys("Enter")
    ravlo_e2e.click_on(s, "TWO.WAD")
    s.send_keys("M-c")
    # A slot too narrow for the path shows its end after an ellipsis.
    s.wait_for("..." + (ravlo_e2e.dos_path(game_dir) + "\\WADS\\TWO.WAD")[-18:])
    s.send_keys("M-f")
    s.wait_gone("External WAD")


def remembered_run(program, game_dir, state, arguments, choose=None, notes=(),
                   game_key="Enter"):
    """ravlo with `arguments`; the game is chosen with `game_key` (Enter: the button that
    has the focus, the remembered game's), `choose` makes choices; returns the command the
    game was given."""
    env = {"XDG_STATE_HOME": state}
    interpreter = os.path.join(game_dir, ravlo_e2e.INTERPRETER_NAME)
    with tmuxlib.Session([program, *arguments], cwd=game_dir,
                         env={"COMSPEC": interpreter, **env}) as s:
        s.wait_for("Select Game:")
        s.send_keys(game_key)
        s.wait_for("Starting for:")
        if choose:
            choose(s, game_dir)
        ravlo_e2e.run_doom(s)
        history = pane_history(s)
        for note in notes:
            check(note in history, f"{note!r} was not said", s)
    return ravlo_e2e.recorded_commands(game_dir)[-1]


def remember_cases(program):
    with ravlo_e2e.game_directory(*FILES) as game_dir, tempfile.TemporaryDirectory() as state:
        ravlo_e2e.write_stand_in(game_dir)
        dos = ravlo_e2e.dos_path(game_dir)
        two = dos + "\\WADS\\TWO.WAD"
        chosen = (f"DOOM -FILE MAP01.WAD {two} -WARP 2 5 -SKILL 4 -DEVPARM -FAST "
                  f"-CONFIG {dos}\\RAVLO.CFG ")
        first = remembered_run(program, game_dir, state, ["--remember"], make_choices,
                               notes=["nothing remembered as 'last' for this directory yet; "
                                      "started fresh"])
        check(first == chosen, f"first run: {first!r}")
        kept = os.listdir(os.path.join(state, "ravlo"))
        check(len(kept) == 1 and kept[0].endswith(".last"), f"state files {kept}")
        text = read(os.path.join(state, "ravlo", kept[0]))
        check(f"directory {game_dir}\n" in text and "control OPTION Fast value 1\n" in text
              and f"wad {two}\n" in text, f"the state file holds:\n{text}")

        again = remembered_run(program, game_dir, state, ["--remember"])
        check(again == chosen, f"second run: {again!r}")

        # Files gone in between: left out, their options off, never passed.
        os.remove(os.path.join(game_dir, "WADS", "TWO.WAD"))
        os.remove(os.path.join(game_dir, "RAVLO.CFG"))
        shutil.rmtree(os.path.join(game_dir, "WADS"))
        third = remembered_run(program, game_dir, state, ["--remember"],
                               notes=["the remembered WAD " + two[:30]])
        check(third == "DOOM -FILE MAP01.WAD -WARP 2 5 -SKILL 4 -DEVPARM -FAST ",
              f"after deleting: {third!r}")

        # A corrupt file starts fresh, says so and is replaced at the run.
        path = os.path.join(state, "ravlo", kept[0])
        with open(path, "w") as f:
            f.write("ravlo-remembered 1\nthis is not a line of it\n")
        fresh = remembered_run(program, game_dir, state, ["--remember"],
                               notes=["line 2 is not understood; started fresh"])
        check(fresh == "DOOM -DEVPARM ", f"from a corrupt file: {fresh!r}")
        check("ravlo-remembered 1\n" in read(path) and "line of it" not in read(path),
              "the corrupt file was not replaced")

        # DOOM II remembered: its button has the focus in the About window next time.
        open(os.path.join(game_dir, "DOOM2.EXE"), "w").close()

        def mission(s, _):
            s.send_keys("M-m")
            s.wait_for("Select a mission:")
            ravlo_e2e.click_on(s, "Mission 07: Dead Simple")
            s.send_keys("M-f")
            s.wait_gone("Select a mission:")

        doom2 = remembered_run(program, game_dir, state, ["--remember=two"], mission,
                               game_key="M-m")
        check(doom2 == "DOOM2 -WARP 07 -DEVPARM ", f"DOOM II: {doom2!r}")
        again = remembered_run(program, game_dir, state, ["--remember=two"])
        check(again == doom2, f"DOOM II again, with Enter: {again!r}")

        # Two names keep two sets.
        def fast(s, _):
            s.send_keys("M-o")
            s.wait_for("Make Monsters shoot Fast")
            s.send_keys("M-t", "M-f")
            s.wait_gone("Make Monsters shoot Fast")

        def no_monsters(s, _):
            s.send_keys("M-o")
            s.wait_for("No Monsters")
            s.send_keys("M-m", "M-f")
            s.wait_gone("No Monsters")

        remembered_run(program, game_dir, state, ["--remember=fast"], fast)
        remembered_run(program, game_dir, state, ["--remember=calm"], no_monsters)
        check(remembered_run(program, game_dir, state, ["--remember=fast"]) ==
              "DOOM -DEVPARM -FAST ", "the name 'fast' lost its choices")
        # The name may also be the next word.
        check(remembered_run(program, game_dir, state, ["--remember", "calm"]) ==
              "DOOM -DEVPARM -NOMONSTERS ", "the name 'calm' lost its choices")
        env = dict(os.environ, XDG_STATE_HOME=state)
        subprocess.run([program, "--forget=fast"], cwd=game_dir, env=env, check=True)
        gone = subprocess.run([program, "--forget", "fast"], cwd=game_dir, env=env,
                              capture_output=True, text=True)
        check(gone.returncode == 1 and "nothing is remembered as 'fast'" in gone.stderr,
              f"a second --forget: {gone.returncode} {gone.stderr!r}")
        check(remembered_run(program, game_dir, state, ["--remember=fast"]) ==
              "DOOM -DEVPARM ", "--forget did not forget")
    print("ok: --remember across runs, deleted files, a corrupt file, two names")


def hostile_names_in_notes(program):
    """The lines said at exit name remembered files, whose names may hold anything: a line
    break or an escape sequence in one is shown escaped, one line a note, never sent to the
    terminal as it is."""
    with ravlo_e2e.game_directory("DOOM.EXE", "GONE\nDIR/X.WAD") as game_dir, \
            tempfile.TemporaryDirectory() as state, tempfile.TemporaryDirectory() as out:
        ravlo_e2e.write_stand_in(game_dir)

        def into_the_directory(s, _):
            s.send_keys("M-a")
            s.wait_for("External WAD")
            ravlo_e2e.click_on(s, "GONE?DIR")
            s.send_keys("Enter")
            s.wait_for("X.WAD")
            s.send_keys("M-f")
            s.wait_gone("External WAD")

        remembered_run(program, game_dir, state, ["--remember"], into_the_directory)
        shutil.rmtree(os.path.join(game_dir, "GONE\nDIR"))
        (kept,) = os.listdir(os.path.join(state, "ravlo"))
        with open(os.path.join(state, "ravlo", kept), "a") as f:
            f.write("wad %1B[2J%1B]0;owned%07.WAD\n")
        errors = os.path.join(out, "errors")
        line = f'"$RAVLO" --remember 2> {shlex.quote(errors)}'
        with shell_session(program, game_dir, line, env={"XDG_STATE_HOME": state}) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-x")
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            s.wait_exit()
        dos = ravlo_e2e.dos_path(game_dir)
        expected = (f"ravlo: the remembered directory {dos}\\GONE\\x0ADIR is gone; left out\n"
                    "ravlo: the remembered WAD \\x1B[2J\\x1B]0;owned\\x07.WAD cannot be added; "
                    "left out\n")
        check(read(errors) == expected, f"standard error: {read(errors)!r}")
    print("ok: names in the lines at exit are escaped")


# -- no file of its own without --remember --------------------------------------------------

def traced_paths(program, game_dir, state, arguments):
    with tempfile.TemporaryDirectory() as out:
        trace = os.path.join(out, "trace")
        interpreter = os.path.join(game_dir, ravlo_e2e.INTERPRETER_NAME)
        with tmuxlib.Session(["strace", "-f", "-qq", "-e", "trace=%file", "-o", trace,
                              program, *arguments],
                             cwd=game_dir,
                             env={"COMSPEC": interpreter, "XDG_STATE_HOME": state}) as s:
            s.wait_for("Select Game:", timeout=30)
            s.send_keys("M-d")
            s.wait_for("Starting for:")
            s.send_keys("M-d")
            s.wait_exit(timeout=30)
            home = s.dir
            lines = read(trace).splitlines()
    # What reaches into the home or state directories (terminfo's own look in ~/.terminfo
    # aside), and what makes, renames or removes a file outside the game directory.
    changing = re.compile(r'(?:openat|open)\(.*"([^"]*)".*O_(?:CREAT|WRONLY|RDWR|TRUNC)'
                          r'|(?:mkdir|mkdirat|rename|renameat2?|unlink|unlinkat)\(.*?"([^"]*)"')
    found = []
    for line in lines:
        if (state in line or home in line) and "/.terminfo" not in line:
            found.append(line)
            continue
        match = changing.search(line)
        path = match and (match.group(1) or match.group(2))
        if path and path.startswith("/") and not path.startswith((game_dir, "/dev/")):
            found.append(line)
    return found


def no_files_without_remember(program):
    if shutil.which("strace") is None:
        print("skip: strace is not installed")
        return
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir, \
            tempfile.TemporaryDirectory() as state:
        ravlo_e2e.write_stand_in(game_dir)
        plain = traced_paths(program, game_dir, state, [])
        check(plain == [], "without --remember, ravlo reached for:\n" + "\n".join(plain))
        check(os.listdir(state) == [], f"without --remember the state holds {os.listdir(state)}")
        remembering = traced_paths(program, game_dir, state, ["--remember"])
        check(any("rename" in line for line in remembering),
              "the trace does not show the state file being written")
    print("ok: no file of its own without --remember (strace)")


def main():
    program = ravlo_e2e.program_under_test()
    print_cases(program)
    print_for_shell(program)
    remember_cases(program)
    hostile_names_in_notes(program)
    no_files_without_remember(program)


if __name__ == "__main__":
    main()

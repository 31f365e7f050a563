"""The built program in a real terminal (tmux) under the faults a terminal brings: shrunk to
40 x 10 and grown back while a dialog and a message box are open, hung up by a signal and by
the terminal going away, standard input that is not a terminal, Ctrl+C while the game runs,
file names that hold escape sequences, and a current directory that the DOS view cannot
name. Each keeps the program usable or ends it with the terminal's modes restored and
nothing left in the game directory.

Run: python3 terminal_faults_e2e.py path/to/ravlo [CASE...] (exits 77 when tmux is
missing); --list names the cases.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import process_watch  # noqa: E402
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

UNPASSABLE = "This name cannot be passed to the game."


def check(condition, message, session=None):
    if not condition:
        screen = "\n" + session.capture() if session else ""
        raise AssertionError(message + screen)


def expect_only(game_dir, names):
    """The game directory holds exactly `names` and the stand-in's own two files."""
    left = sorted(n for n in os.listdir(game_dir)
                  if n not in (ravlo_e2e.INTERPRETER_NAME, ravlo_e2e.RECORD_NAME))
    check(left == sorted(names), f"the game directory holds {left}")


def expect_restored(s):
    check(s.stty_after() == s.stty_before(), "the terminal's modes were not restored", s)


def open_addfile_with_unpassable_name(s):
    """The WAD dialog open and, over it, the message that refuses a name."""
    ravlo_e2e.choose_doom(s)
    s.send_keys("M-a")  # "&Add PWAD"
    s.wait_for("External WAD")
    ravlo_e2e.click_on(s, 'say"hi.wad')
    s.send_keys("M-c")  # "&C->"
    s.wait_for(UNPASSABLE)


def shrink_and_grow(program):
    files = ["DOOM.EXE", 'say"hi.wad']
    with ravlo_e2e.game_directory(*files) as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            open_addfile_with_unpassable_name(s)
            s.resize(40, 10)
            s.wait_for("80 x 24")
            s.send_keys("Enter")  # nothing but an end is taken while it is too small
            s.send_bytes(tmuxlib.sgr_mouse(5, 5) + tmuxlib.sgr_mouse(5, 5, release=True))
            s.settle()  # both read, and nothing done
            s.resize(80, 25)
            screen = s.wait_for(UNPASSABLE)
            check("External WAD" in screen and " Exit " in screen,
                  "the forms were not redrawn", s)
            s.send_keys("Enter")  # OK: the message goes, the dialog stays
            s.wait_gone(UNPASSABLE)
            s.send_keys("M-f")  # "&Finished"
            s.wait_gone("External WAD")
            s.send_keys("M-x")  # "E&xit"
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            check(s.wait_exit() == 0, "the program did not end with status 0", s)
            expect_restored(s)
        expect_only(game_dir, files)


def hang_up_by_signal(program):
    files = ["DOOM.EXE", 'say"hi.wad']
    with ravlo_e2e.game_directory(*files) as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            open_addfile_with_unpassable_name(s)
            s.kill("HUP")
            status = s.wait_exit()
            # Ended by the hang-up itself, after putting the terminal back.
            check(status == 128 + 1, f"exit status {status}", s)
            expect_restored(s)
        expect_only(game_dir, files)


def terminal_goes_away(program):
    files = ["DOOM.EXE", 'say"hi.wad']
    with ravlo_e2e.game_directory(*files) as game_dir:
        s = ravlo_e2e.start(program, game_dir)
        try:
            open_addfile_with_unpassable_name(s)
            pid = s.pid()
            wrapper = int(s.tmux("display-message", "-p", "-t", s.target, "#{pane_pid}"))
        finally:
            s.close()  # the tmux server and the pane's terminal go away
        # A zombie counts as ended: the tmux server that would reap the pane's shell is gone.
        ended = process_watch.wait_gone(pid)
        if not ended:
            os.kill(pid, 9)
        # The session's wrapper shell outlives the hang-up by a moment and may still write
        # its record files after close() removed them.
        process_watch.wait_gone(wrapper)
        shutil.rmtree(s.dir, ignore_errors=True)
        check(ended, "the program kept running after its terminal went away")
        expect_only(game_dir, files)


def input_not_a_terminal(program):
    files = ["DOOM.EXE"]
    with ravlo_e2e.game_directory(*files) as game_dir:
        interpreter = os.path.join(game_dir, ravlo_e2e.INTERPRETER_NAME)
        ravlo_e2e.write_script(interpreter, "#!/bin/sh\nexit 0\n")
        command = ["sh", "-c", 'exec "$1" < /dev/null', "sh", program]
        with tmuxlib.Session(command, cwd=game_dir, env={"COMSPEC": interpreter}) as s:
            status = s.wait_exit()
            check(status == 1, f"exit status {status}", s)
            expect_restored(s)
            text = s.tmux("capture-pane", "-p", "-S", "-100", "-t", s.target)
            check("ravlo: " in text and "terminal" in text, f"no message in:\n{text}")
        expect_only(game_dir, files)


# A game that outlives Ctrl+C for a moment and then leaves a mark: the launcher must wait
# for it rather than end under it.
SLOW_GAME = """#!/bin/sh
trap 'echo interrupted > "{mark}"; sleep 0.5; echo done >> "{mark}"; exit 130' INT
echo started > "{mark}"
while :; do sleep 0.1; done
"""


def ctrl_c_while_the_game_runs(program):
    with ravlo_e2e.game_directory() as game_dir:
        mark = os.path.join(game_dir, "..", os.path.basename(game_dir) + ".mark")
        ravlo_e2e.write_script(os.path.join(game_dir, "DOOM.EXE"), SLOW_GAME.format(mark=mark))
        try:
            with tmuxlib.Session([program], cwd=game_dir) as s:  # the built-in interpreter
                ravlo_e2e.choose_doom(s)
                s.send_keys("M-d")  # "Run &DOOM"
                s.wait_until(lambda: os.path.exists(mark), what="the game to start")
                s.send_keys("C-c")
                status = s.wait_exit()
                check(status == 0, f"exit status {status}", s)
                expect_restored(s)
                with open(mark) as f:
                    check(f.read() == "interrupted\ndone\n",
                          "the launcher ended before the game did")
            expect_only(game_dir, ["DOOM.EXE"])
        finally:
            if os.path.exists(mark):
                os.remove(mark)


def escape_sequences_in_names(program):
    files = ["DOOM.EXE", "c\x1b[2J\x1b[H.wad", "t\x1b]2;pwned\x07.wad", "r\x1b[41m.wad"]
    with ravlo_e2e.game_directory(*files) as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            title = s.tmux("display-message", "-p", "-t", s.target, "#{pane_title}")
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-a")  # "&Add PWAD"
            screen = s.wait_for("External WAD")
            for shown in ("c?[2J?[H.wad", "t?]2;pwned?.wad", "r?[41m.wad"):
                check(shown in screen, f"{shown!r} is not shown", s)
            check(" Exit " in screen, "something cleared the screen", s)
            check(s.tmux("display-message", "-p", "-t", s.target, "#{pane_title}") == title,
                  "a file name changed the terminal's title", s)
            s.send_keys("M-f", "M-x")
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            check(s.wait_exit() == 0, "the program did not end with status 0", s)
            expect_restored(s)
        expect_only(game_dir, files)


def started_where_the_dos_view_cannot_reach(program):
    """Started in a directory deleted just before, or in one whose path holds a backslash:
    the check writes nothing anywhere, says why, and OK ends the program."""
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        odd = os.path.join(game_dir, "my\\doom")
        os.mkdir(odd)
        open(os.path.join(odd, "DOOM.EXE"), "w").close()
        in_deleted = 'mkdir gone && cd gone && rmdir "$PWD" && exec "$0"'
        cases = (
            ("backslash", odd, [program], "its path holds a backslash"),
            ("deleted", game_dir, ["sh", "-c", in_deleted, program], "it has been deleted"),
        )
        for name, cwd, command, why in cases:
            with tmuxlib.Session(command, cwd=cwd) as s:
                s.wait_for("Select Game:")
                s.send_keys("M-d")  # "&DOOM"
                screen = s.wait_for("The current directory cannot be used")
                check(why in screen.replace("\n", " "), f"{name}: the cause is not named", s)
                s.send_keys("Enter")
                status = s.wait_exit()
                check(status == 0, f"{name}: exit status {status}", s)
                expect_restored(s)
        expect_only(game_dir, ["DOOM.EXE", "my\\doom"])
        check(os.listdir(odd) == ["DOOM.EXE"], f"the directory holds {os.listdir(odd)}")


MOUSE_FLAGS = ("mouse_standard_flag", "mouse_button_flag", "mouse_any_flag", "mouse_sgr_flag",
               "mouse_utf8_flag")


def mouse_flags(s):
    out = s.tmux("display-message", "-p", "-t", s.target, " ".join(f"#{{{f}}}" for f in MOUSE_FLAGS))
    return dict(zip(MOUSE_FLAGS, map(int, out.split())))


def hostile_entry(directory, term, extra):
    """`term`'s description compiled into `directory` with `extra` put ahead of its smcup."""
    source = subprocess.run(["infocmp", "-x", term], check=True, stdout=subprocess.PIPE,
                            text=True).stdout
    if "smcup=" in source:
        source = source.replace("smcup=", "smcup=" + extra, 1)
    else:
        source += f"\tsmcup={extra},\n"
    subprocess.run(["tic", "-x", "-o", directory, "-"], check=True, input=source, text=True)


def hostile_smcup_turns_on_the_mouse(program):
    """A description whose smcup turns on mouse reporting (1000, and the UTF-8 form): however
    Ravlo ends, the mouse is off again, also where Ravlo sets no mouse mode of its own."""
    with tempfile.TemporaryDirectory() as entries:
        for term in ("xterm-256color", "linux"):
            hostile_entry(entries, term, r"\E[?1000h\E[?1005h")
            for way_out in ("Exit", "TERM"):
                with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
                    with ravlo_e2e.start(program, game_dir, env={"TERMINFO": entries},
                                         term=term, hold=True) as s:
                        ravlo_e2e.choose_doom(s)
                        # tmux keeps the UTF-8 form apart from the mouse modes, which one
                        # reset turns off together: Ravlo's own any-motion mode took 1000's
                        # place where it sets that.
                        s.wait_until(lambda: mouse_flags(s)["mouse_utf8_flag"] == 1,
                                     what=f"{term}: the hostile smcup's mouse mode")
                        if way_out == "Exit":
                            s.send_keys("M-x")  # "E&xit"
                            s.wait_for("! EXIT Ravlo?")
                            s.send_keys("Enter")
                            status, expected = s.wait_exit(), 0
                        else:
                            s.kill("TERM")
                            status, expected = s.wait_exit(), 128 + signal.SIGTERM
                        check(status == expected, f"{term}, {way_out}: exit status {status}", s)
                        expect_restored(s)
                        flags = mouse_flags(s)
                        check(not any(flags.values()),
                              f"{term}, {way_out}: the terminal was left with {flags}", s)


CASES = {case.__name__: case for case in (
    shrink_and_grow, hang_up_by_signal, terminal_goes_away, input_not_a_terminal,
    ctrl_c_while_the_game_runs, escape_sequences_in_names,
    started_where_the_dos_view_cannot_reach, hostile_smcup_turns_on_the_mouse)}

if __name__ == "__main__":
    cases.run(CASES, ("PROGRAM",), lambda program: (ravlo_e2e.program_under_test(),))

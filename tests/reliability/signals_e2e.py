"""The built program in a real terminal (tmux) under every signal that ends a process, and
under a stop and a continue. Whatever the signal, the program ends with that signal's
status, the terminal as it was before (modes, mouse reporting off, the main screen, the
cursor shown), its own listing file removed, and no game left running behind it.

Run: python3 signals_e2e.py path/to/ravlo [CASE...] (exits 77 when tmux is missing); --list
names the cases.
"""

import os
import shlex
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import process_watch  # noqa: E402
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

LISTING = "184rvls.tmp"
MAIN_WINDOW = "Starting for:"


def _ending_signals():
    names = ["HUP", "INT", "QUIT", "ILL", "TRAP", "ABRT", "BUS", "FPE", "USR1", "SEGV", "USR2",
             "PIPE", "ALRM", "TERM", "STKFLT", "XCPU", "XFSZ", "VTALRM", "PROF", "IO", "PWR",
             "SYS"]
    table = [(name, getattr(signal, "SIG" + name)) for name in names
             if hasattr(signal, "SIG" + name)]
    table += [("RTMIN", signal.SIGRTMIN), ("RTMIN+1", signal.SIGRTMIN + 1),
              ("RTMAX", signal.SIGRTMAX)]
    return table


ENDING_SIGNALS = _ending_signals()
# While a child program has the terminal, an interrupt typed there is the child's.
CHILDS_OWN = ("INT", "QUIT")

# Signals that dump core end the program in the game directory: no core file may be left.
NO_CORE = 'ulimit -c 0; exec "$0" "$@"'


def check(condition, message, session=None):
    if not condition:
        screen = "\n" + session.capture() if session else ""
        raise AssertionError(message + screen)


def pane_flags(s):
    """The pane's alternate screen, any-motion and SGR mouse reporting and cursor, as 0/1."""
    out = s.tmux("display-message", "-p", "-t", s.target,
                 "#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}")
    return dict(zip(("alternate", "mouse", "sgr", "cursor"), map(int, out.split())))


GIVEN_BACK = {"alternate": 0, "mouse": 0, "sgr": 0, "cursor": 1}


def taken(s):
    """The program's screen and mouse reporting are on (the cursor is the forms' business)."""
    flags = pane_flags(s)
    return flags["alternate"] == flags["mouse"] == flags["sgr"] == 1


def pane_modes(s):
    """`stty -g` of the pane's terminal, read from outside while the program runs."""
    return subprocess.run(["stty", "-g", "-F", s.pane_tty()], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()


def expect_given_back(s, status, expected):
    check(status == expected, f"exit status {status}, expected {expected}", s)
    check(s.stty_after() == s.stty_before(), "the terminal's modes were not restored", s)
    flags = pane_flags(s)
    check(flags == GIVEN_BACK, f"the terminal was left with {flags}", s)


def expect_only(game_dir, names):
    left = sorted(n for n in os.listdir(game_dir)
                  if n not in (ravlo_e2e.INTERPRETER_NAME, ravlo_e2e.RECORD_NAME))
    check(left == sorted(names), f"the game directory holds {left}")


def kill_if_left(pid_file, game_dir):
    """After a failure: the stand-in child that the program should have waited for is ended,
    so that it writes nothing later. Only a process still working in `game_dir` is ours."""
    try:
        pid = int(open(pid_file).read())
        if os.readlink(f"/proc/{pid}/cwd") == game_dir:
            os.kill(pid, signal.SIGKILL)
    except (OSError, ValueError):
        pass


def signal_with_the_forms_up(program, name, number):
    """The main window is up, the terminal in the program's modes and screen."""
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        interpreter = ravlo_e2e.write_stand_in(game_dir)
        command = ["sh", "-c", NO_CORE, program]
        with tmuxlib.Session(command, cwd=game_dir, env={"COMSPEC": interpreter},
                             hold=True) as s:
            ravlo_e2e.choose_doom(s)
            s.wait_until(lambda: taken(s), what="the program's screen")
            s.kill(number)
            expect_given_back(s, s.wait_exit(), 128 + number)
        expect_only(game_dir, ["DOOM.EXE"])


# The executable check's listing through COMSPEC: the stand-in writes the listing, notes its
# own process id and then waits, as a slow interpreter would, until a signal ends it.
BLOCKING_INTERPRETER = r"""#!/bin/sh
case "$2" in
  "dir "*)
    set -f; set -- $2
    printf 'DOOM.EXE\r\n' > "$5"
    echo $$ > '{mark}'
    exec sleep 60 ;;
esac
exit 0
"""


# The same, but the listing is made afresh in place of the check's file (a new file under the
# name): that is not the file the program made, and the program leaves it alone.
SWAPPING_INTERPRETER = r"""#!/bin/sh
case "$2" in
  "dir "*)
    set -f; set -- $2
    rm -f "$5"
    printf 'DOOM.EXE\r\n' > "$5"
    echo $$ > '{mark}'
    exec sleep 60 ;;
esac
exit 0
"""


def signal_while_the_listing_exists(program, name, number, swapped=False):
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        mark = game_dir + ".interpreter"
        interpreter = os.path.join(game_dir, ravlo_e2e.INTERPRETER_NAME)
        script = SWAPPING_INTERPRETER if swapped else BLOCKING_INTERPRETER
        ravlo_e2e.write_script(interpreter, script.format(mark=mark))
        command = ["sh", "-c", NO_CORE, program]
        try:
            with tmuxlib.Session(command, cwd=game_dir, env={"COMSPEC": interpreter},
                             hold=True) as s:
                s.wait_for("Select Game:")
                s.send_keys("M-d")  # "&DOOM": the check runs the listing
                s.wait_until(lambda: os.path.exists(mark) and open(mark).read().strip(),
                             what="the listing to be written")
                child = int(open(mark).read())
                check(os.path.exists(os.path.join(game_dir, LISTING)), "no listing", s)
                s.kill(number)
                status = s.wait_exit()
                # The interpreter was told and waited for: it is gone before the program.
                check(process_watch.state(child) is None,
                      f"the interpreter (pid {child}) outlived the program", s)
                expect_given_back(s, status, 128 + number)
            expect_only(game_dir, ["DOOM.EXE", LISTING] if swapped else ["DOOM.EXE"])
        finally:
            kill_if_left(mark, game_dir)
            if os.path.exists(mark):
                os.remove(mark)


def file_size_limit(program):
    """`ulimit -f 0`: the listing cannot take a byte, and the write raises SIGXFSZ."""
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        command = ["sh", "-c", 'ulimit -f 0; ' + NO_CORE, program]
        with tmuxlib.Session(command, cwd=game_dir, hold=True) as s:  # the built-in interpreter
            s.wait_for("Select Game:")
            s.send_keys("M-d")
            expect_given_back(s, s.wait_exit(), 128 + signal.SIGXFSZ)
        expect_only(game_dir, ["DOOM.EXE"])


def inherited_as_ignored(program):
    """A signal the program was started with ignored (as nohup does with SIGHUP) stays
    ignored."""
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        command = ["sh", "-c", 'trap "" USR1; ' + NO_CORE, program]
        with tmuxlib.Session(command, cwd=game_dir, env={"COMSPEC": ""}, hold=True) as s:
            ravlo_e2e.choose_doom(s)
            s.kill("USR1")
            s.send_keys("M-x")  # "E&xit": still running and answering
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            expect_given_back(s, s.wait_exit(), 0)
        expect_only(game_dir, ["DOOM.EXE"])


# A game (or SETUP) that takes its time to end after TERM or HUP, and says what it got;
# `stop` makes it stop itself once started (stopped, it acts on nothing until continued).
SLOW_TO_END = """#!/bin/sh
echo $$ > "{mark}.pid"
ended() {{ echo "got $1" >> "{mark}"; sleep 0.5; echo done >> "{mark}"; exit 0; }}
trap 'ended TERM' TERM
trap 'ended HUP' HUP
trap 'ended INT' INT
echo started > "{mark}"
{stop}
while :; do sleep 0.1; done
"""


def no_orphaned_child(program, name, number, executable, key, stopped=False):
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        mark = game_dir + ".child"
        ravlo_e2e.write_script(os.path.join(game_dir, executable),
                               SLOW_TO_END.format(mark=mark,
                                                  stop="kill -STOP $$" if stopped else ""))
        try:
            with tmuxlib.Session([program], cwd=game_dir, hold=True) as s:  # the built-in interpreter
                ravlo_e2e.choose_doom(s)
                s.send_keys(key)
                s.wait_until(lambda: os.path.exists(mark), what=f"{executable} to start")
                child = int(open(mark + ".pid").read())
                if stopped:
                    s.wait_until(lambda: process_watch.state(child) == "T", what="the game to stop")
                s.kill(number)
                status = s.wait_exit()
                with open(mark) as f:
                    got = f.read()
                check(got == f"started\ngot {name}\ndone\n",
                      f"{executable} recorded {got!r}: it was not told once and waited for", s)
                check(process_watch.state(child) is None, f"{executable} outlived the program", s)
                expect_given_back(s, status, 128 + number)
            expect_only(game_dir, sorted({"DOOM.EXE", executable}))
        finally:
            kill_if_left(mark + ".pid", game_dir)
            for path in (mark, mark + ".pid"):
                if os.path.exists(path):
                    os.remove(path)


# A game that notes the signals it was started with ignored, then ends.
NOTES_IGNORED = """#!/bin/sh
grep '^SigIgn:' /proc/$$/status > "{mark}"
"""


def game_gets_inherited_dispositions(program):
    """The game starts with the dispositions the program was started with: HUP and PIPE
    ignored under nohup, and by default otherwise; the interrupts never ignored."""
    bit = {name: 1 << (getattr(signal, "SIG" + name) - 1) for name in
           ("HUP", "INT", "QUIT", "PIPE", "TERM")}
    for ignoring in ((), ("HUP", "PIPE")):
        with ravlo_e2e.game_directory() as game_dir:
            mark = game_dir + ".ignored"
            ravlo_e2e.write_script(os.path.join(game_dir, "DOOM.EXE"),
                                   NOTES_IGNORED.format(mark=mark))
            trap = f'trap "" {" ".join(ignoring)}; ' if ignoring else ""
            try:
                with tmuxlib.Session(["sh", "-c", trap + 'exec "$0"', program], cwd=game_dir,
                                     hold=True) as s:  # the built-in interpreter
                    ravlo_e2e.choose_doom(s)
                    s.send_keys("M-d")  # "Run &DOOM"
                    expect_given_back(s, s.wait_exit(), 0)
                ignored = int(open(mark).read().split()[1], 16)
                for name, mask in bit.items():
                    expected = name in ignoring
                    check(bool(ignored & mask) == expected,
                          f"started with {ignoring or 'nothing'} ignored, the game had SIG{name}"
                          f" {'not ' if expected else ''}ignored (SigIgn {ignored:x})")
            finally:
                if os.path.exists(mark):
                    os.remove(mark)


# A game that ignores TERM and notes that it started.
IGNORES_TERM = """#!/bin/sh
trap '' TERM
echo $$ > "{mark}"
while :; do sleep 0.1; done
"""


def second_end_kills_a_game_that_ignores_it(program):
    """The first TERM is passed on and ignored; the second ends the game by SIGKILL, and the
    program then ends by the TERM with the terminal given back."""
    with ravlo_e2e.game_directory() as game_dir:
        mark = game_dir + ".game"
        ravlo_e2e.write_script(os.path.join(game_dir, "DOOM.EXE"),
                               IGNORES_TERM.format(mark=mark))
        try:
            with tmuxlib.Session([program], cwd=game_dir, hold=True) as s:
                ravlo_e2e.choose_doom(s)
                s.send_keys("M-d")  # "Run &DOOM"
                s.wait_until(lambda: os.path.exists(mark) and open(mark).read().strip(),
                             what="the game to start")
                game = int(open(mark).read())
                s.kill("TERM")
                time.sleep(0.5)  # time for a wrong end of the game or the program to show
                check(process_watch.alive(game), "the ignored TERM ended the game", s)
                check(not s.exited(), "the program did not wait for the game", s)
                s.kill("TERM")
                status = s.wait_exit()
                check(process_watch.state(game) is None, "the game outlived the program", s)
                expect_given_back(s, status, 128 + signal.SIGTERM)
        finally:
            kill_if_left(mark, game_dir)
            if os.path.exists(mark):
                os.remove(mark)


# Starts the program as a job-control shell starts a job: in a process group of its own, in
# the terminal's foreground. (A stop is discarded in a group without a parent in the
# session, as the pane's own is.)
AS_A_JOB = """
import os, signal, sys
os.setpgid(0, 0)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
os.tcsetpgrp(0, os.getpgrp())
for number in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
    signal.signal(number, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])
"""


def stop_and_continue(program):
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        with tmuxlib.Session([sys.executable, "-c", AS_A_JOB, program], cwd=game_dir,
                             env={"COMSPEC": ""}, hold=True) as s:
            ravlo_e2e.choose_doom(s)
            s.wait_until(lambda: taken(s), what="the program's screen")
            own_modes = pane_modes(s)
            check(own_modes != s.stty_before(), "the program's modes are the shell's", s)
            pid = s.pid()

            s.kill("TSTP")
            s.wait_until(lambda: process_watch.state(pid) == "T", what="the program to stop")
            # Stopped, the terminal is the shell's again.
            check(pane_flags(s) == GIVEN_BACK, f"while stopped: {pane_flags(s)}", s)
            check(pane_modes(s) == s.stty_before(), "while stopped: not the shell's modes", s)
            check(MAIN_WINDOW not in s.capture(), "while stopped: the program's screen", s)

            s.kill("CONT")
            s.wait_until(lambda: process_watch.state(pid) not in (None, "T"), what="a continue")
            # Taken again and drawn whole: the screen it comes back to shows nothing of ours.
            s.wait_for(MAIN_WINDOW)
            s.wait_until(lambda: taken(s), what="the program's screen again")
            check(pane_modes(s) == own_modes, "after a continue: not the program's modes", s)
            check(" Exit " in s.capture(), "the main window was not drawn whole", s)

            # It goes on working, and ends as usual.
            s.send_keys("M-x")  # "E&xit"
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            expect_given_back(s, s.wait_exit(), 0)
        expect_only(game_dir, ["DOOM.EXE"])


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(child) for child in f.read().split()]
    except FileNotFoundError:
        return []


def ctrl_z_and_fg_in_a_shell(program):
    """Ctrl+Z at the forms stops the program as SIGTSTP does; the shell's fg brings it back,
    drawn whole."""
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        shell = ["bash", "--norc", "--noprofile", "-i"]
        with tmuxlib.Session(shell, cwd=game_dir, env={"PS1": "shell>", "COMSPEC": ""},
                             hold=True) as s:
            s.wait_for("shell>")
            shell_modes = pane_modes(s)  # readline's, at the prompt
            s.send_text(shlex.quote(program))
            s.send_keys("Enter")
            ravlo_e2e.choose_doom(s)
            s.wait_until(lambda: taken(s), what="the program's screen")
            pid = s.wait_until(lambda: children(s.pid()), what="the program")[0]
            s.send_keys("C-z")
            s.wait_until(lambda: process_watch.state(pid) == "T", what="the program to stop")
            s.wait_for("Stopped")
            check(pane_flags(s) == GIVEN_BACK, f"while stopped: {pane_flags(s)}", s)
            s.wait_until(lambda: pane_modes(s) == shell_modes, what="the shell's modes")
            s.send_text("fg")
            s.send_keys("Enter")
            s.wait_for(MAIN_WINDOW)
            s.wait_until(lambda: taken(s), what="the program's screen again")
            check(" Exit " in s.capture(), "the main window was not drawn whole", s)
            s.send_keys("M-x")  # "E&xit"
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            s.wait_until(lambda: process_watch.state(pid) is None, what="the program to end")
            check(pane_flags(s) == GIVEN_BACK, f"after the end: {pane_flags(s)}", s)
            s.send_text("exit")
            s.send_keys("Enter")
            expect_given_back(s, s.wait_exit(), 0)
        expect_only(game_dir, ["DOOM.EXE"])


def stop_where_nothing_can_continue_it(program):
    """The pane's process group has no parent in its session: a stop is discarded, so Ctrl+Z
    and SIGTSTP leave the program running with its screen, and it goes on taking keys."""
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        with tmuxlib.Session([program], cwd=game_dir, env={"COMSPEC": ""}, hold=True) as s:
            ravlo_e2e.choose_doom(s)
            own_modes = pane_modes(s)
            pid = s.pid()
            for stop, typed in ((lambda: s.send_keys("C-z"), 1), (lambda: s.kill("TSTP"), 0)):
                s.settle()
                read = process_watch.bytes_read(pid)
                stop()
                # Taken: the key read, the signal no longer pending, and the program waits for
                # input again (or has stopped).
                s.wait_until(lambda: process_watch.has_read(pid, read + typed)
                             and not process_watch.signal_pending(pid, signal.SIGTSTP)
                             and (process_watch.waiting_for_input(pid)
                                  or process_watch.state(pid) == "T"), what="the stop to be taken")
                check(process_watch.state(pid) != "T", "the program stopped", s)
                s.wait_until(lambda: taken(s) and pane_modes(s) == own_modes and
                             " Exit " in s.capture(), what="the program's screen after a stop")
            s.send_keys("M-x")  # "E&xit"
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            expect_given_back(s, s.wait_exit(), 0)
        expect_only(game_dir, ["DOOM.EXE"])


def ctrl_c_asks_the_exit_question(program):
    """Ctrl+C is the Exit button's question, in the main window and in a dialog; Cancel
    keeps the program, OK ends it."""
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        with tmuxlib.Session([program], cwd=game_dir, env={"COMSPEC": ""}, hold=True) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("C-c")
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Escape")  # Cancel
            s.wait_gone("! EXIT Ravlo?")
            s.send_keys("M-o")  # "&Options"
            s.wait_for("Record A Demo")
            s.send_keys("C-c")
            s.wait_for("! EXIT Ravlo?")
            s.send_keys("Enter")
            expect_given_back(s, s.wait_exit(), 0)
        expect_only(game_dir, ["DOOM.EXE"])


# A game that notes its process id and runs until it is ended.
RUNS_ON = """#!/bin/sh
echo $$ > "{mark}"
while :; do sleep 0.1; done
"""


def stop_passed_on_to_the_game(program):
    """SIGTSTP to the program alone while the game runs stops the game too, and SIGCONT to
    the program continues both."""
    with ravlo_e2e.game_directory() as game_dir:
        mark = game_dir + ".game"
        ravlo_e2e.write_script(os.path.join(game_dir, "DOOM.EXE"), RUNS_ON.format(mark=mark))
        try:
            with tmuxlib.Session([sys.executable, "-c", AS_A_JOB, program], cwd=game_dir,
                                 hold=True) as s:  # the built-in interpreter
                ravlo_e2e.choose_doom(s)
                s.send_keys("M-d")  # "Run &DOOM"
                s.wait_until(lambda: os.path.exists(mark) and open(mark).read().strip(),
                             what="the game to start")
                game, pid = int(open(mark).read()), s.pid()
                s.kill("TSTP")
                s.wait_until(lambda: process_watch.state(pid) == "T", what="the program to stop")
                s.wait_until(lambda: process_watch.state(game) == "T", what="the game to stop")
                s.kill("CONT")
                s.wait_until(lambda: process_watch.state(game) not in (None, "T"),
                             what="the game to go on")
                check(process_watch.state(pid) not in (None, "T"), "the program did not go on", s)
                s.kill("TERM")
                status = s.wait_exit()
                check(process_watch.state(game) is None, "the game outlived the program", s)
                expect_given_back(s, status, 128 + signal.SIGTERM)
        finally:
            kill_if_left(mark, game_dir)
            if os.path.exists(mark):
                os.remove(mark)


def _case_name(text):
    return "".join(c if c.isalnum() else "_" for c in text.lower()).strip("_")


CASES = {}
for _name, _number in ENDING_SIGNALS:
    CASES[f"with_the_forms_up_sig{_case_name(_name)}"] = (
        lambda program, name=_name, number=_number: signal_with_the_forms_up(program, name,
                                                                             number))
    if _name not in CHILDS_OWN:
        CASES[f"while_the_listing_exists_sig{_case_name(_name)}"] = (
            lambda program, name=_name, number=_number:
            signal_while_the_listing_exists(program, name, number))
for _name, _executable, _key, _stopped in (("TERM", "DOOM.EXE", "M-d", False),
                                           ("HUP", "DOOM.EXE", "M-d", False),
                                           ("TERM", "SETUP.EXE", "M-s", False),
                                           ("HUP", "SETUP.EXE", "M-s", False),
                                           ("TERM", "DOOM.EXE", "M-d", True)):
    CASES[f"no_orphaned_{'stopped_' if _stopped else ''}{_case_name(_executable)}"
          f"_sig{_name.lower()}"] = (
        lambda program, name=_name, executable=_executable, key=_key, stopped=_stopped:
        no_orphaned_child(program, name, getattr(signal, "SIG" + name), executable, key,
                          stopped))
CASES["while_a_listing_put_in_its_place_exists_sigterm"] = (
    lambda program: signal_while_the_listing_exists(program, "TERM", signal.SIGTERM, True))
for _case in (file_size_limit, stop_and_continue, ctrl_z_and_fg_in_a_shell,
              stop_where_nothing_can_continue_it, ctrl_c_asks_the_exit_question,
              stop_passed_on_to_the_game, inherited_as_ignored, game_gets_inherited_dispositions,
              second_end_kills_a_game_that_ignores_it):
    CASES[_case.__name__] = _case

if __name__ == "__main__":
    # Each case has a tmux server of its own, so a few run at once.
    cases.run(CASES, ("PROGRAM",), lambda program: (ravlo_e2e.program_under_test(),), at_once=4)

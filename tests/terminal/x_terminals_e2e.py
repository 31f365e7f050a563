"""Alt+letter and the window's size in real terminal emulators, as a user meets them: xterm
with its default resources (eight-bit meta: Alt+D sends "ä") and rxvt-unicode (Alt as an
Escape prefix), each under Xvfb, with keys pressed through the X server (xdotool, XTEST). The
built ravlo runs in the terminal with the terminal's own TERM and a UTF-8 locale; Alt+D
chooses DOOM in the About window, and Alt+D again runs it, which the stand-in interpreter
records.

In xterm the letter with the eighth bit set ("ä", as xterm sends it when the program has
not asked for Escape-prefixed meta) does the same outside a text box. After Ravlo ends, the
terminal's modes are as they were: in xterm, DECRQM reports mouse reporting, bracketed paste
and Escape-prefixed meta reset again, and Alt+D sends "ä" again.

rxvt-unicode grows its window when asked (ESC [ 8 ; rows ; columns t) and keeps that size.
Started at 80 x 24, which shows the screen whole in its 24-row view, it is never asked.
Started smaller, it is asked to grow to 80 x 25 and is given its size back on every way out:
while the game or the setup program has the terminal, while Ravlo is stopped, after a signal
ends Ravlo and after Ravlo ends; taken back or continued, it is asked again.

Keys are pressed once ravlo waits for input, and each is taken when ravlo has read it and
waits again (or has ended); the terminal has taken in all ravlo wrote at the start once it
shows a title written behind it.

Run: python3 x_terminals_e2e.py path/to/ravlo [CASE...] (exits 77 without Xvfb, xdotool, or
the case's terminal); --list names the cases.
"""

import os
import random
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import process_watch  # noqa: E402
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

# DECRQM for mouse reporting (1003, 1006), Escape-prefixed meta (1036) and bracketed paste
# (2004); each reply is CSI ? mode ; 2 $ y when the mode is reset.
MODES = (1003, 1006, 1036, 2004)
RESET_REPLIES = "".join(f"\x1b[?{mode};2$y" for mode in MODES)


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(0.05)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


class XServer:
    """A private Xvfb, on a display number picked at random far above the first free ones
    that other servers take: two servers that come to share a number take each other's
    socket away when either ends. It never resets itself when its last client leaves (an
    xdotool before the terminal, say): a client that connects during that reset is accepted
    and never answered, and the terminal would hang before it starts ravlo."""

    def __init__(self):
        for _ in range(20):
            number = random.randrange(200, 10000)
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            read_end, write_end = os.pipe()
            self.process = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-noreset", "-screen",
                 "0", "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                stderr=subprocess.DEVNULL)
            os.close(write_end)
            with os.fdopen(read_end) as pipe:
                ready = pipe.readline().strip()  # empty: the server could not start
            if ready:
                self.display = ":" + ready
                return
            self.process.wait()
        raise RuntimeError("no X server could be started")

    def close(self):
        self.process.terminate()
        self.process.wait()


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=True,
                          stdout=subprocess.PIPE, text=True).stdout


def settled(pid):
    """Waits until ravlo has done all the input so far asks (or has ended); the bytes it has
    read by then."""
    process_watch.wait_waiting_for_input(pid, 20, "ravlo")
    return process_watch.bytes_read(pid)


def key(display, window, pid, *keys):
    """Keys pressed on the X server's keyboard (XTEST), into the focused terminal window, each
    once ravlo (process `pid`, None once it has ended) has done the last."""
    xdotool(display, "windowfocus", "--sync", window)
    for name in keys:
        read = settled(pid) if pid else None
        xdotool(display, "key", "--clearmodifiers", name)
        if read is not None:
            wait_for(lambda: process_watch.has_read(pid, read + 1), 10, f"ravlo to read {name}")
            settled(pid)


# Runs the program with its process id in argv[1].
AS_IT_IS = 'echo $$ > "$1"; shift; exec "$@"'

# Starts the program as a job-control shell starts a job: in a process group of its own, in
# the terminal's foreground, with the stops' default actions, so that a stop stops it. Its
# process id goes to argv[1].
AS_A_JOB = """
import os, signal, sys
os.setpgid(0, 0)
os.tcsetpgrp(0, os.getpgrp())
for number in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
    signal.signal(number, signal.SIG_DFL)
with open(sys.argv[1], "w") as f:
    f.write(str(os.getpid()))
os.execv(sys.argv[2], sys.argv[2:])
"""


class TerminalRun:
    """ravlo in `terminal` (its argv up to the command) under `display`. `after_exit` is a
    shell line the terminal runs, raw, once ravlo has ended; "{work}" in it is a directory
    of the run's own. The terminal's size is noted before ravlo starts and after it ends.
    With `as_a_job`, ravlo runs as a job of its own that a stop stops; `interpreter_script`
    is the stand-in's script ("{record}" in it is where it records)."""

    def __init__(self, program, display, terminal, after_exit="true", as_a_job=False,
                 interpreter_script=ravlo_e2e.RECORDING_INTERPRETER):
        self.display = display
        self.game_dir = os.path.realpath(tempfile.mkdtemp(prefix="rv", dir="/tmp"))
        self.work = tempfile.mkdtemp(prefix="ravlo-x-")
        open(os.path.join(self.game_dir, "DOOM.EXE"), "w").close()
        interpreter = os.path.join(self.game_dir, ravlo_e2e.INTERPRETER_NAME)
        self.record = os.path.join(self.game_dir, ravlo_e2e.RECORD_NAME)
        ravlo_e2e.write_script(interpreter, interpreter_script.format(record=self.record))
        q = shlex.quote
        started, status = self.path("started"), self.path("status")
        if as_a_job:
            job = f"{q(sys.executable)} -c {q(AS_A_JOB)} {q(self.path('pid'))} "
        else:
            job = f"sh -c {q(AS_IT_IS)} sh {q(self.path('pid'))} "
        script = "; ".join([
            # A job leaves the shell behind it in the background, where it may still set the
            # terminal's modes.
            "trap '' TTOU" if as_a_job else "true",
            f"cd {q(self.game_dir)}",
            f"tty > {q(self.path('tty'))}",
            f"stty size > {q(self.path('size-before'))}",
            f": > {q(started)}",
            f"COMSPEC={q(interpreter)} {job}{q(program)}",
            f"echo $? > {q(status)}.tmp",
            f"stty size > {q(self.path('size-after'))}",
            f"mv {q(status)}.tmp {q(status)}",
            "stty raw -echo",
            after_exit.format(work=q(self.work)),
        ])
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "HOME": self.work, "DISPLAY": display, **tmuxlib.sanitizer_settings()}
        self.process = subprocess.Popen([*terminal, "-e", "sh", "-c", script], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(started), 20, "the terminal to start ravlo")
        self.window = xdotool(display, "search", "--sync", "--pid",
                              str(self.process.pid)).split()[-1]
        # ravlo's About window is up, and the terminal has taken in all ravlo wrote for it
        # (its modes among it): it shows a title written behind it.
        settled(self.pid())
        mark = f"ravlo-x-terminals-{os.getpid()}"
        tty = os.open(read(self.path("tty")).decode().strip(), os.O_WRONLY | os.O_NOCTTY)
        os.write(tty, f"\x1b]2;{mark}\x07".encode())
        os.close(tty)
        wait_for(lambda: xdotool(display, "getwindowname", self.window).strip() == mark, 10,
                 "the terminal to show the title written behind ravlo's first screen")

    def path(self, name):
        return os.path.join(self.work, name)

    def keys(self, *names):
        key(self.display, self.window, None if os.path.exists(self.path("status")) else
            self.pid(), *names)

    def status(self):
        wait_for(lambda: os.path.exists(self.path("status")), 20, "ravlo to end")
        return read(self.path("status")).decode().strip()

    def recorded(self):
        return read(self.record).decode()

    def size(self):
        """The terminal's rows and columns now, as "rows columns"."""
        tty = read(self.path("tty")).decode().strip()
        return subprocess.run(["stty", "-F", tty, "size"], check=True, stdout=subprocess.PIPE,
                              text=True).stdout.strip()

    def wait_size(self, expected, what):
        wait_for(lambda: self.size() == expected, 10, f"{what}: {expected} (now {self.size()})")

    def pid(self):
        wait_for(lambda: read(self.path("pid")), 10, "ravlo's process id")
        return int(read(self.path("pid")))

    def sizes_noted(self):
        """The sizes noted before ravlo started and after it ended."""
        return (read(self.path("size-before")).decode().strip(),
                read(self.path("size-after")).decode().strip())

    def close(self):
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.game_dir, ignore_errors=True)
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if exc[0] is not None:
            self.process.kill()
        self.close()


def expect_game_ran(name, run):
    status, record = run.status(), run.recorded()
    if status != "0" or not record.endswith("DOOM -DEVPARM \n"):
        raise AssertionError(f"{name}: status {status!r}, recorded {record!r}")
    print(f"ok: {name}")


# The stand-in, which also notes the size the setup program gets once the window is back at
# its own size (it gets there a moment after the hand-over).
SIZE_NOTING_INTERPRETER = ravlo_e2e.RECORDING_INTERPRETER.replace('case "$2" in', """case "$2" in
  SETUP.EXE)
    i=0
    while [ "$(stty size)" != "20 80" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done
    stty size > '{record}.size' ;;""", 1)


def expect_sizes(name, run, before, after):
    noted = run.sizes_noted()
    if noted != (before, after):
        raise AssertionError(f"{name}: the size was {noted[0]!r} before ravlo and {noted[1]!r} "
                             f"after, expected {before!r} and {after!r}")


def rxvt_80_by_24_is_left_at_its_size(program, display):
    # 80 x 24 shows the screen whole, so the window is never asked to grow.
    with TerminalRun(program, display, ["urxvt", "-geometry", "80x24"]) as run:
        run.keys("alt+d", "alt+x", "Return")
        if run.status() != "0":
            raise AssertionError(f"rxvt-unicode 80 x 24: status {run.status()}")
        expect_sizes("rxvt-unicode 80 x 24", run, "24 80", "24 80")


SMALL_RXVT = ["urxvt", "-geometry", "80x20"]


def rxvt_80_by_20_is_grown_and_given_its_size_back(program, display):
    # Asked to grow, and given its size back at every way out.
    with TerminalRun(program, display, SMALL_RXVT, as_a_job=True,
                     interpreter_script=SIZE_NOTING_INTERPRETER) as run:
        run.wait_size("25 80", "grown at the start")
        # "&DOOM", then "Run &Setup" by its letter alone on the focused button (rxvt-unicode
        # keeps Alt+S for its own scrollback search).
        run.keys("alt+d", "s")
        wait_for(lambda: read(run.record + ".size"), 10, "the setup program to note its size")
        if read(run.record + ".size").decode().strip() != "20 80":
            raise AssertionError(f"the setup program got {read(run.record + '.size')!r}")
        run.wait_size("25 80", "asked again after the setup program")
        pid = run.pid()
        os.kill(pid, signal.SIGTSTP)
        wait_for(lambda: process_watch.state(pid) == "T", 10, "ravlo to stop")
        run.wait_size("20 80", "while ravlo is stopped")
        os.kill(pid, signal.SIGCONT)
        run.wait_size("25 80", "asked again once continued")
        run.keys("alt+x", "Return")
        if run.status() != "0":
            raise AssertionError(f"rxvt-unicode 80 x 20: status {run.status()}")
        expect_sizes("rxvt-unicode 80 x 20", run, "20 80", "20 80")


def rxvt_80_by_20_is_given_its_size_back_when_a_signal_ends_ravlo(program, display):
    # A signal's handler does not wait for the terminal to act on the request: the size is
    # looked at until it has.
    with TerminalRun(program, display, SMALL_RXVT, "sleep 10", as_a_job=True) as run:
        run.wait_size("25 80", "grown at the start")
        os.kill(run.pid(), signal.SIGTERM)
        if run.status() != str(128 + signal.SIGTERM):
            raise AssertionError(f"rxvt-unicode 80 x 20, SIGTERM: status {run.status()}")
        run.wait_size("20 80", "after SIGTERM")
        run.process.kill()


XTERM = ["xterm", "-geometry", "80x25"]


def xterm_alt_d_and_its_modes_after_ravlo(program, display):
    # After ravlo the modes are asked for, then one Alt+D is read raw.
    ask = "".join(f"\\033[?{mode}$p" for mode in MODES)
    after = f"printf '{ask}'; head -c {len(RESET_REPLIES)} > {{work}}/modes; " \
            "head -c 2 > {work}/alt"
    with TerminalRun(program, display, XTERM, after) as run:
        run.keys("alt+d", "alt+d")
        expect_game_ran("xterm, Alt+D twice", run)
        wait_for(lambda: len(read(run.path("modes"))) >= len(RESET_REPLIES), 10,
                 "xterm's mode reports")
        modes = read(run.path("modes")).decode()
        if modes != RESET_REPLIES:
            raise AssertionError(f"after ravlo xterm reports the modes as {modes!r}")
        run.keys("alt+d")
        wait_for(lambda: len(read(run.path("alt"))) >= 2, 10, "Alt+D after ravlo")
        alt = read(run.path("alt"))
        if alt != "ä".encode():
            raise AssertionError(f"after ravlo xterm sends {alt!r} for Alt+D")


def xterm_eight_bit_meta(program, display):
    with TerminalRun(program, display, XTERM) as run:
        run.keys("adiaeresis", "adiaeresis")
        expect_game_ran("xterm, 'ä' (Alt+D as eight-bit meta) twice", run)


def rxvt_alt_d(program, display):
    with TerminalRun(program, display, ["urxvt", "-geometry", "80x25"]) as run:
        run.keys("alt+d", "alt+d")
        expect_game_ran("rxvt-unicode, Alt+D twice", run)


def on_a_display_of_its_own(terminal, case):
    """`case` on an X server of its own, skipped when `terminal` is not installed."""
    def run(program):
        if shutil.which(terminal) is None:
            print(f"SKIP: {terminal} is not installed", file=sys.stderr)
            sys.exit(tmuxlib.SKIP)
        server = XServer()
        try:
            case(program, server.display)
        finally:
            server.close()
    return run


CASES = {case.__name__: on_a_display_of_its_own(terminal, case) for terminal, case in (
    ("xterm", xterm_alt_d_and_its_modes_after_ravlo),
    ("xterm", xterm_eight_bit_meta),
    ("urxvt", rxvt_alt_d),
    ("urxvt", rxvt_80_by_24_is_left_at_its_size),
    ("urxvt", rxvt_80_by_20_is_grown_and_given_its_size_back),
    ("urxvt", rxvt_80_by_20_is_given_its_size_back_when_a_signal_ends_ravlo),
)}


def setup(program):
    missing = [tool for tool in ("Xvfb", "xdotool") if shutil.which(tool) is None]
    if missing:
        print(f"SKIP: needs {' and '.join(missing)}", file=sys.stderr)
        sys.exit(tmuxlib.SKIP)
    return (os.path.abspath(program),)


if __name__ == "__main__":
    cases.run(CASES, ("PROGRAM",), setup)

"""Alt+letter in real terminal emulators, as a user meets them: xterm with its default
resources (eight-bit meta: Alt+D sends "ä") and rxvt-unicode (Alt as an Escape prefix), each
under Xvfb, with keys pressed through the X server (xdotool, XTEST). The built ravlo runs in
the terminal with the terminal's own TERM and a UTF-8 locale; Alt+D chooses DOOM in the
About window, and Alt+D again runs it, which the stand-in interpreter records.

In xterm the letter with the eighth bit set ("ä", as xterm sends it when the program has
not asked for Escape-prefixed meta) does the same outside a text box. After Ravlo ends, the
terminal's modes are as they were: in xterm, DECRQM reports mouse reporting, bracketed paste
and Escape-prefixed meta reset again, and Alt+D sends "ä" again.

Run: python3 x_terminals_e2e.py path/to/ravlo (exits 77 without Xvfb, xdotool, or either
terminal).
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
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
    """A private Xvfb; the display number is the one it picked itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.display = ":" + pipe.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


def key(display, window, *keys):
    """Keys pressed on the X server's keyboard (XTEST), into the focused terminal window."""
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
    for name in keys:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=env, check=True)
        time.sleep(0.4)


class TerminalRun:
    """ravlo in `terminal` (its argv up to the command) under `display`. `after_exit` is a
    shell line the terminal runs, raw, once ravlo has ended; "{work}" in it is a directory
    of the run's own."""

    def __init__(self, program, display, terminal, after_exit="true"):
        self.display = display
        self.game_dir = os.path.realpath(tempfile.mkdtemp(prefix="rv", dir="/tmp"))
        self.work = tempfile.mkdtemp(prefix="ravlo-x-")
        open(os.path.join(self.game_dir, "DOOM.EXE"), "w").close()
        interpreter = os.path.join(self.game_dir, ravlo_e2e.INTERPRETER_NAME)
        self.record = os.path.join(self.game_dir, ravlo_e2e.RECORD_NAME)
        ravlo_e2e.write_script(interpreter,
                               ravlo_e2e.RECORDING_INTERPRETER.format(record=self.record))
        q = shlex.quote
        started, status = self.path("started"), self.path("status")
        script = "; ".join([
            f"cd {q(self.game_dir)}",
            f": > {q(started)}",
            f"COMSPEC={q(interpreter)} {q(program)}",
            f"echo $? > {q(status)}.tmp",
            f"mv {q(status)}.tmp {q(status)}",
            "stty raw -echo",
            after_exit.format(work=q(self.work)),
        ])
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "HOME": self.work, "DISPLAY": display}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        self.process = subprocess.Popen([*terminal, "-e", "sh", "-c", script], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(started), 20, "the terminal to start ravlo")
        time.sleep(1.0)  # ravlo's About window is up
        self.window = subprocess.run(
            ["xdotool", "search", "--sync", "--pid", str(self.process.pid)],
            env=dict(os.environ, DISPLAY=display), check=True, stdout=subprocess.PIPE,
            text=True).stdout.split()[-1]

    def path(self, name):
        return os.path.join(self.work, name)

    def keys(self, *names):
        key(self.display, self.window, *names)

    def status(self):
        wait_for(lambda: os.path.exists(self.path("status")), 20, "ravlo to end")
        return read(self.path("status")).decode().strip()

    def recorded(self):
        return read(self.record).decode()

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


def main():
    program = os.path.abspath(sys.argv[1])
    missing = [tool for tool in ("Xvfb", "xdotool") if shutil.which(tool) is None]
    terminals = [t for t in ("xterm", "urxvt") if shutil.which(t)]
    if missing or not terminals:
        print("SKIP: needs Xvfb, xdotool and xterm or rxvt-unicode", file=sys.stderr)
        sys.exit(tmuxlib.SKIP)
    server = XServer()
    try:
        xterm = ["xterm", "-geometry", "80x25"]
        if "xterm" in terminals:
            # After ravlo the modes are asked for, then one Alt+D is read raw.
            ask = "".join(f"\\033[?{mode}$p" for mode in MODES)
            after = f"printf '{ask}'; head -c {len(RESET_REPLIES)} > {{work}}/modes; " \
                    "head -c 2 > {work}/alt"
            with TerminalRun(program, server.display, xterm, after) as run:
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
                print("ok: xterm's modes as they were after ravlo; Alt+D sends 'ä' again")
            with TerminalRun(program, server.display, xterm) as run:
                run.keys("adiaeresis", "adiaeresis")
                expect_game_ran("xterm, 'ä' (Alt+D as eight-bit meta) twice", run)
        if "urxvt" in terminals:
            with TerminalRun(program, server.display, ["urxvt", "-geometry", "80x25"]) as run:
                run.keys("alt+d", "alt+d")
                expect_game_ran("rxvt-unicode, Alt+D twice", run)
    finally:
        server.close()


if __name__ == "__main__":
    main()

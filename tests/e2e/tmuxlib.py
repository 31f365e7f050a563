"""Drive a terminal program in a real terminal (tmux) for end-to-end tests.

A `Session` starts one command in a detached tmux session of its own (80 x 25,
TERM=xterm-256color by default), on a private tmux server (`tmux -L <unique socket>
-f /dev/null`), so neither the user's tmux configuration nor their running tmux
sessions play any part. The command runs under a small wrapper shell in the pane that
records, into files of a temporary directory:

  * the program's process id (so a test can send it a signal),
  * `stty -g` just before the program starts and just after it ends,
  * the program's exit status (128 + N when signal N ended it, as the shell reports).

The pane stays on screen after the program ends, so its last screen can still be read.

    import tmuxlib
    tmuxlib.require_tmux()                     # exits 77 (CTest "skipped") without tmux
    with tmuxlib.Session(["./ravlo_showcase"], cwd=workdir, env={"COMSPEC": ""}) as s:
        s.wait_for("Showcase")                 # polls the pane until the text appears
        s.settle()                             # ... and until it is drawn whole (see below)
        s.send_keys("Tab")                     # tmux key names: Tab, Enter, Escape, Up, BTab, M-x
                                               # (pauses after Escape, so it is not Alt+key)
        s.send_text("hello")                   # literal text
        s.click(12, 5)                         # SGR mouse press + release at 0-based cell 12, 5
        s.send_bytes(b"\x1b[<0;13;6M")         # any raw bytes, delivered unchanged
        print(s.capture())                     # the pane as text; capture(colours=True) adds SGR
        s.kill("TERM")                         # signal the program itself
        status = s.wait_exit()                 # its exit status
        assert s.stty_after() == s.stty_before()

Every wait polls in short steps up to a timeout and raises `TimeoutError` with the
pane's last contents, so a failing test says what the screen showed.

`settle()` waits, in place of a pause, until the program has done all that the input so far
asks of it and tmux shows all of it: the program has read at least as many bytes as were
sent since it last settled, it waits for input again with no time limit (process_watch), and
tmux has taken in a mark written to the pane's terminal after the program's last byte (the
mark is a title, so a test of the pane's own title looks before it settles). A resize or a
signal sends no bytes: wait for a sign of it on the screen first.
"""

from __future__ import annotations

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid
from typing import Mapping, Sequence

import process_watch

SKIP = 77  # the exit code that CTest's SKIP_RETURN_CODE maps to "skipped"
POLL_SECONDS = 0.02
# Longer than a program waits after an Escape for the rest of an Alt+key (about 40 ms).
ESCAPE_PAUSE = 0.15


def have_tmux() -> bool:
    return shutil.which("tmux") is not None


def require_tmux() -> None:
    """Ends the test as skipped (exit 77) when tmux is not installed."""
    if not have_tmux():
        print("SKIP: tmux is not installed", file=sys.stderr)
        sys.exit(SKIP)


def sanitizer_settings() -> dict[str, str]:
    """The test run's sanitizer settings (ASAN_OPTIONS and the like), for a sanitizer build of
    the program to take too."""
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
            if name in os.environ}


def sgr_mouse(x: int, y: int, button: int = 0, release: bool = False) -> bytes:
    """The SGR (1006) mouse report for 0-based cell x, y: ESC [ < b ; X ; Y M (or m)."""
    return f"\x1b[<{button};{x + 1};{y + 1}{'m' if release else 'M'}".encode()


class Session:
    def __init__(
        self,
        command: Sequence[str],
        *,
        cwd: str | None = None,
        env: Mapping[str, str] | None = None,
        inherit_env: bool = False,
        width: int = 80,
        height: int = 25,
        term: str = "xterm-256color",
        start: bool = True,
        hold: bool = False,
    ) -> None:
        """`command` is the program and its arguments (not a shell line).

        The program's environment is PATH, LANG=C.UTF-8, TERM and any sanitizer options
        (ASAN_OPTIONS and the like), then `env` on top;
        with `inherit_env` it starts from this process's environment instead. HOME is
        the session's temporary directory unless `env` names one, so nothing depends
        on the machine's own home directory.

        With `hold`, the pane's terminal stays alive after the program has ended (a dead
        pane shows no cursor), so that the state the program left it in can be read.
        """
        self.command = list(command)
        self.cwd = cwd or os.getcwd()
        self.width = width
        self.height = height
        self.term = term
        self.dir = tempfile.mkdtemp(prefix="ravlo-tmux-")
        self.socket = f"ravlo-{os.getpid()}-{uuid.uuid4().hex[:8]}"
        self.target = "t"
        base = dict(os.environ) if inherit_env else {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
        }
        for name, value in sanitizer_settings().items():
            base.setdefault(name, value)
        base.pop("TMUX", None)
        base["HOME"] = self.dir
        base["TERM"] = term
        base.update(env or {})
        self.env = base
        self.hold = hold
        self._started = False
        self._marks = 0  # the marks settle() has written
        self._read_when_settled = None  # the program's bytes read when it last settled
        self._sent = 0  # bytes sent since (at least one for each key name)
        if start:
            self.start()

    # -- files the wrapper writes -------------------------------------------------------

    def _path(self, name: str) -> str:
        return os.path.join(self.dir, name)

    def _read(self, name: str) -> str | None:
        try:
            with open(self._path(name), encoding="utf-8") as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    # -- tmux ---------------------------------------------------------------------------

    def tmux(self, *args: str, check: bool = True) -> str:
        """Runs one tmux command on this session's private server; returns its output."""
        result = subprocess.run(
            ["tmux", "-L", self.socket, "-f", "/dev/null", *args],
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            env={k: v for k, v in os.environ.items() if k != "TMUX"},
        )
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def start(self) -> None:
        q = shlex.quote
        inner = "echo $$ > " + q(self._path("pid")) + '; exec "$@"'
        # The wrapper traps the ending signals only so that it survives them itself and
        # still writes the status; the program gets them with their default handling.
        wrapper = "; ".join([
            "trap : INT TERM HUP QUIT",
            "stty -g > " + q(self._path("stty-before")),
            " ".join(["sh", "-c", q(inner), "sh", *map(q, self.command)]),
            "echo $? > " + q(self._path("status.tmp")),
            "stty -g > " + q(self._path("stty-after")),
            "mv " + q(self._path("status.tmp")) + " " + q(self._path("status")),
        ] + (["exec sleep 3600"] if self.hold else []))
        env_words = ["env", "-i", *(f"{k}={v}" for k, v in self.env.items())]
        pane_command = " ".join(map(q, env_words)) + " sh -c " + q(wrapper)
        # One tmux call, so the pane is kept even when the program ends at once: the server
        # runs the whole command list before it looks at the child again.
        self.tmux("new-session", "-d", "-s", self.target, "-x", str(self.width),
                  "-y", str(self.height), "-c", self.cwd, pane_command,
                  ";", "set-option", "-t", self.target, "remain-on-exit", "on",
                  ";", "set-option", "-t", self.target, "window-size", "manual")
        self._started = True
        self.tmux("resize-window", "-t", self.target, "-x", str(self.width),
                  "-y", str(self.height))

    def close(self) -> None:
        """Ends the tmux server (and with it any program still running) and removes files."""
        if self._started:
            pid = self._read("pid")
            self.tmux("kill-server", check=False)
            self._started = False
            # The hang-up ends most programs; one that outlives it (a screen reader, a
            # daemon) is ended by its process id, so that no test leaves a process behind.
            if pid and self._read("status") is None:
                self._end_process(int(pid))
        # The wrapper shell outlives the hang-up long enough to write its status files, so
        # the directory is removed until it stays gone.
        deadline = time.monotonic() + 2.0
        while True:
            shutil.rmtree(self.dir, ignore_errors=True)
            time.sleep(0.02)
            if not os.path.exists(self.dir) or time.monotonic() > deadline:
                break

    @staticmethod
    def _end_process(pid: int) -> None:
        # A second's grace after the hang-up, then after TERM, then after KILL.
        for number in (None, signal.SIGTERM, signal.SIGKILL):
            if number is not None:
                try:
                    os.kill(pid, number)
                except ProcessLookupError:
                    return
            if process_watch.wait_gone(pid, 1.0):
                return

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    # -- input --------------------------------------------------------------------------

    def send_keys(self, *keys: str) -> None:
        """tmux key names, e.g. "Tab", "BTab", "Enter", "Escape", "Up", "Home", "M-x", "C-c".

        A terminal sends Alt+x as Escape followed by x, so a program takes an Escape that is
        followed at once by another key for Alt+key. After each Escape this waits a little,
        so that it arrives as the Escape key on its own.
        """
        self._sent += len(keys)
        batch: list[str] = []
        for key in keys:
            batch.append(key)
            if key in ("Escape", "Esc", "C-["):
                self.tmux("send-keys", "-t", self.target, *batch)
                batch = []
                time.sleep(ESCAPE_PAUSE)
        if batch:
            self.tmux("send-keys", "-t", self.target, *batch)

    def send_text(self, text: str) -> None:
        """Literal text, as typed."""
        self._sent += len(text.encode())
        self.tmux("send-keys", "-t", self.target, "-l", text)

    def send_bytes(self, data: bytes) -> None:
        """Raw bytes, written to the program's terminal unchanged (send-keys -H). Like
        send_keys, it waits a little after a final Escape byte."""
        if data:
            self._sent += len(data)
            self.tmux("send-keys", "-t", self.target, "-H", *(f"{b:02x}" for b in data))
            if data.endswith(b"\x1b"):
                time.sleep(ESCAPE_PAUSE)

    def click(self, x: int, y: int, button: int = 0) -> None:
        """A mouse press and release at 0-based cell x, y, as an SGR-reporting terminal sends."""
        self.send_bytes(sgr_mouse(x, y, button) + sgr_mouse(x, y, button, release=True))

    def resize(self, width: int, height: int) -> None:
        """Resizes the terminal; the program gets SIGWINCH."""
        self.tmux("resize-window", "-t", self.target, "-x", str(width), "-y", str(height))
        self.width, self.height = width, height  # what lines() reads from now on

    # -- the screen ---------------------------------------------------------------------

    def capture(self, colours: bool = False) -> str:
        """The visible pane as lines of text; with `colours`, including SGR attributes."""
        args = ["capture-pane", "-p", "-t", self.target]
        if colours:
            args.append("-e")
        return self.tmux(*args)

    def lines(self) -> list[str]:
        return self.capture().split("\n")[: self.height]

    def cursor(self) -> tuple[int, int, bool]:
        """The terminal cursor: column, row (0-based) and whether it is shown."""
        out = self.tmux("display-message", "-p", "-t", self.target,
                        "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(out[0]), int(out[1]), out[2] == "1"

    def size(self) -> tuple[int, int]:
        out = self.tmux("display-message", "-p", "-t", self.target,
                        "#{pane_width} #{pane_height}").split()
        return int(out[0]), int(out[1])

    def wait_until(self, condition, timeout: float = 10.0, what: str = "condition"):
        """Polls `condition()` until it returns something true; returns that value."""
        value = process_watch.wait_until(condition, timeout, what, POLL_SECONDS,
                                         raise_on_timeout=False)
        if value is None:
            raise TimeoutError(f"timed out waiting for {what}; the pane shows:\n"
                               + self.capture())
        return value

    def wait_for(self, text: str, timeout: float = 10.0) -> str:
        """Waits until `text` stands on the screen; returns the screen."""
        return self.wait_until(lambda: (lambda s: s if text in s else None)(self.capture()),
                               timeout, repr(text))

    def wait_gone(self, text: str, timeout: float = 10.0) -> str:
        """Waits until `text` no longer stands on the screen; returns the screen."""
        return self.wait_until(lambda: (lambda s: s if text not in s else None)(self.capture()),
                               timeout, f"{text!r} to disappear")

    def pane_tty(self) -> str:
        return self.tmux("display-message", "-p", "-t", self.target, "#{pane_tty}").strip()

    def settle(self, timeout: float = 10.0) -> str:
        """Waits until the program has done all that the input so far asks of it and the
        pane shows all of it; returns the screen. The first time, let a wait for text show
        first that the program is up."""
        pid = self.pid(timeout)
        if self._read_when_settled is not None and self._sent:
            expected = self._read_when_settled + self._sent
            self.wait_until(lambda: process_watch.has_read(pid, expected), timeout,
                            f"the program to read the {self._sent} bytes sent")
        self.wait_until(lambda: process_watch.waiting_for_input(pid)
                        or not process_watch.alive(pid), timeout, "the program to wait for input")
        self._read_when_settled, self._sent = process_watch.bytes_read(pid), 0
        if not process_watch.alive(pid):
            return self.capture()
        self._marks += 1
        mark = f"ravlo-tmuxlib-settled-{self._marks}"
        tty = os.open(self.pane_tty(), os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(tty, f"\x1b]2;{mark}\x07".encode())
        finally:
            os.close(tty)
        self.wait_until(lambda: self.tmux("display-message", "-p", "-t", self.target,
                                          "#{pane_title}").strip() == mark,
                        timeout, "tmux to take in all the program wrote")
        return self.capture()

    # -- the process --------------------------------------------------------------------

    def pid(self, timeout: float = 10.0) -> int:
        """The program's process id (waits until it has started)."""
        return int(self.wait_until(lambda: self._read("pid"), timeout, "the program to start"))

    def kill(self, sig: str | int = "TERM") -> None:
        """Sends a signal (name without SIG, or number) to the program itself."""
        number = sig if isinstance(sig, int) else getattr(signal, "SIG" + sig)
        os.kill(self.pid(), number)

    def exited(self) -> bool:
        return self._read("status") is not None

    def wait_exit(self, timeout: float = 10.0) -> int:
        """Waits until the program has ended; returns its exit status."""
        return int(self.wait_until(lambda: self._read("status"), timeout, "the program to end"))

    def stty_before(self) -> str | None:
        return self._read("stty-before")

    def stty_after(self) -> str | None:
        """`stty -g` after the program ended (available once wait_exit has returned)."""
        return self._read("stty-after")


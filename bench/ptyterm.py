"""Runs a program in a pseudo-terminal and follows its screen with the emulator in vt.py.

    with PtySession(["ravlo"], cwd=game_dir) as s:
        t = s.wait_until(lambda term: term.contains("DOOM II"))   # seconds since exec
        s.send(b"\t")
        sent = s.settle()                                          # bytes until quiet
        usage = s.finish(b"\x1bx")                                 # rusage of the child

Times are taken with time.perf_counter from just before the fork; the emulator is fed
each chunk as it arrives, so a stamp is the moment the screen first showed what was
asked for.
"""

from __future__ import annotations

import fcntl
import os
import resource
import select
import signal
import struct
import termios
import time
from typing import Callable, Mapping, Sequence

from vt import Terminal


class PtySession:
    def __init__(
        self,
        argv: Sequence[str],
        cwd: str,
        env: Mapping[str, str] | None = None,
        columns: int = 80,
        rows: int = 25,
    ) -> None:
        self.terminal = Terminal(columns, rows)
        self.output_bytes = 0
        self.usage: resource.struct_rusage | None = None
        self.status: int | None = None
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        environment = dict(env if env is not None else os.environ)
        environment.setdefault("TERM", "xterm-256color")
        self.started = time.perf_counter()
        pid = os.fork()
        if pid == 0:  # the child: the pty becomes its controlling terminal
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                os.chdir(cwd)
                os.execvpe(argv[0], list(argv), environment)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid = pid
        self.master = master

    def __enter__(self) -> "PtySession":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    # -- output -------------------------------------------------------------------------

    def _read_raw(self, timeout: float) -> bytes | None:
        """What arrives within `timeout`, unprocessed; None when nothing did."""
        ready, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not ready:
            return None
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: the child closed the terminal
            data = b""
        if not data:
            raise EOFError("the program closed its terminal")
        self.output_bytes += len(data)
        return data

    def _read(self, timeout: float) -> bool:
        """Feeds whatever arrives within `timeout`; False when nothing did."""
        data = self._read_raw(timeout)
        if data is None:
            return False
        self.terminal.feed(data)
        return True

    def wait_until(
        self, ready: Callable[[Terminal], bool], timeout: float = 30.0, quiet: float = 0.03
    ) -> float:
        """Seconds from the fork until the output that made `ready(terminal)` true arrived.

        Output is read and time-stamped as fast as it comes, and only run through the
        emulator once the program pauses for `quiet` seconds, so that the emulator's own
        speed never shows in the figure."""
        if ready(self.terminal):
            return time.perf_counter() - self.started
        deadline = time.perf_counter() + timeout
        chunks: list[tuple[float, bytes]] = []
        while time.perf_counter() < deadline:
            data = self._read_raw(min(quiet, max(0.0, deadline - time.perf_counter())))
            if data is not None:
                chunks.append((time.perf_counter(), data))
                continue
            for i, (arrived, chunk) in enumerate(chunks):
                self.terminal.feed(chunk)
                if ready(self.terminal):
                    for _, rest in chunks[i + 1:]:
                        self.terminal.feed(rest)
                    return arrived - self.started
            chunks = []
        raise TimeoutError("screen never got ready; it shows:\n" + self.terminal.text())

    def settle(self, quiet: float = 0.15, timeout: float = 30.0) -> int:
        """Reads until the program has been silent for `quiet` seconds; bytes read."""
        before = self.output_bytes
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline and self._read(quiet):
            pass
        return self.output_bytes - before

    # -- input --------------------------------------------------------------------------

    def send(self, data: bytes) -> None:
        os.write(self.master, data)

    # -- the end ------------------------------------------------------------------------

    def finish(self, keys: bytes = b"", timeout: float = 10.0) -> resource.struct_rusage:
        """Sends `keys` (the program's own way out), then waits for it; ends it with SIGTERM
        if it does not go. Returns the child's resource usage (ru_maxrss in KiB)."""
        if keys:
            self.send(keys)
        deadline = time.perf_counter() + timeout
        while self.status is None:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.usage = status, usage
                break
            try:
                self._read(0.02)
            except EOFError:
                pass
            if time.perf_counter() > deadline:
                os.kill(self.pid, signal.SIGTERM)
                deadline = time.perf_counter() + timeout
        assert self.usage is not None
        return self.usage

    def close(self) -> None:
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            _, self.status, self.usage = os.wait4(self.pid, 0)
        try:
            os.close(self.master)
        except OSError:
            pass

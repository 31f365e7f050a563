"""Runs a program in a pseudo-terminal and follows its screen with the emulator in vt.py.

    with PtySession(["ravlo"], cwd=game_dir) as s:
        t = s.wait_until(lambda term: term.contains("DOOM II"))   # seconds since the fork
        s.send(b"\t")
        sent = s.settle()                                          # bytes until quiet
        usage = s.finish(b"\x1bx")                                 # the child's usage

The terminal is driven by a small compiled program (pty_drive.cpp, built as
ravlo_pty_drive), which forks the program, stamps its output the moment it is written and
takes its resource usage from wait4. Times are the driver's, from just before the fork, so
neither Python's speed nor its memory shows in a figure: the emulator is fed afterwards.
"""

from __future__ import annotations

import os
import select
import subprocess
import time
from dataclasses import dataclass
from typing import Callable, Mapping, Sequence

from vt import Terminal

# Where the driver is; the harness sets it from its --tools option.
DRIVER = os.environ.get("RAVLO_PTY_DRIVE", "ravlo_pty_drive")


@dataclass
class Usage:
    ru_maxrss: int  # KiB, as wait4 reports it
    status: int
    ended_s: float  # seconds from the fork to the end of the program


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
        self.transcript = bytearray()  # everything the program wrote
        self.usage: Usage | None = None
        environment = dict(env if env is not None else os.environ)
        environment.setdefault("TERM", "xterm-256color")
        self.driver = subprocess.Popen(
            [DRIVER, str(columns), str(rows), cwd, *argv], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, env=environment, bufsize=0)
        self._pending = b""  # driver output not yet parsed
        self._records: list[tuple[str, float, bytes]] = []
        self._sent_at: list[float] = []

    def __enter__(self) -> "PtySession":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    # -- the driver's records ---------------------------------------------------------------

    def _parse(self) -> None:
        while True:
            end = self._pending.find(b"\n")
            if end < 0:
                return
            fields = self._pending[:end].split()
            kind = fields[0].decode()
            if kind == "o":
                count = int(fields[2])
                if len(self._pending) < end + 1 + count:
                    return
                data = self._pending[end + 1:end + 1 + count]
                self._records.append(("o", int(fields[1]) / 1e9, data))
                self._pending = self._pending[end + 1 + count:]
                continue
            if kind == "s":
                self._sent_at.append(int(fields[1]) / 1e9)
            elif kind == "x":
                self.usage = Usage(int(fields[2]), int(fields[1]), int(fields[3]) / 1e9)
            self._pending = self._pending[end + 1:]

    def _pump(self, timeout: float) -> bool:
        """Takes what the driver has sent within `timeout`; False when nothing came."""
        if self.driver.stdout is None:
            return False
        ready, _, _ = select.select([self.driver.stdout], [], [], max(0.0, timeout))
        if not ready:
            return False
        data = os.read(self.driver.stdout.fileno(), 1 << 20)
        if not data:
            self.driver.stdout.close()
            self.driver.stdout = None
            return False
        self._pending += data
        self._parse()
        return True

    def _read_raw(self, timeout: float) -> tuple[float, bytes] | None:
        """The next output of the program with its stamp (seconds since the fork), waiting
        up to `timeout` for it; None when nothing came."""
        deadline = time.perf_counter() + timeout
        while True:
            for i, (kind, stamp, data) in enumerate(self._records):
                if kind == "o":
                    del self._records[: i + 1]
                    self.output_bytes += len(data)
                    self.transcript += data
                    return stamp, data
            self._records.clear()
            if self.usage is not None and self.driver.stdout is None:
                raise EOFError("the program has ended")
            left = deadline - time.perf_counter()
            if left <= 0 or not self._pump(left):
                if not self._records:
                    return None

    def _read(self, timeout: float) -> bool:
        """Feeds whatever arrives within `timeout`; False when nothing did."""
        got = self._read_raw(timeout)
        if got is None:
            return False
        self.terminal.feed(got[1])
        return True

    def wait_until(
        self, ready: Callable[[Terminal], bool], timeout: float = 30.0, quiet: float = 0.03
    ) -> float:
        """Seconds from the fork until the output that made `ready(terminal)` true was
        written. Output is emulated once the program pauses for `quiet` seconds."""
        if ready(self.terminal):
            return self.last_stamp
        deadline = time.perf_counter() + timeout
        chunks: list[tuple[float, bytes]] = []
        while time.perf_counter() < deadline:
            got = self._read_raw(min(quiet, max(0.0, deadline - time.perf_counter())))
            if got is not None:
                chunks.append(got)
                continue
            for i, (arrived, chunk) in enumerate(chunks):
                self.terminal.feed(chunk)
                if ready(self.terminal):
                    for _, rest in chunks[i + 1:]:
                        self.terminal.feed(rest)
                    self.last_stamp = chunks[-1][0]
                    return arrived
            chunks = []
        raise TimeoutError("screen never got ready; it shows:\n" + self.terminal.text())

    last_stamp = 0.0

    def settle(self, quiet: float = 0.15, timeout: float = 30.0) -> int:
        """Reads until the program has been silent for `quiet` seconds; bytes read."""
        before = self.output_bytes
        deadline = time.perf_counter() + timeout
        try:
            while time.perf_counter() < deadline and self._read(quiet):
                pass
        except EOFError:
            pass
        return self.output_bytes - before

    # -- input ------------------------------------------------------------------------------

    def send(self, data: bytes) -> float:
        """Types `data` in one write; returns when it was written (seconds since the fork)."""
        assert self.driver.stdin is not None
        wanted = len(self._sent_at) + 1
        self.driver.stdin.write(b"k %d\n" % len(data) + data)
        deadline = time.perf_counter() + 10
        while len(self._sent_at) < wanted and time.perf_counter() < deadline:
            self._pump(0.01)
        return self._sent_at[wanted - 1]

    # -- the end ----------------------------------------------------------------------------

    def finish(self, keys: bytes = b"", timeout: float = 10.0) -> Usage:
        """Sends `keys` (the program's own way out), then waits for it; ends it with SIGTERM
        if it does not go. Returns the child's usage (ru_maxrss in KiB)."""
        if keys:
            self.send(keys)
        deadline = time.perf_counter() + timeout
        while self.usage is None:
            try:
                self._read(0.02)
            except EOFError:
                pass
            if self.usage is None and self.driver.stdout is None:
                break
            if time.perf_counter() > deadline:
                self._terminate()
                deadline = time.perf_counter() + timeout
        self.close()
        assert self.usage is not None
        return self.usage

    def _terminate(self) -> None:
        try:
            assert self.driver.stdin is not None
            self.driver.stdin.write(b"t\n")
        except (BrokenPipeError, ValueError):
            pass

    def close(self) -> None:
        if self.usage is None and self.driver.poll() is None:
            self._terminate()
        while self.usage is None and self.driver.stdout is not None:
            self._pump(1.0)
        for stream in (self.driver.stdin, self.driver.stdout):
            if stream is not None:
                stream.close()
        self.driver.wait()

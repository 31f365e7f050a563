"""What a program under test shows of itself in /proc, so that a test waits for it to have
done its work instead of sleeping:

  * `waiting_for_input(pid)`: blocked in poll(2) with no time limit. A terminal program there
    has written all it will write until input, a signal or a child's end comes; one that
    waits with a time limit (for the rest of a key or a reply) is not there yet.
  * `bytes_read(pid)`: every byte it has read so far, to see that typed input was taken.
  * `state(pid)`: its state letter ("T" stopped, "Z" ended), None once it is gone.
  * `signal_pending(pid, number)`: a signal sent to it that it has not taken yet.

Linux only, as the tests are, on x86_64 and aarch64 (the system call numbers below); reading
another process's system call needs the rights to trace it (the same user, or root, and
where Yama restricts tracing, an ancestor: without them a quiet spell stands in).
"""

import platform
import time

# The system calls of a wait for input, by machine: poll(fds, count, milliseconds) waits
# without limit for a negative time, ppoll(fds, count, timespec, mask) for no timespec.
_POLL_CALLS = {
    "x86_64": {7: "poll", 271: "ppoll"},
    "aarch64": {73: "ppoll"},
}.get(platform.machine(), {})


def _read(path):
    try:
        with open(path) as f:
            return f.read()
    except (FileNotFoundError, ProcessLookupError):
        return None


def state(pid):
    """The process's state letter, or None when it is gone."""
    stat = _read(f"/proc/{pid}/stat")
    return stat.rsplit(")", 1)[1].split()[0] if stat else None


def alive(pid):
    return state(pid) not in (None, "Z")


# Where another process's system call may not be read (Yama's ptrace_scope keeps a test from
# reading a program that tmux's server started), a wait for input is taken from the program
# being asleep with no byte read or written for a while instead: slower, and good enough.
_QUIET_SECONDS = 0.15
_quiet_since = {}


def _asleep_and_quiet(pid):
    io = _read(f"/proc/{pid}/io")
    if state(pid) != "S" or not io:
        _quiet_since.pop(pid, None)
        return False
    counts = tuple(line for line in io.splitlines() if line.startswith(("rchar:", "wchar:")))
    seen, since = _quiet_since.get(pid, (None, 0.0))
    now = time.monotonic()
    if counts != seen:
        _quiet_since[pid] = (counts, now)
        return False
    return now - since >= _QUIET_SECONDS


def waiting_for_input(pid):
    """True while the process is blocked in poll with no time limit (and not stopped)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            syscall = f.read()
    except PermissionError:
        return _asleep_and_quiet(pid)
    except (FileNotFoundError, ProcessLookupError):
        syscall = ""
    words = syscall.split()
    if len(words) < 4 or not words[0].isdigit() or state(pid) != "S":
        return False
    call, timeout = _POLL_CALLS.get(int(words[0])), int(words[3], 16)
    if call == "poll":
        return timeout & 0x80000000 != 0  # a negative int
    return call == "ppoll" and timeout == 0


def signal_pending(pid, number):
    """Whether signal `number` waits to be taken by the process (or its thread group)."""
    status = _read(f"/proc/{pid}/status") or ""
    masks = [int(line.split()[1], 16) for line in status.splitlines()
             if line.startswith(("SigPnd:", "ShdPnd:"))]
    return any(mask & (1 << (number - 1)) for mask in masks)


def bytes_read(pid):
    """The bytes the process has read so far (by read and its kin), or None once it is gone."""
    io = _read(f"/proc/{pid}/io")
    if not io:
        return None
    return int(next(line.split()[1] for line in io.splitlines() if line.startswith("rchar:")))


def has_read(pid, count):
    """Whether the process has read `count` bytes so far, or has ended."""
    read = bytes_read(pid)
    return read is None or read >= count


def wait_until(condition, timeout=10.0, what="condition", step=0.005, raise_on_timeout=True):
    """Polls `condition()` until it returns something true; returns that value. At the
    timeout it raises, or with `raise_on_timeout` false returns None."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            if not raise_on_timeout:
                return None
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(step)


def wait_gone(pid, timeout=10.0):
    """Whether the process ended within `timeout` (a zombie has: it only waits to be reaped)."""
    return wait_until(lambda: not alive(pid), timeout, raise_on_timeout=False) is not None


def wait_waiting_for_input(pid, timeout=10.0, what="the program"):
    """Waits until the process waits for input without limit; False when it ended first."""
    wait_until(lambda: waiting_for_input(pid) or not alive(pid), timeout,
               f"{what} to wait for input")
    return alive(pid)

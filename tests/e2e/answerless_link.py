"""Runs a program on a pseudo-terminal of its own and passes the bytes between it and the
terminal (tmux's pane) as they come, as a link does, but keeps the program's questions to the
terminal (device attributes, a setting report) from reaching it: the terminal never answers,
the answer stays due, and a test answers in its place, in pieces and with pauses, through the
keys it sends.

    python3 answerless_link.py PROGRAM [ARGUMENT...]

It ends with the program's exit status (128 + N when signal N ended it).
"""

import fcntl
import os
import pty
import re
import select
import signal
import sys
import termios
import tty

# Device attributes (secondary and primary) and a DECRQSS request.
QUESTION = re.compile(rb"\x1b\[>c|\x1b\[c|\x1bP\$q[^\x1b]*\x1b\\")
# The start of a question that the next read may finish.
QUESTION_START = re.compile(rb"\x1b(\[>?|P(\$(q[^\x1b]*\x1b?)?)?)?$")


def size_of(fd):
    return fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8)


def main():
    program = sys.argv[1:]
    pid, inner = pty.fork()
    if pid == 0:
        os.execvp(program[0], program)
    fcntl.ioctl(inner, termios.TIOCSWINSZ, size_of(0))
    signal.signal(signal.SIGWINCH, lambda *_: fcntl.ioctl(inner, termios.TIOCSWINSZ, size_of(0)))
    outer_modes = termios.tcgetattr(0)
    tty.setraw(0)
    held = b""
    try:
        while True:
            try:
                ready, _, _ = select.select([0, inner], [], [])
            except InterruptedError:
                continue
            if 0 in ready:
                data = os.read(0, 4096)
                if not data:
                    break
                os.write(inner, data)
            if inner in ready:
                try:
                    data = os.read(inner, 65536)
                except OSError:  # the program has ended and closed its terminal
                    break
                if not data:
                    break
                text = QUESTION.sub(b"", held + data)
                start = QUESTION_START.search(text)
                held = text[start.start():] if start else b""
                os.write(1, text[:start.start()] if start else text)
    finally:
        os.write(1, held)
        termios.tcsetattr(0, termios.TCSANOW, outer_modes)
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status)
             else 128 + os.WTERMSIG(status))


if __name__ == "__main__":
    main()

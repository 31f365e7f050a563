"""The built program's command-line options: --help, --version and a mistake end at once,
on the right stream with the right status, write no escape sequence and leave the terminal's
modes as they were, also on a real terminal (a pseudo-terminal with TERM=xterm).

Run: python3 invocation_e2e.py path/to/ravlo RELEASE
"""

import os
import pty
import select
import subprocess
import sys
import termios
import time

PROGRAM, RELEASE = sys.argv[1], sys.argv[2]
ENVIRONMENT_NAMES = ["COMSPEC", "PATH", "TERM", "COLORTERM", "RAVLO_COLORS", "NO_COLOR",
                     "RAVLO_SCREEN_READER", "LC_ALL", "LC_CTYPE", "LANG", "XDG_STATE_HOME",
                     "RAVLO_NET_HOST"]
USAGE = "Usage: ravlo [--print[=FORM]] [--remember[=NAME]] [--screen-reader]\n"
VERSION = f"ravlo {RELEASE}\n"


def unknown(shown):
    return f"ravlo: unknown argument '{shown}'; 'ravlo --help' shows the usage\n"


def bad(problem):
    return f"ravlo: {problem}; 'ravlo --help' shows the usage\n"


BAD_NAME = ("cannot name remembered choices: use 1 to 64 letters, digits, '-', '_' and '.', "
            "not starting with '.'")

NO_FORM = "is no form of --print: it takes dos (the default) or sh"


# arguments, status, what standard output begins with, standard error
CASES = [
    (["--help"], 0, USAGE, ""),
    (["--version"], 0, VERSION, ""),
    (["--version", "--help"], 0, USAGE, ""),
    (["--version", "--version"], 0, VERSION, ""),
    (["foo"], 2, "", unknown("foo")),
    (["--HELP"], 2, "", unknown("--HELP")),
    (["-h"], 2, "", unknown("-h")),
    (["--help", "foo"], 2, "", unknown("foo")),
    (["--version", ""], 2, "", unknown("")),
    # Control characters, in C0 and as UTF-8 C1, are shown escaped: never sent as they are.
    (["x\x1b[2J\x07"], 2, "", unknown("x\\x1B[2J\\x07")),
    (["\u009b31m\u00e9"], 2, "", unknown("\\xC2\\x9B31m\u00e9")),
    # --print and --remember go with the full screen; --help and --version still answer.
    (["--print", "--help"], 0, USAGE, ""),
    (["--remember=x", "--version"], 0, VERSION, ""),
    (["--print=yes"], 2, "", bad("'yes' " + NO_FORM)),
    (["--screen-reader", "--help"], 0, USAGE, ""),
    (["--screen-reader=yes"], 2, "", unknown("--screen-reader=yes")),
    (["--screen"], 2, "", unknown("--screen")),
    (["--print", "x\x1b"], 2, "", bad("'x\\x1B' " + NO_FORM)),
    (["--print=sh", "--version"], 0, VERSION, ""),
    (["--print", "sh", "--print=sh", "--version"], 0, VERSION, ""),
    (["--print=dos", "--print", "--version"], 0, VERSION, ""),
    (["--print", "--print=sh"], 2, "", bad("--print is given two different forms")),
    (["--print=sh", "--forget"], 2, "", bad("--forget goes with neither --print nor --remember")),
    (["--rememberme"], 2, "", unknown("--rememberme")),
    (["--remember="], 2, "", bad("'' " + BAD_NAME)),
    (["--remember=../x"], 2, "", bad("'../x' " + BAD_NAME)),
    (["--forget=.hidden"], 2, "", bad("'.hidden' " + BAD_NAME)),
    (["--remember=a\x1b"], 2, "", bad("'a\\x1B' " + BAD_NAME)),
    (["--remember=a", "--remember=b"], 2, "", bad("--remember is given two different names")),
    (["--forget", "--print"], 2, "", bad("--forget goes with neither --print nor --remember")),
    # Only whole option names, and no "--": Ravlo takes no operands.
    (["--hel"], 2, "", unknown("--hel")),
    (["--rem=x"], 2, "", unknown("--rem=x")),
    (["--help=x"], 2, "", unknown("--help=x")),
    (["--"], 2, "", unknown("--")),
    (["--version", "--", "--help"], 2, "", unknown("--")),
    # A name also as the next word, when that is no option.
    (["--remember", "x", "--version"], 0, VERSION, ""),
    (["--remember", "--help"], 0, USAGE, ""),
    (["--remember", "../x"], 2, "", bad("'../x' " + BAD_NAME)),
    (["--remember", ""], 2, "", bad("'' " + BAD_NAME)),
    (["--remember", "a", "--remember=b"], 2, "", bad("--remember is given two different names")),
    (["--remember=a", "--remember", "a", "--version"], 0, VERSION, ""),
    (["--forget", "x", "--print"], 2, "", bad("--forget goes with neither --print nor --remember")),
    (["--forget", "x", "y"], 2, "", unknown("y")),
]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def environment():
    env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
    env.pop("LC_ALL", None)
    return env


def through_pipes():
    for arguments, status, out_start, err in CASES:
        result = subprocess.run([PROGRAM, *arguments], capture_output=True, timeout=10,
                                stdin=subprocess.DEVNULL, env=environment())
        out, error = result.stdout.decode(), result.stderr.decode()
        what = f"ravlo {arguments!r}"
        check(result.returncode == status, f"{what}: status {result.returncode}, not {status}")
        check(out.startswith(out_start) and (out_start or not out),
              f"{what}: standard output {out!r}")
        if out_start == VERSION:
            check(out == VERSION, f"{what}: standard output {out!r}")
        check(error == err, f"{what}: standard error {error!r}, not {err!r}")


def help_names_the_environment():
    out = subprocess.run([PROGRAM, "--help"], capture_output=True, timeout=10).stdout.decode()
    for name in ENVIRONMENT_NAMES:
        check(name in out, f"--help does not name {name}:\n{out}")
    check("man ravlo" in out, f"--help does not point at the manual:\n{out}")
    for key in ("Ctrl+C", "Ctrl+Z"):
        check(key in out, f"--help does not name {key}:\n{out}")
    check(all(len(line) <= 80 for line in out.splitlines()), f"--help is wider than 80:\n{out}")


def on_a_terminal():
    """All three streams on one pseudo-terminal, as from an interactive shell."""
    for arguments, status in [(["--help"], 0), (["--version"], 0), (["foo"], 2)]:
        main, side = pty.openpty()
        before = termios.tcgetattr(side)
        child = subprocess.Popen([PROGRAM, *arguments], stdin=side, stdout=side, stderr=side,
                                 env=environment(), start_new_session=True)
        output = b""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            ready, _, _ = select.select([main], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(main, 65536)
                except OSError:
                    break
                output += chunk
            elif child.poll() is not None:
                break
        if child.poll() is None:
            child.kill()
            child.wait()
            raise AssertionError(f"ravlo {arguments!r} did not end on a terminal: {output!r}")
        after = termios.tcgetattr(side)
        os.close(side)
        os.close(main)
        what = f"ravlo {arguments!r} on a terminal"
        check(child.returncode == status, f"{what}: status {child.returncode}")
        check(output, f"{what}: wrote nothing")
        check(b"\x1b" not in output, f"{what}: wrote an escape sequence: {output!r}")
        check(after == before, f"{what}: the terminal's modes changed")


def failed_write():
    """A full disk on standard output is an error, not a silent success."""
    with open("/dev/full", "w") as full:
        result = subprocess.run([PROGRAM, "--help"], stdout=full, capture_output=False,
                                stderr=subprocess.PIPE, timeout=10)
    check(result.returncode == 1, f"--help to a full disk: status {result.returncode}")
    check(result.stderr == b"ravlo: cannot write to standard output\n",
          f"--help to a full disk: standard error {result.stderr!r}")


def main():
    through_pipes()
    help_names_the_environment()
    on_a_terminal()
    if os.path.exists("/dev/full"):
        failed_write()
    print("command-line options: all cases passed")


if __name__ == "__main__":
    main()

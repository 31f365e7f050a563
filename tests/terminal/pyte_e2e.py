"""The built ravlo with pyte as its terminal: Debian's python3-pyte, the emulator inside the
Fenrir screen reader, which runs programs under TERM=linux. Every byte Ravlo writes on a
whole road (the About window, the main window, Run Setup handed the terminal and took it
back, Run DOOM handed it over and ended the program) goes into pyte as it comes, and pyte's
own answers go back to Ravlo, as they do under the reader. pyte must take all of it: it
raises on xterm's private strings (ESC [ ? 1036 r), and the reader then quits. None of
xterm's private modes and no window operation may be among the bytes.

Run: python3 pyte_e2e.py path/to/ravlo (exits 77 without python3-pyte).
"""

import fcntl
import os
import re
import select
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

try:
    import pyte
except ImportError:
    # Debian's package, for a Python of its own that does not look there.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import pyte
    except ImportError:
        print("SKIP: needs python3-pyte", file=sys.stderr)
        sys.exit(tmuxlib.SKIP)

# xterm's private modes and window operations: none of them is for the Linux console.
XTERM_ONLY = re.compile(rb"\x1b\[\?(1036|1003|1006|2004|100[0-5]|1015|1016)[hlsr]|\x1b\[[0-9;]*t")


class PyteTerminal:
    """ravlo in a pseudo-terminal of 80 x 25 whose other end is pyte."""

    def __init__(self, program, game_dir, env):
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        self.transcript = bytearray()
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.master = master
        # The answers pyte gives (its device attributes) go back as the reader sends them.
        self.screen.write_process_input = lambda text: os.write(master, text.encode())
        self.process = subprocess.Popen([program], cwd=game_dir, env=env, stdin=slave,
                                        stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)

    def pump(self, seconds):
        """Feeds pyte whatever comes within `seconds`; False once the program has closed."""
        ready, _, _ = select.select([self.master], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.transcript += data
        self.stream.feed(data)  # raises where pyte cannot take a string
        return True

    def text(self):
        return "\n".join(self.screen.display)

    def wait_for(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while text not in self.text():
            if time.monotonic() > deadline or not self.pump(0.05):
                raise AssertionError(f"{text!r} never showed; pyte shows:\n{self.text()}")

    def send(self, data):
        os.write(self.master, data)

    def finish(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.pump(0.05) and time.monotonic() < deadline:
            if self.process.poll() is not None:
                while self.pump(0.05):  # what is still on its way
                    pass
                break
        status = self.process.wait(timeout=timeout)
        os.close(self.master)
        return status


def road_with_hand_overs(program):
    with ravlo_e2e.game_directory("DOOM.EXE", "SETUP.EXE") as game_dir:
        interpreter = ravlo_e2e.write_stand_in(game_dir)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "TERM": "linux", "HOME": game_dir, "COMSPEC": interpreter,
               **tmuxlib.sanitizer_settings()}
        terminal = PyteTerminal(program, game_dir, env)
        terminal.wait_for("Select Game:")
        terminal.send(b"\x1bd")  # "&DOOM"
        terminal.wait_for("Starting for:")
        terminal.send(b"\x1bs")  # "Run &Setup": handed over, and taken back
        deadline = time.monotonic() + 10
        while "SETUP.EXE" not in ravlo_e2e.recorded_commands(game_dir):
            if time.monotonic() > deadline:
                raise AssertionError("Run Setup ran nothing")
            terminal.pump(0.05)
        terminal.wait_for("Starting for:")
        terminal.send(b"\x1bd")  # "Run &DOOM": handed over for good
        status = terminal.finish()
        if status != 0:
            raise AssertionError(f"exit status {status}; pyte shows:\n{terminal.text()}")
        ravlo_e2e.expect_last_command(game_dir, "DOOM -DEVPARM ")
        found = sorted({m.group().decode("ascii", "replace")
                        for m in XTERM_ONLY.finditer(terminal.transcript)})
        if found:
            raise AssertionError(f"sent to TERM=linux: {found}")
        print(f"ok: pyte took all {len(terminal.transcript)} bytes of a road with two "
              "hand-overs under TERM=linux, none of them xterm's own")


def main():
    program = os.path.abspath(sys.argv[1])
    road_with_hand_overs(program)


if __name__ == "__main__":
    main()

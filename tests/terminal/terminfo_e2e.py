"""The built program and the terminfo database: hostile and damaged entries of the user's
own, wherever TERMINFO, TERMINFO_DIRS or ~/.terminfo put them, end it at once with one line
and status 1, sending nothing else to the terminal; in a set-group-ID copy those variables
count for nothing; and a terminal of a known xterm-like kind whose entry the host lacks
(hidden here by a private bind mount) is drawn with xterm's entry, and named at the end.

Run: python3 terminfo_e2e.py path/to/ravlo (exits 77 without tmux).
"""

import contextlib
import fcntl
import grp
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

PROGRAM = None
# The system's places of the database, as the program searches them.
SYSTEM_PLACES = ("/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo")
UNUSABLE_TAIL = ", not the numbers Ravlo gives; correct or remove the entry"


def system_entry(name):
    for place in SYSTEM_PLACES:
        path = os.path.join(place, name[0], name)
        if os.path.isfile(path):
            return path
    raise AssertionError(f"the system has no {name}")


def compile_variant(directory, name, old, new):
    """xterm-256color's entry as `name`, with `old` in its source replaced by `new`, compiled
    by the database's own compiler into `directory`; returns the compiled file's bytes."""
    source = subprocess.run(["infocmp", "-x", "-1", "xterm-256color"], capture_output=True,
                            text=True, check=True).stdout
    assert old in source, old
    source = source.replace("xterm-256color|", name + "|", 1).replace(old, new, 1)
    path = os.path.join(directory, name + ".ti")
    with open(path, "w") as f:
        f.write(source)
    subprocess.run(["tic", "-x", "-o", directory, path], check=True, capture_output=True)
    with open(os.path.join(directory, name[0], name), "rb") as f:
        return f.read()


def run_on_terminal(env, cwd, program=None, until=None, timeout=10.0):
    """`program` (the one under test by default) on a new pseudo-terminal of 80 x 25 that is
    its controlling terminal, so that /dev/tty is this terminal: (its exit status, or None
    where it was still running when what it wrote satisfied `until` or after `timeout`, and
    was killed; everything it wrote)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    child = subprocess.Popen(
        [program or PROGRAM], stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd,
        start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    output = b""
    deadline = time.monotonic() + timeout
    while True:
        ready, _, _ = select.select([master], [], [], 0.05)
        chunk = b""
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # every holder of the terminal has gone
                pass
        output += chunk
        if until is not None and until(output):
            break
        if chunk:
            continue
        if child.poll() is not None or time.monotonic() > deadline:
            break
    status = child.poll()
    if status is None:
        child.kill()
        child.wait()
    os.close(master)
    return status, output


class HostileEntryTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="ravlo-terminfo-e2e-")
        self.addCleanup(shutil.rmtree, self.scratch)
        self.game_dir = self.enterContext(ravlo_e2e.game_directory("DOOM.EXE"))
        sources = os.path.join(self.scratch, "sources")
        os.mkdir(sources)
        with open(system_entry("xterm-256color"), "rb") as f:
            real = f.read()
        damaged = bytearray(real)
        damaged[2] = 0xE8  # the size of the names: the terminal library overflows its heap on it
        self.files = {
            "xterm-damaged": bytes(damaged),
            "xterm-large": real + bytes(70_000),
            "xterm-cup-s": compile_variant(sources, "xterm-cup-s", "cup=\\E[%i%p1%d;%p2%dH",
                                           "cup=\\E[%p1%s;%p2%sH"),
            "xterm-csr-l": compile_variant(sources, "xterm-csr-l", "csr=\\E[%i%p1%d;%p2%dr",
                                           "csr=\\E[%p1%l%d;%p2%dr"),
            "xterm-hpa-s": compile_variant(sources, "xterm-hpa-s", "hpa=\\E[%i%p1%dG",
                                           "hpa=\\E[%p1%sG"),
        }
        self.messages = {
            "xterm-fifo": "is a FIFO, not a compiled entry; remove it",
            "xterm-tty": "is a character device, not a compiled entry; remove it",
            "xterm-damaged": "is damaged; compile it again (tic -x) or remove it",
            "xterm-large": "is too large to be a compiled entry; remove it",
            "xterm-cup-s": "is unusable: its cup takes text (%s)" + UNUSABLE_TAIL,
            "xterm-csr-l": "is unusable: its csr takes text (%l)" + UNUSABLE_TAIL,
            "xterm-hpa-s": "is unusable: its hpa takes text (%s)" + UNUSABLE_TAIL,
        }

    def place_entries(self, place):
        """Every hostile entry in `place`: returns where they stand."""
        letter = os.path.join(place, "x")
        os.makedirs(letter)
        for name, data in self.files.items():
            with open(os.path.join(letter, name), "wb") as f:
                f.write(data)
        os.mkfifo(os.path.join(letter, "xterm-fifo"))
        os.symlink("/dev/tty", os.path.join(letter, "xterm-tty"))
        return letter

    def environment(self, term, **variables):
        home = variables.pop("HOME", os.path.join(self.scratch, "no-home"))
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                "TERM": term, "HOME": home, **variables}

    def expect_one_line(self, env, line):
        status, output = run_on_terminal(env, self.game_dir)
        self.assertIsNotNone(status, f"still running after 10 s; it wrote {output!r}")
        self.assertEqual(status, 1, output)
        self.assertNotIn(b"\x1b", output)  # no control sequence, no mode set
        self.assertEqual(output.decode(errors="replace"), line + "\r\n")

    def test_each_hostile_entry_ends_the_program_with_one_line_wherever_it_lies(self):
        for way in ("TERMINFO", "TERMINFO_DIRS", "HOME"):
            place = os.path.join(self.scratch, way, *([".terminfo"] if way == "HOME" else []))
            letter = self.place_entries(place)
            variables = {"HOME": os.path.join(self.scratch, way)} if way == "HOME" else {
                way: place}
            for name, message in self.messages.items():
                with self.subTest(way=way, entry=name):
                    path = os.path.join(letter, name)
                    self.expect_one_line(self.environment(name, **variables),
                                         f"ravlo: the terminfo entry {path} {message}")

    def test_an_unknown_type_of_no_known_kind_says_what_to_do(self):
        self.expect_one_line(
            self.environment("no-such-terminal"),
            "ravlo: unknown terminal type: no-such-terminal; set TERM to the terminal's type "
            "(xterm-256color suits most), or install its terminfo entry (most are in "
            "ncurses-term)")

    def test_a_set_group_id_program_takes_no_entry_from_the_users_variables(self):
        if os.geteuid() != 0:
            self.skipTest("making a set-group-ID copy for another group needs root")
        place = os.path.join(self.scratch, "own")
        os.makedirs(os.path.join(place, "x"))
        os.mkfifo(os.path.join(place, "x", "xterm-256color"))
        env = self.environment("xterm-256color", TERMINFO=place)
        # As it is, the program takes the user's entry, and refuses it.
        path = os.path.join(place, "x", "xterm-256color")
        self.expect_one_line(env, f"ravlo: the terminfo entry {path} "
                                  "is a FIFO, not a compiled entry; remove it")
        copy = os.path.join(self.scratch, "ravlo")
        shutil.copy(PROGRAM, copy)
        os.chown(copy, -1, grp.getgrnam("nogroup").gr_gid)
        os.chmod(copy, 0o2755)
        status, output = run_on_terminal(env, self.game_dir, program=copy,
                                         until=lambda written: b"Select Game:" in written)
        # Set-group-ID, it reads the system's entry and draws its screen.
        self.assertIsNone(status, output)
        self.assertIn("Select Game:", output.decode(errors="replace"))


@contextlib.contextmanager
def hidden_entries(*hidings):
    """A command prefix that runs a program in a mount namespace of its own, where each
    (directory, kept names) pair has an empty directory bind-mounted over it holding copies
    of the kept entries alone. The host's own mounts are not touched."""
    scratch = tempfile.mkdtemp(prefix="ravlo-hidden-")
    try:
        mounts = []
        for number, (directory, kept) in enumerate(hidings):
            stand_in = os.path.join(scratch, str(number))
            os.mkdir(stand_in)
            for name in kept:
                shutil.copy(os.path.join(directory, name), stand_in)
            mounts += [stand_in, directory]
        script = ('while [ "$1" != -- ]; do mount --bind "$1" "$2" || exit 99; shift 2; done; '
                  'shift; exec "$@"')
        yield ["unshare", "-m", "sh", "-c", script, "sh", *mounts, "--"]
    finally:
        shutil.rmtree(scratch)


def letter_directories(letter):
    return [os.path.join(place, letter) for place in SYSTEM_PLACES
            if os.path.isdir(os.path.join(place, letter))]


class StandInTest(unittest.TestCase):
    def setUp(self):
        if shutil.which("unshare") is None:
            self.skipTest("unshare (util-linux) is not installed")
        if os.geteuid() != 0:
            self.skipTest("a private bind mount needs root")
        self.game_dir = self.enterContext(ravlo_e2e.game_directory("DOOM.EXE"))

    def run_as(self, term, prefix):
        """Ravlo in tmux with TERM=`term`, through the home screen to Exit: returns the pane
        after it has ended, with what scrolled off it, its wrapped lines joined."""
        with tmuxlib.Session([*prefix, PROGRAM], cwd=self.game_dir, term=term) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-x")
            s.wait_for("EXIT Ravlo?")
            s.send_keys("Enter")
            ravlo_e2e.expect_end(s)
            return s.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", s.target)

    def test_a_known_kind_the_host_lacks_is_drawn_as_xterm_256color_and_named_at_the_end(self):
        hidings = [(directory, []) for directory in letter_directories("a")]
        with hidden_entries(*hidings) as prefix:
            pane = self.run_as("alacritty", prefix)
        self.assertIn("ravlo: TERM=alacritty has no terminfo entry on this host, so "
                      "xterm-256color stood in; for the real one, install ncurses-term", pane)

    def test_without_xterm_256color_plain_xterm_stands_in(self):
        hidings = [(directory, ["xterm"] if os.path.isfile(os.path.join(directory, "xterm"))
                    else []) for directory in letter_directories("x")]
        with hidden_entries(*hidings) as prefix:
            pane = self.run_as("xterm-kitty", prefix)
        self.assertIn("ravlo: TERM=xterm-kitty has no terminfo entry on this host, so xterm "
                      "stood in; for the real one, install kitty-terminfo", pane)

    def test_the_entry_once_there_is_used_with_nothing_to_tell(self):
        pane = self.run_as("alacritty", [])
        self.assertNotIn("stood in", pane)


if __name__ == "__main__":
    PROGRAM = ravlo_e2e.program_under_test()
    unittest.main(argv=sys.argv[:1])

"""Checks the tmux helper itself with `cat -v`, which shows every byte it receives.

Run: python3 tmuxlib_test.py (exits 77 when tmux is missing).
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

# Answers each key a while after reading it, in two writes with a timed wait between them,
# then waits for the next key with no time limit.
SLOW_ANSWER = r"""
import os, select, time, tty
tty.setraw(0)
poller = select.poll()
poller.register(0, select.POLLIN)
os.write(1, b"ready\r\n")
while True:
    poller.poll()
    key = os.read(0, 1)
    time.sleep(0.1)
    os.write(1, b"got " + key + b" and ")
    poller.poll(100)
    os.write(1, b"done\r\n")
"""


class TmuxlibTest(unittest.TestCase):
    def test_terminal_is_80_by_25_xterm(self):
        with tempfile.TemporaryDirectory() as cwd:
            with tmuxlib.Session(["sh", "-c", 'echo "$TERM $FOO $(pwd)"; sleep 5'], cwd=cwd,
                                 env={"FOO": "bar"}) as s:
                s.wait_for("xterm-256color bar " + os.path.realpath(cwd))
                self.assertEqual(s.size(), (80, 25))

    def test_raw_bytes_and_keys_reach_the_program_unchanged(self):
        # Raw mode, so that the line discipline neither edits nor echoes what arrives.
        # The bytes go only once the terminal is raw: sent earlier, the line discipline would
        # still echo them and take the DEL for an erase.
        with tmuxlib.Session(["sh", "-c", "stty raw -echo; echo raw; exec cat -v"]) as s:
            s.wait_for("raw")
            s.send_bytes(tmuxlib.sgr_mouse(12, 5) + b"\x1b[1~\x1bOH\x7f")
            s.send_keys("M-x", "BTab", "Enter")
            screen = s.wait_for("^M")
            self.assertIn("^[[<0;13;6M^[[1~^[OH^?^[x^[[Z^M", screen)

    def test_exit_status_and_stty_are_recorded(self):
        cases = [
            (["sh", "-c", "exit 3"], None, 3),
            (["sleep", "30"], "TERM", 128 + 15),
            (["sleep", "30"], "HUP", 128 + 1),
        ]
        for command, sig, status in cases:
            with self.subTest(command=command, sig=sig):
                with tmuxlib.Session(command) as s:
                    if sig:
                        s.pid()
                        s.kill(sig)
                    self.assertEqual(s.wait_exit(), status)
                    self.assertTrue(s.stty_before())
                    self.assertEqual(s.stty_after(), s.stty_before())

    def test_changed_stty_is_seen(self):
        with tmuxlib.Session(["stty", "raw", "-echo"]) as s:
            self.assertEqual(s.wait_exit(), 0)
            self.assertNotEqual(s.stty_after(), s.stty_before())

    def test_settle_waits_for_the_whole_answer_to_the_input(self):
        with tmuxlib.Session([sys.executable, "-c", SLOW_ANSWER]) as s:
            s.wait_for("ready")
            s.settle()
            s.send_text("k")
            self.assertIn("got k and done", s.settle())
            s.send_keys("z")
            self.assertIn("got z and done", s.settle())

    def test_timeout_reports_the_screen(self):
        with tmuxlib.Session(["sh", "-c", "echo visible; sleep 5"]) as s:
            s.wait_for("visible")
            with self.assertRaises(TimeoutError) as raised:
                s.wait_for("never shown", timeout=0.2)
            self.assertIn("visible", str(raised.exception))


if __name__ == "__main__":
    tmuxlib.require_tmux()
    unittest.main()

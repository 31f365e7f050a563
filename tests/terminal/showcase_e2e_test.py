"""A form on the real terminal back end, in tmux at 80 x 25 with TERM=xterm-256color:
frame and caption, focus moving with Tab, a mouse click ticking a check box, Alt plus an
access key pressing a button, and the terminal's modes as before once the program ends,
also when SIGTERM ends it.

Run: python3 showcase_e2e_test.py path/to/ravlo_showcase (exits 77 without tmux).
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

SHOWCASE = None


def find(screen, text):
    """Column and row of `text` on the screen, or None."""
    for row, line in enumerate(screen.split("\n")):
        column = line.find(text)
        if column >= 0:
            return column, row
    return None


class ShowcaseTest(unittest.TestCase):
    def start(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        session = tmuxlib.Session([SHOWCASE], cwd=work.name)
        self.addCleanup(session.close)
        session.wait_for("[ ] Loud")
        return session

    def test_a_user_session_from_start_to_exit(self):
        s = self.start()
        screen = s.capture()
        self.assertEqual(s.size(), (80, 25))
        # The active form's frame is double-line, with its caption in the top line.
        top = screen.split("\n")[3]
        self.assertRegex(top, r"╔═+ Showcase ═+╗")
        # The text box has the focus first: typing goes there and the caret shows in it.
        s.send_text("Ann")
        s.wait_for("║Ann ")
        self.assertTrue(s.cursor()[2])
        # Tab moves the focus on to the OK button: the caret goes, Enter presses it.
        s.send_keys("Tab")
        s.wait_until(lambda: not s.cursor()[2], what="the caret to leave the text box")
        s.send_keys("Enter")
        s.wait_for("OK pressed; name: Ann; colour: ")
        # A mouse click on the check box ticks it.
        x, y = find(s.capture(), "[ ] Loud")
        s.click(x + 1, y)
        s.wait_for("[X] Loud")
        s.wait_for("Loud is on")
        # A click on a list item selects it; Alt+O (Escape, then "o") presses OK.
        x, y = find(s.capture(), "Blue")
        s.click(x, y)
        s.send_keys("M-o")
        s.wait_for("OK pressed; name: Ann; colour: Blue")
        # Alt+X presses "E&xit", which ends the program.
        s.send_keys("M-x")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(s.stty_after(), s.stty_before())

    def test_sigterm_leaves_the_terminal_as_it_was(self):
        s = self.start()
        s.send_keys("Tab")
        s.kill("TERM")
        self.assertEqual(s.wait_exit(), 128 + 15)
        self.assertEqual(s.stty_after(), s.stty_before())
        mouse = s.tmux("display-message", "-p", "-t", s.target, "#{mouse_any_flag}")
        self.assertEqual(mouse.strip(), "0")


if __name__ == "__main__":
    tmuxlib.require_tmux()
    if len(sys.argv) < 2:
        sys.exit("usage: showcase_e2e_test.py SHOWCASE")
    SHOWCASE = os.path.abspath(sys.argv.pop(1))
    unittest.main()

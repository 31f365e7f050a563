"""The terminal back end in a real terminal (tmux), through the bare probe program.

Run: python3 backend_e2e_test.py path/to/ravlo_backend_probe (exits 77 without tmux).
"""

import fcntl
import os
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

PROBE = None
# The first colour question: who the terminal is, then the sentinel.
ASK_IDENTITY = b"\x1b[>c\x1b[c"
# The probe's count of the events it got, drawn at row 9, column 2 (reached by a cursor
# address, or a column address from the same row).
EVENT_COUNT = rb"\x1b\[(9;2H|2G)(\x1b\[[0-9;]*m)*%s(?![0-9])"


def last_event(session, number, text):
    """Waits until the probe reports its event `number` as `text`."""
    return session.wait_for(f"#{number} last: {text}")


def coloured_row(session, row):
    """Row `row` with its SGR attributes, spelt out from a plain start: a capture of the
    whole pane spells each line relative to how the line before it ended."""
    return session.tmux("capture-pane", "-p", "-e", "-t", session.target,
                        "-S", str(row), "-E", str(row)).rstrip("\n")


class BackendTest(unittest.TestCase):
    def start(self, **kwargs):
        session = tmuxlib.Session([PROBE], **kwargs)
        self.addCleanup(session.close)
        session.wait_for("#0 last: none")
        return session

    def test_screen_glyphs_and_colours(self):
        # tmux keeps a direct colour it does not advertise: asked after the first frame, it
        # gets the screen again in the VGA palette's own values.
        s = self.start()
        lines = s.lines()
        self.assertEqual(lines[0], "Ravlo terminal probe")
        self.assertEqual(lines[2], "  ╔═══════════════ Probe ═══════════════╗")
        self.assertEqual(lines[4], "  ║ ░█                                  ║")
        self.assertEqual(lines[24], " " * 69 + "bottom-end")  # the last cell is drawn too
        s.wait_until(lambda: coloured_row(s, 0).startswith(
            "\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mRavlo"), what="the direct-colour redraw")
        self.assertIn("\x1b[38;2;170;0;0m█", coloured_row(s, 4))
        self.assertEqual(s.cursor()[2], False)

    def test_colour_depth_by_terminal_and_by_choice(self):
        cases = [
            # On 256 colours, DOS yellow on blue is the table's nearest to VGA FFFF55 on 0000AA.
            ({"RAVLO_COLORS": "256"}, "\x1b[38;5;227m\x1b[48;5;19mRavlo"),
            # The terminal's own sixteen: yellow is bright yellow (ANSI 11), blue ANSI 4.
            ({"RAVLO_COLORS": "16"}, "\x1b[93m\x1b[44mRavlo"),
            ({"COLORTERM": "truecolor"}, "\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mRavlo"),
            ({"COLORTERM": "truecolor", "RAVLO_COLORS": "256"},
             "\x1b[38;5;227m\x1b[48;5;19mRavlo"),
        ]
        for env, start in cases:
            with self.subTest(env=env):
                s = self.start(env=env)
                self.assertTrue(coloured_row(s, 0).startswith(start), repr(coloured_row(s, 0)))

    def test_eight_colour_terminal_shows_bright_colours_bold(self):
        s = self.start(term="xterm", env={"RAVLO_COLORS": "8"})  # tmux would be asked
        # Yellow is bright brown: bold on ANSI 3; bright white is bold on ANSI 7.
        self.assertTrue(coloured_row(s, 0).startswith("\x1b[1m\x1b[33m\x1b[44mRavlo"),
                        repr(coloured_row(s, 0)))
        self.assertTrue(coloured_row(s, 8).startswith("\x1b[1m\x1b[37m\x1b[44m#0"),
                        repr(coloured_row(s, 8)))
        # Past the bold text, the grey of the background row is no longer bold.
        self.assertRegex(coloured_row(s, 8), r"#0 last: none\x1b\[0m\x1b\[37m\x1b\[44m *$")

    def test_without_a_utf8_locale_lines_use_the_terminals_line_drawing(self):
        s = self.start(env={"LANG": "C"})
        line = coloured_row(s, 2)
        # Shift Out / Shift In switch the line-drawing set on and off around the corners; the
        # double frame has single lines only, so it is drawn in reversed colours.
        self.assertRegex(line, "\x0elqqqqqqqqqqqqqqq(\x1b\\[[0-9;]*m)+\x0f Probe "
                               "(\x1b\\[[0-9;]*m)+\x0eqqqqqqqqqqqqqqqk")

    def test_keys_in_every_form_the_terminal_sends(self):
        s = self.start()
        cases = [
            (b"\x1b[1~", "Home"), (b"\x1bOH", "Home"), (b"\x1b[H", "Home"),
            (b"\x1b[4~", "End"), (b"\x1bOF", "End"), (b"\x1b[F", "End"),
            (b"\x1b[Z", "BackTab"), (b"\x1b[1;5C", "Ctrl+Right"), (b"\x1bx", "Alt+'x'"),
            (b"\x1b[3~", "Delete"), (b"\xc3\xa9", "'é'"), (b"\x7f", "Backspace"),
        ]
        for number, (data, text) in enumerate(cases, start=1):
            s.send_bytes(data)
            last_event(s, number, text)
        # tmux's own key names, as a user's keyboard produces them.
        number = len(cases)
        for key, text in [("Tab", "Tab"), ("Enter", "Enter"), ("Up", "Up"), ("NPage", "PgDn"),
                          ("M-f", "Alt+'f'"), ("Escape", "Escape")]:
            number += 1
            s.send_keys(key)
            last_event(s, number, text)
        # Escape and then a key, typed one after the other, are two keys (not Alt+key).
        s.send_keys("Escape", "z")
        last_event(s, number + 2, "'z'")

    def test_mouse_reports_and_double_click(self):
        s = self.start()
        s.click(5, 3)
        last_event(s, 2, "mouse release b0 5,3")
        # Press, release, press on another cell in one burst: the second press there is a
        # double click.
        s.send_bytes(tmuxlib.sgr_mouse(6, 3) + tmuxlib.sgr_mouse(6, 3, release=True)
                     + tmuxlib.sgr_mouse(6, 3))
        last_event(s, 5, "mouse press b0 6,3 double")
        s.send_bytes(tmuxlib.sgr_mouse(7, 9, button=2))
        last_event(s, 6, "mouse press b2 7,9")
        self.assertEqual(s.lines()[8].rstrip(), "#6 last: mouse press b2 7,9")
        s.send_bytes(b"\x1b[<64;1;1M")
        last_event(s, 7, "mouse wheel-up b0 0,0")

    def test_caret_shows_only_when_asked(self):
        s = self.start()
        self.assertFalse(s.cursor()[2])
        s.send_text("k")
        s.wait_until(lambda: s.cursor() == (10, 12, True), what="the caret at 10, 12")
        s.send_text("k")
        s.wait_until(lambda: not s.cursor()[2], what="the caret to go")

    def test_too_small_terminal_shows_a_notice_and_takes_no_input(self):
        # 80 x 24, the size many terminals open with (tmux ignores the resize request),
        # shows a view of the screen at once; anything smaller the notice.
        s = tmuxlib.Session([PROBE], height=24)
        self.addCleanup(s.close)
        s.wait_for("#0 last: none")
        s.resize(70, 20)
        s.wait_for("Ravlo needs an 80 x 24 terminal; this one is 70 x 20.")
        s.send_text("zq")  # neither reaches the program
        s.resize(80, 25)
        screen = s.wait_for("#1 last: resize")
        self.assertIn("╔═══", screen)
        self.assertIn("bottom-end", screen)
        s.resize(70, 20)
        s.wait_for("Ravlo needs an 80 x 24 terminal; this one is 70 x 20.")
        s.resize(100, 30)
        s.wait_for("#2 last: resize")
        self.assertFalse(s.exited())
        s.send_text("q")
        self.assertEqual(s.wait_exit(), 0)

    def test_ctrl_c_ends_the_program_from_the_too_small_notice(self):
        s = tmuxlib.Session([PROBE], width=56, height=20)
        self.addCleanup(s.close)
        s.wait_for("Ravlo needs an 80 x 24 terminal; this one is 56 x 20.\nCtrl+C ends.")
        s.send_keys("C-c")
        self.assertEqual(s.wait_exit(), 128 + 2)
        self.assertEqual(s.stty_after(), s.stty_before())

    def test_hand_over_lends_the_terminal_in_its_own_modes(self):
        with tempfile.TemporaryDirectory() as work:
            child_stty = os.path.join(work, "child-stty")
            s = self.start(env={"PROBE_CHILD": f"stty -g > {child_stty}; echo child-output"})
            s.send_text("h")
            s.wait_for("last: child 0")
            with open(child_stty) as f:
                self.assertEqual(f.read().strip(), s.stty_before())
            # The screen is ours again, whole, and input works.
            self.assertIn("╔═══", s.capture())
            s.send_bytes(b"\x1b[A")
            last_event(s, 2, "Up")
            s.send_text("q")
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.stty_after(), s.stty_before())

    def test_terminal_is_restored_on_every_way_out(self):
        cases = [
            ("q", None, 0),
            ("e", None, 1),          # an error out of the loop
            ("a", None, 128 + 6),    # abort
            (None, "TERM", 128 + 15),
            (None, "INT", 128 + 2),
            (None, "HUP", 128 + 1),
            (None, "QUIT", 128 + 3),
        ]
        for key, sig, status in cases:
            with self.subTest(key=key, sig=sig):
                s = self.start()
                if key:
                    s.send_text(key)
                else:
                    s.kill(sig)
                self.assertEqual(s.wait_exit(), status)
                self.assertEqual(s.stty_after(), s.stty_before())
                # Mouse reporting is off again: tmux no longer sees the mode.
                mode = s.tmux("display-message", "-p", "-t", s.target, "#{mouse_any_flag}")
                self.assertEqual(mode.strip(), "0")
                s.close()

    def test_unusable_terminals_are_refused_with_a_message(self):
        for term, message in [("no-such-terminal", "unknown terminal type: no-such-terminal"),
                              ("dumb", "the terminal type dumb cannot place the cursor")]:
            with self.subTest(term=term):
                with tmuxlib.Session(["sh", "-c", f'"$0" 2>&1; sleep 5', PROBE], term=term) as s:
                    s.wait_for(message)
                    s.kill("TERM")
                    s.wait_exit()
                    self.assertEqual(s.stty_after(), s.stty_before())

    def test_interrupt_while_a_child_has_the_terminal_is_the_childs(self):
        s = self.start(env={"PROBE_CHILD": "sleep 1"})
        s.send_text("h")
        s.wait_until(lambda: s.tmux("display-message", "-p", "-t", s.target,
                                    "#{mouse_any_flag}").strip() == "0", what="hand-over")
        s.kill("INT")
        s.wait_for("last: child 0")
        self.assertFalse(s.exited())
        s.send_text("q")
        self.assertEqual(s.wait_exit(), 0)


class OutputTest(unittest.TestCase):
    """Counts the bytes the probe writes to a pseudo-terminal of 80 x 25."""

    def setUp(self):
        self.start()

    def start(self, **changes):
        """The probe on a new pseudo-terminal; `changes` set (or, as None, remove) variables."""
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "TERM": "xterm-256color", "PROBE_CHILD": "true"}
        env.update(changes)
        env = {name: value for name, value in env.items() if value is not None}
        self.modes = termios.tcgetattr(slave)
        self.probe = subprocess.Popen([PROBE], stdin=slave, stdout=slave, stderr=slave, env=env,
                                      start_new_session=True)
        os.close(slave)
        self.master = master
        self.addCleanup(self.stop, self.probe, master)

    def stop(self, probe, master):
        if probe.poll() is None:
            probe.kill()
            probe.wait()
        os.close(master)

    def test_unusable_terminals_get_one_line_and_nothing_else(self):
        for term, message in [(None, "TERM is not set"),
                              ("dumb", "the terminal type dumb cannot place the cursor"),
                              ("no-such-terminal", "unknown terminal type: no-such-terminal")]:
            with self.subTest(term=term):
                self.start(TERM=term)
                self.assertEqual(self.probe.wait(timeout=10), 1)
                output = self.output_until_quiet(quiet=0.1)
                self.assertNotIn(b"\x1b", output)  # no control sequence, no mode set
                self.assertEqual(output.count(b"\n"), 1, output)
                self.assertTrue(output.startswith(b"ravlo_backend_probe: " + message.encode()),
                                output)

    def test_a_terminal_that_never_answers_is_asked_once_after_the_first_frame(self):
        first = self.output_until_quiet()
        # The whole first frame, then the question, and nothing waits for an answer.
        self.assertTrue(first.endswith(ASK_IDENTITY), first[-40:])
        self.assertEqual(first.count(ASK_IDENTITY), 1)
        self.assertIn("╚═".encode(), first[:-len(ASK_IDENTITY)])
        self.assertIn(b"\x1b[38;5;", first)  # the terminal's own 256 colours
        os.write(self.master, b"x")
        change = self.output_until_quiet()
        self.assertIn(b"'x'", change)
        self.assertLess(len(change), 120, change)
        os.write(self.master, b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_a_terminal_that_keeps_direct_colour_gets_one_redraw_in_it(self):
        self.output_until_quiet()
        os.write(self.master, b"\x1b[>41;379;0c\x1b[?64;1;2;6;22c")  # xterm's answers
        question = self.output_until_quiet()
        self.assertIn(b"\x1bP$qm\x1b\\", question)
        self.assertTrue(question.endswith(b"\x1b8\x1b[c"), question)
        # The report as xterm sends it, split, with the sentinel's answer.
        os.write(self.master, b"\x1bP1$r0;38:2::1:2:")
        time.sleep(0.7)  # longer than any wait for the rest of a key
        os.write(self.master, b"3m\x1b\\\x1b[?64;1;2;6;22c")
        redraw = self.output_until_quiet()
        self.assertIn(b"38;2;255;255;85;48;2;0;0;170m", redraw)  # yellow on blue, in VGA values
        self.assertIn("╔═".encode(), redraw)
        self.assertIn(b"#0 last: none", redraw)  # no answer was taken as input
        os.write(self.master, b"x")
        self.assertNotIn(b"\x1b[38;5;", self.output_until_quiet())
        os.write(self.master, b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_answers_still_on_their_way_at_a_hand_over_never_reach_the_child(self):
        # A key typed ahead hands the terminal over before the answers are back (a slow
        # link): they are awaited first, so that the terminal, in its own modes again, does
        # not echo them onto its screen and the child never reads them.
        self.start(PROBE_CHILD="sleep 0.5")
        first = b""
        deadline = time.monotonic() + 10
        while not first.endswith(ASK_IDENTITY) and time.monotonic() < deadline:
            first += self.output_until_quiet(quiet=0.01)  # typed once the first frame is there
        os.write(self.master, b"h")
        time.sleep(0.1)
        os.write(self.master, b"\x1b[>41;379;0c\x1b[?64;1;2;6;22c")
        question = self.output_until_quiet(quiet=0.05)
        os.write(self.master, b"\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64;1;2;6;22c")
        after = self.output_until_quiet(quiet=1.0)
        self.assertIn(b"\x1bP$qm\x1b\\", question)  # asked before the terminal was lent
        for echo in (b"41;379", b"$r0;38", b"64;1;2"):
            self.assertNotIn(echo, question + after)
        self.assertIn(b"#1 last: child 0", after)
        self.assertIn(b"38;2;255;255;85;48;2;0;0;170m", after)  # taken back in direct colour
        os.write(self.master, b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_a_garbled_or_late_answer_is_never_input(self):
        self.output_until_quiet()
        # An answer cut off by the Enter key, then a late one that nobody waits for.
        os.write(self.master, b"\x1bP1$r0;38:2::1\r")
        change = self.output_until_quiet()
        self.assertRegex(change, EVENT_COUNT % b"1")
        self.assertIn(b"Enter", change)
        os.write(self.master, b"\x1b[?64;1;2c\x1bP1$r0m\x1b\\\x1b[>41;379;0cz")
        change = self.output_until_quiet()
        self.assertRegex(change, EVENT_COUNT % b"2")
        self.assertIn(b"'z'", change)
        os.write(self.master, b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def send_pieces(self, pieces):
        """Bytes, with a pause (in seconds) where a number stands."""
        for piece in pieces:
            if isinstance(piece, float):
                time.sleep(piece)
            else:
                os.write(self.master, piece)

    def test_replies_split_by_a_slow_link_are_never_input(self):
        # The answer to the question after the first frame is due; "xy" and "uv" are typed
        # around it (none of them a key the probe acts on).
        byte_by_byte = []
        for byte in b"\x1b[?64;1;2;6;22c":
            byte_by_byte += [bytes([byte]), 0.01]
        cases = [
            ("its ESC alone, a second, then the rest",
             [b"xy", 0.1, b"\x1b", 1.0, b"[?64;1;2;6;22c", 0.1, b"uv"], 4, b"v"),
            ("ESC [ > 41 ;, a second, then the rest",
             [b"xy", 0.1, b"\x1b[>41;", 1.0, b"371;0c", 0.1, b"uv"], 4, b"v"),
            ("a byte every 10 ms", [b"xy", 0.1, *byte_by_byte, b"uv"], 4, b"v"),
            ("a setting report cut off, then six keys",
             [b"xy", 0.1, b"\x1bP1$r0;38", *(x for c in b"mnoprs" for x in (0.1, bytes([c])))],
             8, b"s"),
            ("attributes cut off, keys that could go on with them, then the wait's end",
             [b"xy", 0.1, b"\x1b[>41;", 0.1, b"7", 2.5, b"uv"], 5, b"v"),
        ]
        for name, pieces, count, last in cases:
            with self.subTest(name):
                self.start()
                self.assertTrue(self.output_until_quiet().endswith(ASK_IDENTITY))
                self.send_pieces(pieces)
                output = self.output_until_quiet(quiet=0.5)
                self.assertRegex(output, EVENT_COUNT % str(count).encode())
                self.assertNotRegex(output, EVENT_COUNT % str(count + 1).encode())
                self.assertTrue(output.endswith(last), output)  # the last event's letter
                os.write(self.master, b"q")
                self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_a_paste_that_never_ends_ends_by_itself_and_holds_little(self):
        self.output_until_quiet()
        pid = self.probe.pid
        os.write(self.master, b"\x1b[200~/path/ok.wad")
        filler = b"a" * 65536
        for _ in range(200 * 16):  # 200 MiB that never ends
            os.write(self.master, filler)
        with open(f"/proc/{pid}/status") as f:
            resident = int(f.read().split("VmHWM:")[1].split()[0])  # KiB
        self.assertLess(resident, 64 * 1024, "the paste is held whole")
        # The pause ends it, and it is a paste (its first MiB); keys work again.
        output = self.output_until_quiet(quiet=4.0)
        self.assertIn(b"paste '/path/ok.wad", output)
        os.write(self.master, b"x")
        self.assertIn(b"'x'", self.output_until_quiet())
        os.write(self.master, b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_no_question_where_the_colours_are_chosen(self):
        for changes, look in (({"RAVLO_COLORS": "256"}, b"\x1b[38;5;"),
                              ({"NO_COLOR": "1"}, b"\x1b[7m"),  # the mono look: light grey as reverse
                              ({"COLORTERM": "truecolor"}, b"\x1b[38;2;")):
            with self.subTest(changes=changes):
                self.start(**changes)
                first = self.output_until_quiet()
                self.assertNotIn(ASK_IDENTITY, first)
                self.assertIn(look, first)
                if "NO_COLOR" in changes:
                    self.assertNotIn(b"38;", first)
                    self.assertNotIn(b"48;", first)
                os.write(self.master, b"q")
                self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_an_unknown_colour_choice_is_named_at_the_end(self):
        self.start(RAVLO_COLORS="lots\x1b[2J")
        first = self.output_until_quiet()
        self.assertIn(b"\x1b[38;5;", first)  # the terminal's own depth
        self.assertTrue(first.endswith(ASK_IDENTITY))
        os.write(self.master, b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)
        end = self.output_until_quiet()
        after_restore = end[end.rindex(b"\x1b[?1049l"):]
        self.assertIn(b'ravlo: RAVLO_COLORS="lots?[2J" is not truecolor, 24bit, 256, 16, 8 or '
                      b"mono; the terminal's own colours were used\r\n", after_restore)

    def session_bytes(self, **changes):
        """Every byte of a session: the start, a hand-over and back, and the end."""
        self.start(**changes)
        data = self.output_until_quiet()
        os.write(self.master, b"h")
        data += self.output_until_quiet()
        os.write(self.master, b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)
        return data + self.output_until_quiet(quiet=0.1)

    def test_xterms_own_modes_go_to_xterm_alone_and_are_restored_as_often_as_saved(self):
        with tempfile.TemporaryDirectory() as entries:
            # kitty's name, with xterm's description under it (kitty's own need not be here).
            source = subprocess.run(["infocmp", "-x", "xterm-256color"], check=True,
                                    stdout=subprocess.PIPE, text=True).stdout
            subprocess.run(["tic", "-x", "-o", entries, "-"], check=True, text=True,
                           input=source.replace("xterm-256color|", "xterm-kitty|", 1))
            for term, extra, xterm, reporting in (("xterm-256color", {}, True, True),
                                                  ("xterm", {}, True, True),
                                                  ("xterm-kitty", {"TERMINFO": entries}, False,
                                                   True),
                                                  ("rxvt-unicode-256color", {}, False, True),
                                                  ("linux", {}, False, False)):
                with self.subTest(term=term):
                    data = self.session_bytes(TERM=term, **extra)
                    self.assertIn(b"#1 last: child 0", data)
                    # Taken twice (at the start, after the hand-over) and left twice.
                    expected = 2 if xterm else 0
                    self.assertEqual(data.count(b"\x1b[?1036s"), expected)
                    self.assertEqual(data.count(b"\x1b[?1036h"), expected)
                    self.assertEqual(data.count(b"\x1b[?1036r"), expected)
                    self.assertEqual(data.count(b"1036"), 3 * expected)
                    for mode in (b"1003", b"1006", b"2004"):
                        self.assertEqual(data.count(b"\x1b[?" + mode + b"h"),
                                         2 if reporting else 0)
                        self.assertEqual(data.count(b"\x1b[?" + mode + b"l"),
                                         2 if reporting else 0)

    def test_the_size_comes_from_the_terminal_alone(self):
        for changes in ({"COLUMNS": "20000", "LINES": "20000"}, {"COLUMNS": "40000"},
                        {"COLUMNS": "10", "LINES": "5"}):
            with self.subTest(changes=changes):
                self.start(**changes)
                first = self.output_until_quiet()
                self.assertIn("╔═══════════════ Probe".encode(), first)
                self.assertNotIn(b"needs an 80 x 25", first)
                os.write(self.master, b"q")
                self.assertEqual(self.probe.wait(timeout=10), 0)

    def output_until_quiet(self, quiet=0.3, limit=10.0):
        """Everything written until nothing more comes for `quiet` seconds."""
        data = b""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], quiet)
            if not ready:
                break
            try:
                data += os.read(self.master, 65536)
            except OSError:  # the probe has ended and closed its terminal
                break
        return data

    def test_only_changed_cells_are_sent_and_a_hand_over_redraws_all(self):
        first = self.output_until_quiet()
        self.assertIn("Probe".encode(), first)
        self.assertGreater(len(first), 500)
        os.write(self.master, b"x")
        change = self.output_until_quiet()
        self.assertIn(b"1", change)
        self.assertLess(len(change), 120, change)  # "#0 last: none" -> "#1 last: 'x'"
        os.write(self.master, b"h")
        redraw = self.output_until_quiet()
        self.assertIn("Probe".encode(), redraw)
        self.assertIn("╔═".encode(), redraw)
        self.assertGreater(len(redraw), 500)
        os.write(self.master, b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)


if __name__ == "__main__":
    tmuxlib.require_tmux()
    if len(sys.argv) < 2:
        sys.exit("usage: backend_e2e_test.py PROBE")
    PROBE = os.path.abspath(sys.argv.pop(1))
    unittest.main()

"""The terminal back end in a real terminal (tmux), through the bare probe program.

Run: python3 backend_e2e_test.py path/to/ravlo_backend_probe [CASE...] (exits 77 without
tmux); --list names the cases.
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
import cases  # noqa: E402
import process_watch  # noqa: E402
import tmuxlib  # noqa: E402

PROBE = None
# The first colour question: who the terminal is, then the sentinel.
ASK_IDENTITY = b"\x1b[>c\x1b[c"
# The probe's count of the events it got, drawn at row 9, column 2 (reached by a cursor
# address, or a column address from the same row).
EVENT_COUNT = rb"\x1b\[(9;2H|2G)(\x1b\[[0-9;]*m)*%s(?![0-9])"
# In the pieces a slow link sends: until the probe has given up waiting for the rest.
WAIT_ENDS = object()


def _byte_by_byte(data, pause):
    pieces = []
    for byte in data:
        pieces += [bytes([byte]), pause]
    return pieces


# Replies split by a slow link, with the probe's count of events and the letter of its last
# one after them: name, pieces (bytes, or a pause in seconds), count, letter.
SPLIT_REPLIES = (
    ("esc_alone_a_second_then_the_rest",
     [b"xy", 0.1, b"\x1b", 1.0, b"[?64;1;2;6;22c", 0.1, b"uv"], 4, b"v"),
    ("csi_gt_41_a_second_then_the_rest",
     [b"xy", 0.1, b"\x1b[>41;", 1.0, b"371;0c", 0.1, b"uv"], 4, b"v"),
    ("a_byte_every_10_ms", [b"xy", 0.1, *_byte_by_byte(b"\x1b[?64;1;2;6;22c", 0.01), b"uv"], 4,
     b"v"),
    ("a_setting_report_cut_off_then_six_keys",
     [b"xy", 0.1, b"\x1bP1$r0;38", *(x for c in b"mnoprs" for x in (0.1, bytes([c])))], 8, b"s"),
    # Keys that could go on with the attributes.
    ("attributes_cut_off_then_the_waits_end",
     [b"xy", 0.1, b"\x1b[>41;", 0.1, b"7", WAIT_ENDS, b"uv"], 5, b"v"),
)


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
                with tmuxlib.Session(["sh", "-c", '"$0" 2>&1; sleep 5', PROBE], term=term) as s:
                    s.wait_for(message)
                    s.kill("TERM")
                    s.wait_exit()
                    self.assertEqual(s.stty_after(), s.stty_before())

    def test_interrupt_while_a_child_has_the_terminal_is_the_childs(self):
        # The child runs until the test lets it end, after the interrupt.
        with tempfile.TemporaryDirectory() as work:
            done = os.path.join(work, "done")
            s = self.start(env={"PROBE_CHILD": f"while [ ! -e {done} ]; do sleep 0.01; done"})
            s.send_text("h")
            s.wait_until(lambda: s.tmux("display-message", "-p", "-t", s.target,
                                        "#{mouse_any_flag}").strip() == "0", what="hand-over")
            s.kill("INT")
            open(done, "w").close()
            s.wait_for("last: child 0")
            self.assertFalse(s.exited())
            s.send_text("q")
            self.assertEqual(s.wait_exit(), 0)


class OutputTest(unittest.TestCase):
    """Counts the bytes the probe writes to a pseudo-terminal of 80 x 25.

    Each look at the output takes all that the probe writes for the bytes sent to it so far:
    it has read them all and waits for input again with no time limit (or has ended), and a
    mark the test writes to the terminal behind the probe's last byte has come through."""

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
        # The test keeps the terminal's own end, to write its marks there.
        self.master, self.slave = master, slave
        self.marks = 0
        self.read_when_done = None  # what the probe had read when it last was done
        self.sent = 0  # the bytes written to it since
        self.addCleanup(self.stop, self.probe, master, slave)

    def stop(self, probe, master, slave):
        if probe.poll() is None:
            probe.kill()
            probe.wait()
        os.close(master)
        os.close(slave)

    def write(self, data):
        """Bytes typed into the terminal (or sent by it, as its replies)."""
        os.write(self.master, data)
        self.sent += len(data)

    def read_until(self, condition, limit=10.0):
        """What the probe writes from now until `condition(data)` holds."""
        data = b""
        deadline = time.monotonic() + limit
        while not condition(data):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"the probe's output stopped at {data[-300:]!r}")
            if select.select([self.master], [], [], left)[0]:
                data += os.read(self.master, 65536)
        return data

    def output(self, limit=10.0):
        """Everything the probe writes until it has done all that the bytes sent so far ask."""
        pid = self.probe.pid
        if self.read_when_done is not None:
            expected = self.read_when_done + self.sent
            process_watch.wait_until(lambda: process_watch.has_read(pid, expected), limit,
                                     f"the probe to read the {self.sent} bytes sent")
        process_watch.wait_waiting_for_input(pid, limit, "the probe")
        self.read_when_done, self.sent = process_watch.bytes_read(pid), 0
        self.marks += 1
        mark = b"\0mark %d\0" % self.marks
        os.write(self.slave, mark)
        data = self.read_until(lambda data: data.endswith(mark), limit)
        return data[:-len(mark)]

    def test_unusable_terminals_get_one_line_and_nothing_else(self):
        for term, message in [(None, "TERM is not set"),
                              ("dumb", "the terminal type dumb cannot place the cursor"),
                              ("no-such-terminal", "unknown terminal type: no-such-terminal")]:
            with self.subTest(term=term):
                self.start(TERM=term)
                self.assertEqual(self.probe.wait(timeout=10), 1)
                output = self.output()
                self.assertNotIn(b"\x1b", output)  # no control sequence, no mode set
                self.assertEqual(output.count(b"\n"), 1, output)
                self.assertTrue(output.startswith(b"ravlo_backend_probe: " + message.encode()),
                                output)

    def test_a_terminal_that_never_answers_is_asked_once_after_the_first_frame(self):
        first = self.output()
        # The whole first frame, then the question, and nothing waits for an answer.
        self.assertTrue(first.endswith(ASK_IDENTITY), first[-40:])
        self.assertEqual(first.count(ASK_IDENTITY), 1)
        self.assertIn("╚═".encode(), first[:-len(ASK_IDENTITY)])
        self.assertIn(b"\x1b[38;5;", first)  # the terminal's own 256 colours
        self.write(b"x")
        change = self.output()
        self.assertIn(b"'x'", change)
        self.assertLess(len(change), 120, change)
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_a_terminal_that_keeps_direct_colour_gets_one_redraw_in_it(self):
        self.output()
        self.write(b"\x1b[>41;379;0c\x1b[?64;1;2;6;22c")  # xterm's answers
        question = self.output()
        self.assertIn(b"\x1bP$qm\x1b\\", question)
        self.assertTrue(question.endswith(b"\x1b8\x1b[c"), question)
        # The report as xterm sends it, split, with the sentinel's answer.
        self.write(b"\x1bP1$r0;38:2::1:2:")
        time.sleep(0.7)  # a slow link's pause, longer than any wait for the rest of a key
        self.write(b"3m\x1b\\\x1b[?64;1;2;6;22c")
        redraw = self.output()
        self.assertIn(b"38;2;255;255;85;48;2;0;0;170m", redraw)  # yellow on blue, in VGA values
        self.assertIn("╔═".encode(), redraw)
        self.assertIn(b"#0 last: none", redraw)  # no answer was taken as input
        self.write(b"x")
        self.assertNotIn(b"\x1b[38;5;", self.output())
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_answers_still_on_their_way_at_a_hand_over_never_reach_the_child(self):
        # A key typed ahead hands the terminal over before the answers are back (a slow
        # link): they are awaited first, so that the terminal, in its own modes again, does
        # not echo them onto its screen and the child never reads them.
        self.start(PROBE_CHILD="sleep 0.5")
        self.output()  # typed once the first frame is there
        read = process_watch.bytes_read(self.probe.pid)
        self.write(b"h")
        process_watch.wait_until(lambda: process_watch.has_read(self.probe.pid, read + 1),
                                 what="the probe to take the key")
        self.write(b"\x1b[>41;379;0c\x1b[?64;1;2;6;22c")
        # The next question, while the terminal is not lent yet.
        question = self.read_until(lambda data: data.endswith(b"\x1b[c"))
        self.write(b"\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64;1;2;6;22c")
        after = self.output()
        self.assertIn(b"\x1bP$qm\x1b\\", question)  # asked before the terminal was lent
        for echo in (b"41;379", b"$r0;38", b"64;1;2"):
            self.assertNotIn(echo, question + after)
        self.assertIn(b"#1 last: child 0", after)
        self.assertIn(b"38;2;255;255;85;48;2;0;0;170m", after)  # taken back in direct colour
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_a_garbled_or_late_answer_is_never_input(self):
        self.output()
        # An answer cut off by the Enter key, then a late one that nobody waits for.
        self.write(b"\x1bP1$r0;38:2::1\r")
        change = self.output()
        self.assertRegex(change, EVENT_COUNT % b"1")
        self.assertIn(b"Enter", change)
        self.write(b"\x1b[?64;1;2c\x1bP1$r0m\x1b\\\x1b[>41;379;0cz")
        change = self.output()
        self.assertRegex(change, EVENT_COUNT % b"2")
        self.assertIn(b"'z'", change)
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def send_pieces(self, pieces):
        """Bytes, with a slow link's pause (in seconds) where a number stands, and what the
        probe writes meanwhile where WAIT_ENDS stands: it has given up waiting for the rest."""
        output = b""
        for piece in pieces:
            if piece is WAIT_ENDS:
                output += self.output()
            elif isinstance(piece, float):
                time.sleep(piece)
            else:
                self.write(piece)
        return output

    def check_reply_split_by_a_slow_link(self, pieces, count, last):
        """The answer to the question after the first frame is due; "xy" and "uv" are typed
        around it (none of them a key the probe acts on)."""
        self.assertTrue(self.output().endswith(ASK_IDENTITY))
        output = self.send_pieces(pieces)
        output += self.output()
        self.assertRegex(output, EVENT_COUNT % str(count).encode())
        self.assertNotRegex(output, EVENT_COUNT % str(count + 1).encode())
        self.assertTrue(output.endswith(last), output)  # the last event's letter
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_a_paste_that_never_ends_ends_by_itself_and_holds_little(self):
        self.output()
        pid = self.probe.pid
        self.write(b"\x1b[200~/path/ok.wad")
        filler = b"a" * 65536
        for _ in range(200 * 16):  # 200 MiB that never ends
            self.write(filler)
        with open(f"/proc/{pid}/status") as f:
            resident = int(f.read().split("VmHWM:")[1].split()[0])  # KiB
        self.assertLess(resident, 64 * 1024, "the paste is held whole")
        # The pause ends it, and it is a paste (its first MiB); keys work again.
        output = self.output()
        self.assertIn(b"paste '/path/ok.wad", output)
        self.write(b"x")
        self.assertIn(b"'x'", self.output())
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_no_question_where_the_colours_are_chosen(self):
        for changes, look in (({"RAVLO_COLORS": "256"}, b"\x1b[38;5;"),
                              ({"NO_COLOR": "1"}, b"\x1b[7m"),  # the mono look: light grey as reverse
                              ({"COLORTERM": "truecolor"}, b"\x1b[38;2;")):
            with self.subTest(changes=changes):
                self.start(**changes)
                first = self.output()
                self.assertNotIn(ASK_IDENTITY, first)
                self.assertIn(look, first)
                if "NO_COLOR" in changes:
                    self.assertNotIn(b"38;", first)
                    self.assertNotIn(b"48;", first)
                self.write(b"q")
                self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_an_unknown_colour_choice_is_named_at_the_end(self):
        self.start(RAVLO_COLORS="lots\x1b[2J")
        first = self.output()
        self.assertIn(b"\x1b[38;5;", first)  # the terminal's own depth
        self.assertTrue(first.endswith(ASK_IDENTITY))
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)
        end = self.output()
        after_restore = end[end.rindex(b"\x1b[?1049l"):]
        self.assertIn(b'ravlo: RAVLO_COLORS="lots?[2J" is not truecolor, 24bit, 256, 16, 8 or '
                      b"mono; the terminal's own colours were used\r\n", after_restore)

    def session_bytes(self, **changes):
        """Every byte of a session: the start, a hand-over and back, and the end."""
        self.start(**changes)
        data = self.output()
        self.write(b"h")
        data += self.output()
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)
        return data + self.output()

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
                first = self.output()
                self.assertIn("╔═══════════════ Probe".encode(), first)
                self.assertNotIn(b"needs an 80 x 25", first)
                self.write(b"q")
                self.assertEqual(self.probe.wait(timeout=10), 0)

    def test_only_changed_cells_are_sent_and_a_hand_over_redraws_all(self):
        first = self.output()
        self.assertIn("Probe".encode(), first)
        self.assertGreater(len(first), 500)
        self.write(b"x")
        change = self.output()
        self.assertIn(b"1", change)
        self.assertLess(len(change), 120, change)  # "#0 last: none" -> "#1 last: 'x'"
        self.write(b"h")
        redraw = self.output()
        self.assertIn("Probe".encode(), redraw)
        self.assertIn("╔═".encode(), redraw)
        self.assertGreater(len(redraw), 500)
        self.write(b"q")
        self.assertEqual(self.probe.wait(timeout=10), 0)


for name, pieces, count, last in SPLIT_REPLIES:
    setattr(OutputTest, f"test_a_reply_split_by_a_slow_link_is_never_input_{name}",
            lambda self, pieces=pieces, count=count, last=last:
            self.check_reply_split_by_a_slow_link(pieces, count, last))


def setup(probe):
    global PROBE
    tmuxlib.require_tmux()
    PROBE = os.path.abspath(probe)


if __name__ == "__main__":
    cases.run_unittest(("PROBE",), setup)

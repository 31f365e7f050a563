"""Terminal replies split by a slow link, in the built program in a real terminal (tmux): the
program runs behind answerless_link.py, which keeps its questions from tmux, so the answer
is still due when the test sends it in pieces, with pauses, between keys typed into the
Record dialog's text box. A reply in pieces is a reply and never text; a reply cut off gives
back the keys typed meanwhile, in order.

Run: python3 slow_link_e2e.py path/to/ravlo [CASE...] (exits 77 when tmux is missing);
--list names the cases.
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import ravlo_e2e  # noqa: E402
import tmuxlib  # noqa: E402

LINK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "answerless_link.py")


def send_raw(s, data):
    """Bytes as one write to the program, with no pause after an Escape."""
    s.tmux("send-keys", "-t", s.target, "-H", *(f"{b:02x}" for b in data))


def in_the_record_box(program, pieces, typed):
    """Types "ab", sends `pieces` (bytes, or a slow link's pause in seconds), types "cd": the
    text box must hold `typed`."""
    with ravlo_e2e.game_directory("DOOM.EXE") as game_dir:
        interpreter = ravlo_e2e.write_stand_in(game_dir)
        with tmuxlib.Session([sys.executable, LINK, program], cwd=game_dir,
                             env={"COMSPEC": interpreter}) as s:
            # At once, so that the record dialog is open while the answer to the first frame's
            # question is still due: "&DOOM", "&Options", "&Record A Demo File".
            s.wait_for("Select Game:")
            s.send_keys("M-d", "M-o", "M-r")
            s.wait_for("Record Demo")
            s.send_text("ab")
            s.wait_for("ab ")
            for piece in pieces:
                if isinstance(piece, float):
                    time.sleep(piece)
                else:
                    send_raw(s, piece)
            s.send_text("cd")
            box = re.compile("║" + re.escape(typed) + " +║")
            screen = s.wait_until(lambda: (lambda text: text if box.search(text) else None)(
                s.capture()), timeout=10, what=f"the box to hold {typed!r} alone")
            if "Record Demo" not in screen:
                raise AssertionError("the record dialog was closed:\n" + screen)


BYTE_BY_BYTE = [x for byte in b"\x1b[?64;1;2;6;22c" for x in (bytes([byte]), 0.01)]
SIX_KEYS = [x for key in b"cdefgh" for x in (0.1, bytes([key]))]
# name: the pieces between "ab" and "cd", and what the box holds after them.
SPLIT_REPLIES = {
    "esc_a_pause_of_1_s_then_the_rest": ([b"\x1b", 1.0, b"[?64;1;2;6;22c"], "abcd"),
    "esc_a_pause_of_5_ms_then_the_rest": ([b"\x1b", 0.005, b"[?64;1;2;6;22c"], "abcd"),
    "csi_gt_41_a_pause_of_1_s_then_the_rest": ([b"\x1b[>41;", 1.0, b"371;0c"], "abcd"),
    "a_reply_one_byte_every_10_ms": (BYTE_BY_BYTE, "abcd"),
    "a_setting_report_cut_off_then_six_keys": ([b"\x1bP1$r0;38", *SIX_KEYS], "abcdefghcd"),
}
CASES = {name: lambda program, pieces=pieces, typed=typed:
         in_the_record_box(program, pieces, typed)
         for name, (pieces, typed) in SPLIT_REPLIES.items()}

if __name__ == "__main__":
    cases.run(CASES, ("PROGRAM",), lambda program: (ravlo_e2e.program_under_test(),))

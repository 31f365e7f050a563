#!/usr/bin/env python3
"""Ravlo against its anchors and floors, in a pseudo-terminal of 80 x 25, side by side.

    python3 bench/pty_harness.py --ravlo build/ravlo [--runs 7] [--work DIR] [--short]

Figures (each a ratio of medians taken in the same run):
  startup  exec to the finished About window, against `dialog --msgbox` of the same text and
           against the floor: a program that execs and writes Ravlo's own bytes of that
           screen in one write, linked as Ravlo is (libc shared) and linked -static
  bytes    bytes sent for one Tab, one list step and one scroll-bar step, against the least
           a terminal needs for the cells that changed (cursor moves and SGR included)
  reader   the screen-reader mode's bytes for a Tab, a list step, a tick and a scroll-bar
           step, beside the same keys without the mode, against the floor: the bytes of
           the new words alone
  burst    1,000 Down keys that arrive in one read, against the least bytes for the change
  road     every byte of the typical road (About window, options with turbo 150, map E2M5,
           ULTRA-VIOLENCE, Run DOOM until the program ends), against the least for the
           cells that change on screen plus the terminal modes Ravlo sets and restores
  bigdir   a current directory of 100,000 files: start-up and "&Add PWAD" to its first
           frame, against `find . -maxdepth 1 -iname '*.wad'`; one PgDn in that file list
           against one PgDn in a list of 20; opens of the game directory (strace)
  memory   peak resident memory of a whole scripted run, against dialog's and the floor's
  growth   1,000 to 1,000,000 WAD files: the first frame of "&Add PWAD" and the peak memory,
           beside one bare pass of readdir and the sort floor (that pass keeping the WADs
           and subdirectories, each sorted without regard to case), and beside the same job
           done with the C library alone (strdup, strcasecmp, qsort)
  mixed    1,000 to 1,000,000 files, 30 % of them WADs: the first frame of "&Add PWAD" and
           peak memory beside the sort floor and the C library's; the dialog shown again
           with nothing changed
           (beside the same over 20 WADs) and the peak memory of showing it twice
The programs run under ravlo_pty_drive (bench/pty_drive.cpp), which forks them, stamps
their output as it is written and takes their peak memory from wait4: Python's speed and
memory never show in a figure. Nothing here passes or fails on a time: --short runs every
scenario once on small directories, so that CI sees the harness still works.
"""

from __future__ import annotations

import argparse
import os
import shutil
import statistics
import sys
import tempfile
from typing import Callable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import ptyterm  # noqa: E402
from ptyterm import PtySession, Usage  # noqa: E402
from vt import BLANK_PEN, Terminal, changed_cells, minimum_update_bytes  # noqa: E402

ALT = b"\x1b"
TAB, DOWN, RIGHT, PGDN, ENTER = b"\t", b"\x1b[B", b"\x1b[C", b"\x1b[6~", b"\r"

# The About window's text, for the dialog anchor to show the same amount of it.
ABOUT_TEXT = "\n".join([
    "Ravlo v2.5.a Startup Module", "For use with:", "DOOM or DOOM II", "",
    "Sets up the game's launch options in", "a few dialogs, then runs the game.", "",
    "Tab, Shift+Tab: go from control to", "control; Alt+letter: the bright one.",
    "Space, Enter or the mouse: press.", "", "Start Ravlo in the game's directory:",
    "DOOM.EXE or DOOM2.EXE must be there.", "Choose the game below to go on.",
])


def environment(home: str) -> dict[str, str]:
    env = {
        "TERM": "xterm-256color",
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "HOME": home,  # neither program may read the user's own settings
    }
    if "RAVLO_COLORS" in os.environ:  # the colour depth to measure, passed on
        env["RAVLO_COLORS"] = os.environ["RAVLO_COLORS"]
    return env


# -- what a finished window looks like ---------------------------------------------------


def bottom_frame_row(term: Terminal, below: int, min_width: int) -> int:
    """The first row under `below` that holds a window's bottom frame, or -1."""
    corners = (("└", "┘", "─"), ("╚", "╝", "═"))
    for y in range(below + 1, term.rows):
        row = term.row_text(y)
        for left, right, line in corners:
            start = row.find(left + line)
            while start >= 0:
                end = start + 1
                while end < len(row) and row[end] == line:
                    end += 1
                if end < len(row) and row[end] == right and end - start + 1 >= min_width:
                    return y
                start = row.find(left + line, start + 1)
    return -1


def window_done(texts: list[str], min_width: int) -> Callable[[Terminal], bool]:
    """Every text shown, and a full-width bottom frame under the lowest of them."""

    def ready(term: Terminal) -> bool:
        lowest = -1
        for text in texts:
            rows = [y for y in range(term.rows) if text in term.row_text(y)]
            if not rows:
                return False
            lowest = max(lowest, rows[-1])
        return bottom_frame_row(term, lowest, min_width) >= 0

    return ready


RAVLO_ABOUT = window_done(["About", "DOOM II"], 40)
RAVLO_MAIN = window_done(["Starting for:", "Exit"], 50)
DIALOG_MSGBOX = window_done(["About", "<  OK  >"], 40)


def addfile_done(first_wad: str) -> Callable[[Terminal], bool]:
    return window_done(["External WAD", first_wad, "Finished"], 60)


# -- directories --------------------------------------------------------------------------


OLD_SPELLINGS = ("MAP{:03d}.WAD", "map{:03d}.wad", "Pk{:03d}.Wad")
GROWTH_SPELLINGS = ("MAP{:06d}.WAD", "map{:06d}.wad", "Pk{:06d}.Wad")


def make_game_dir(path: str, wads: int, others: int = 0,
                  spellings: tuple[str, ...] = OLD_SPELLINGS,
                  subdirectories: tuple[str, ...] = ()) -> str:
    """DOOM.EXE, `wads` WAD files in the given spellings in turn, `others` other files and
    the subdirectories. Kept between runs: a directory made alike is used as it is."""
    marker = os.path.join(path, f".ravlo-bench-{wads}-{others}-{spellings[0]}-{len(subdirectories)}")
    if os.path.exists(marker):
        return path
    if os.path.exists(path):
        shutil.rmtree(path)
    os.makedirs(path)
    for i in range(wads):
        name = spellings[i % len(spellings)].format(i)
        os.close(os.open(os.path.join(path, name), os.O_CREAT | os.O_WRONLY))
    for i in range(others):
        os.close(os.open(os.path.join(path, f"f{i:06d}.dat"), os.O_CREAT | os.O_WRONLY))
    for name in subdirectories:
        os.makedirs(os.path.join(path, name))
    exe = os.path.join(path, "DOOM.EXE")
    with open(exe, "w") as f:
        f.write("#!/bin/sh\n")
    os.chmod(exe, 0o755)
    open(marker, "w").close()
    return path


def first_wad(path: str) -> str:
    names = [n for n in os.listdir(path) if n.lower().endswith(".wad") and not n.startswith(".")]
    return sorted(names, key=str.lower)[0]


# -- sessions -----------------------------------------------------------------------------


class Ravlo:
    def __init__(self, binary: str, home: str) -> None:
        self.binary = binary
        self.env = environment(home)

    def start(self, cwd: str, *arguments: str) -> PtySession:
        return PtySession([self.binary, *arguments], cwd=cwd, env=self.env)

    @staticmethod
    def choose_doom(session: PtySession, **wait) -> None:
        """From start-up past the About window ("d": DOOM) to the main window."""
        session.wait_until(RAVLO_ABOUT, **wait)
        session.send(b"d")
        session.wait_until(RAVLO_MAIN, **wait)

    @staticmethod
    def quit(session: PtySession) -> None:
        """Exit, and OK in the message box; from the main window with no dialog open."""
        session.send(ALT + b"x")
        session.wait_until(lambda t: t.contains("EXIT Ravlo?"))
        session.finish(ENTER)


def dialog_msgbox(home: str, cwd: str) -> PtySession:
    argv = ["dialog", "--title", "About", "--msgbox", ABOUT_TEXT, "23", "44"]
    return PtySession(argv, cwd=cwd, env=environment(home))


TOOLS = ""  # the directory of the harness's own programs (--tools)


def tool(name: str) -> str:
    return os.path.join(TOOLS, name)


def run_whole(argv: list[str], cwd: str) -> Usage:
    """A program that needs no input, run to its end under the driver."""
    with PtySession(argv, cwd=cwd, env=environment("/nonexistent")) as s:
        return s.finish()


def run_find(cwd: str) -> float:
    return run_whole(["find", ".", "-maxdepth", "1", "-iname", "*.wad"], cwd).ended_s


def keystroke(session: PtySession, keys: bytes) -> tuple[int, int, int]:
    """Sends `keys`, waits for the screen to settle: (bytes sent, least bytes, cells changed)."""
    session.settle(0.1)
    before = session.terminal.snapshot()
    pen = session.terminal.pen
    sent = (session.send(keys), session.settle())[1]
    after = session.terminal.snapshot()
    return sent, minimum_update_bytes(before, after, pen), changed_cells(before, after)


def screen_key(term: Terminal) -> tuple:
    """Everything a user sees: glyphs and their colours."""
    return tuple((cell.char, cell.pen) for row in term.screen for cell in row)


def step_latency(session: PtySession, keys: bytes) -> tuple[float, int]:
    """Seconds from typing `keys` to the output that last changed the screen, and the
    bytes sent, both from the driver's stamps. Output is emulated afterwards."""
    session.settle(0.1)
    sent_at = session.send(keys)
    chunks = []
    while (got := session._read_raw(0.15)) is not None:
        chunks.append(got)
    last_change = sent_at
    before = screen_key(session.terminal)
    for arrived, data in chunks:
        session.terminal.feed(data)
        key = screen_key(session.terminal)
        if key != before:
            last_change, before = arrived, key
    return last_change - sent_at, sum(len(data) for _, data in chunks)


# -- the figures --------------------------------------------------------------------------


def median(values: list[float]) -> float:
    return statistics.median(values)


def about_frame(ravlo: Ravlo, game: str, work: str) -> str:
    """Everything Ravlo writes up to its finished About window, kept in a file for the
    floor program to write in one go."""
    with ravlo.start(game) as s:
        s.wait_until(RAVLO_ABOUT)
        s.settle(0.2)
        frame = bytes(s.transcript)
    path = os.path.join(work, "about-frame.bin")
    with open(path, "wb") as f:
        f.write(frame)
    return path


def figure_startup(ravlo: Ravlo, home: str, game: str, frame: str, runs: int) -> dict:
    ours, theirs, floors, floor_kib, static_floors = [], [], [], [], []

    def run_ravlo() -> None:
        with ravlo.start(game) as s:
            ours.append(s.wait_until(RAVLO_ABOUT))

    def run_dialog() -> None:
        with dialog_msgbox(home, game) as s:
            theirs.append(s.wait_until(DIALOG_MSGBOX))
            s.finish(ENTER)

    def run_floor() -> None:
        with PtySession([tool("ravlo_frame_floor"), frame], cwd=game, env=ravlo.env) as s:
            floors.append(s.wait_until(RAVLO_ABOUT))
            floor_kib.append(s.finish(ENTER).ru_maxrss)

    def run_static_floor() -> None:
        with PtySession([tool("ravlo_frame_floor_static"), frame], cwd=game, env=ravlo.env) as s:
            static_floors.append(s.wait_until(RAVLO_ABOUT))
            s.finish(ENTER)

    # Alternated, so that a busy moment hurts all alike, and each round starts with the
    # next of them: the same program measured at once after another one's run came out
    # 0.1 ms slower than when it went first.
    order = [run_ravlo, run_dialog, run_floor]
    if os.access(tool("ravlo_frame_floor_static"), os.X_OK):
        order.append(run_static_floor)
    for round_number in range(runs):
        shift = round_number % len(order)
        for run in order[shift:] + order[:shift]:
            run()
    return {"ravlo_s": median(ours), "dialog_s": median(theirs), "floor_s": median(floors),
            "floor_kib": median(floor_kib), "frame_bytes": os.path.getsize(frame),
            "ratio": median(ours) / median(theirs), "floor_ratio": median(ours) / median(floors),
            "static_floor_s": median(static_floors) if static_floors else None,
            "budget": 1.0}


def figure_bytes(ravlo: Ravlo, game: str) -> list[dict]:
    rows = []

    def record(what: str, result: tuple[int, int, int], check: bool) -> None:
        sent, least, cells = result
        rows.append({"keystroke": what, "sent": sent, "minimum": least, "cells": cells,
                     "ratio": sent / least if least else float("inf"), "budget": 1.5,
                     "checked": check})

    with ravlo.start(game) as s:
        Ravlo.choose_doom(s)
        result = keystroke(s, TAB)  # Run DOOM -> Exit
        record("Tab (main window, focus to the next button)", result, result[2] > 0)
        # The skill list: one Down selects the first row, the next moves the selection.

        s.send(ALT + b"k")
        s.wait_until(lambda t: t.contains("Skill Level:"))
        s.settle()
        keystroke(s, DOWN)
        result = keystroke(s, DOWN)
        record("Down (skill list, one row)", result, result[2] > 0)
        s.send(ALT + b"f")
        s.settle()

        s.send(ALT + b"o")
        s.wait_until(lambda t: t.contains("Set Turbo scale"))
        s.send(ALT + b"b")
        s.wait_until(lambda t: t.contains("Turbo Scale:"))
        s.settle()
        keystroke(s, TAB)  # focus from Finished to the scroll bar
        result = keystroke(s, RIGHT)
        moved = s.terminal.contains("Turbo Scale:  2%")  # a blank stands for the sign
        record("Right (turbo scroll bar, one step)", result, moved)
        s.send(ALT + b"f")
        s.wait_until(lambda t: not t.contains("Turbo Scale:"))
        s.send(ALT + b"f")
        s.wait_until(RAVLO_MAIN)

        s.send(ALT + b"a")  # the file list of the extra WAD dialog, which has the focus
        s.wait_until(lambda t: t.contains("External WAD"))
        s.settle()
        keystroke(s, DOWN)
        result = keystroke(s, PGDN)
        record("PgDn (extra WAD file list, one page)", result, result[2] > 0)
        s.close()
    return rows


def figure_reader(ravlo: Ravlo, game: str) -> list[dict]:
    """The same keystrokes without and with --screen-reader: the bytes sent for each, and
    in the mode the floor, the bytes of the words the key brings (the top row's text)."""
    # Each step: what it is, the keys that lead to it, what shows then (without the mode,
    # with it), and the key measured.
    steps = [
        ("Tab (main window, focus to the next button)", b"", ("Starting for:", "Run DOOM"), TAB),
        ("Down (skill list, one row)", ALT + b"k" + DOWN, ("I'M TOO", "I'M TOO"), DOWN),
        ("Space (options, a check box cleared)", ALT + b"f" + ALT + b"o" + ALT + b"t",
         ("[X] Make Monsters", "checked"), b" "),
        ("Right (turbo scroll bar, one step)", ALT + b"b" + TAB, ("Turbo Scale:", "Turbo Scale,"),
         RIGHT),
    ]
    rows = [{"keystroke": name} for name, *_ in steps]
    for mode, arguments in (("plain", ()), ("reader", ("--screen-reader",))):
        with ravlo.start(game, *arguments) as s:
            s.wait_until(lambda t: t.contains("DOOM II") or t.contains("About dialog"))
            s.send(b"d")
            s.wait_until(lambda t: t.contains("Starting for:") or t.contains("Ravlo window"))
            for row, (_, keys, shows, key) in zip(rows, steps):
                want = shows[0] if mode == "plain" else shows[1]
                if keys:
                    s.send(keys)
                s.wait_until(lambda t, want=want: t.contains(want))
                sent, _, cells = keystroke(s, key)
                row[mode] = sent
                row[mode + "_cells"] = cells
                if mode == "reader":
                    row["words"] = s.terminal.row_text(0).rstrip()
                    row["floor"] = len(row["words"].encode())
            s.close()
    for row in rows:
        row["checked"] = row["plain_cells"] > 0 and row["reader_cells"] > 0
        row["ratio"] = row["reader"] / row["floor"] if row["floor"] else float("inf")
    return rows


# The typical road, a step at a time: the keys, and what the screen shows once they are
# handled. Escape before a letter is Alt.
ROAD = [
    (b"d", "Starting for:"),
    (ALT + b"o", "Set Turbo scale"),
    (ALT + b"t", "[X] Make Monsters shoot Fast"),
    (ALT + b"b", "Turbo Scale:"),
    (TAB, "Turbo Scale:"),  # to the scroll bar
    (b"\x1b[F", "Turbo Scale:  255%"),  # End
    (b"\x1b[D" * 105, "Turbo Scale:  150%"),  # Left, 105 times, as fast as one can type
    (ALT + b"f", "[X] Set Turbo scale"),
    (ALT + b"f", "Starting for:"),
    (ALT + b"m", "The Shores of Hell"),
    (ALT + b"t", "E2M1: Deimos Anomaly"),
    (b"\x1b[Z", "E2M1: Deimos Anomaly"),  # Shift+Tab into the map list
    (DOWN * 5, "E2M5: Command Center"),
    (ALT + b"f", "Starting for:"),
    (ALT + b"k", "ULTRA-VIOLENCE"),
    (DOWN * 4, "ULTRA-VIOLENCE"),
    (ALT + b"f", "Starting for:"),
]


def mode_bytes(transcript: bytes) -> int:
    """The bytes of the terminal modes in `transcript`: the alternate screen, mouse
    reporting, the cursor's and the keypad's modes, window operations and the scroll
    region. Any program that takes the terminal and gives it back sends these."""
    import re
    modes = re.compile(rb"\x1b\[\?[0-9;]*[hl]|\x1b\[[0-9;]*[tr]|\x1b[=>]")
    return sum(len(m.group()) for m in modes.finditer(transcript))


def figure_road(ravlo: Ravlo, game: str) -> dict:
    """The whole typical road: every byte Ravlo writes, against the least for the cells that
    change on the screen (the first frame from a blank screen, then each step's change)
    plus the terminal modes it sends. When the game runs and ends, nothing on Ravlo's
    screen is to be seen any more: the least for that step is its modes alone."""
    blank = Terminal(80, 25).snapshot()
    with ravlo.start(game) as s:
        s.wait_until(RAVLO_ABOUT)
        s.settle(0.2)
        least = minimum_update_bytes(blank, s.terminal.snapshot(), BLANK_PEN)
        first_frame = len(s.transcript)
        for keys, shows in ROAD:
            sent, step_least, _ = keystroke(s, keys)
            if not s.terminal.contains(shows):
                return {"ok": False, "step": shows}
            least += step_least
        before_run = len(s.transcript)
        s.finish(ALT + b"d")
        transcript = bytes(s.transcript)
    modes = mode_bytes(transcript)
    return {"ok": True, "sent": len(transcript), "least": least + modes, "modes": modes,
            "cells_least": least, "first_frame": first_frame,
            "run_to_end": len(transcript) - before_run}


def figure_bigdir(ravlo: Ravlo, big: str, small: str, short_list: str, runs: int) -> dict:
    big_first, small_first = first_wad(big), first_wad(small)

    def open_addfile(directory: str, first: str) -> tuple[float, PtySession]:
        """The program's own time: exec to the About window, then each key to its screen;
        the harness's pauses between them do not count."""
        s = ravlo.start(directory)
        total = s.wait_until(RAVLO_ABOUT, timeout=120)
        for keys, ready in ((b"d", RAVLO_MAIN), (ALT + b"a", addfile_done(first))):
            sent = s.send(keys)
            total += s.wait_until(ready, timeout=120) - sent
        return total, s

    ours_big, ours_small, finds = [], [], []
    pgdn_big, pgdn_short, pgdn_bytes = [], [], []
    floors = []
    for _ in range(runs):
        finds.append(run_find(big))
        floors.append(run_whole([tool("ravlo_listing_floor"), "sort", "."], big).ended_s)
        elapsed, s = open_addfile(big, big_first)
        ours_big.append(elapsed)
        with s:
            latency, sent = step_latency(s, PGDN)
            pgdn_big.append(latency)
            pgdn_bytes.append(sent)
        elapsed, s = open_addfile(small, small_first)
        ours_small.append(elapsed)
        s.close()
        _, s = open_addfile(short_list, first_wad(short_list))
        with s:
            pgdn_short.append(step_latency(s, PGDN)[0])
    return {
        "ravlo_big_s": median(ours_big), "ravlo_small_s": median(ours_small),
        "find_s": median(finds), "ratio": median(ours_big) / median(finds), "budget": 1.5,
        "floor_s": median(floors),
        "directory_share_ratio": (median(ours_big) - median(ours_small)) / median(finds),
        "pgdn_big_s": median(pgdn_big), "pgdn_short_s": median(pgdn_short),
        "pgdn_ratio": median(pgdn_big) / median(pgdn_short), "pgdn_bytes": median(pgdn_bytes),
    }


def count_directory_reads(trace: str, directory: str) -> int:
    with open(trace) as f:
        return sum(1 for line in f if f'"{directory}"' in line and "O_DIRECTORY" in line)


def traced(ravlo: Ravlo, directory: str, trace: str) -> PtySession:
    """A session of Ravlo whose opens strace writes to `trace`."""
    argv = ["strace", "-f", "-qq", "-e", "trace=openat", "-o", trace, ravlo.binary]
    return PtySession(argv, cwd=directory, env=ravlo.env)


def figure_reads(ravlo: Ravlo, directory: str, work: str) -> dict:
    """How often the game directory is opened for reading (strace): up to the first frame
    of the extra WAD dialog, and the same session with page steps, focus moves and the
    dialog closed and opened again. Equal counts: nothing is re-read on redraw or scroll."""
    counts = []
    for extra in ([], [PGDN] * 5 + [TAB] * 2 + [ALT + b"f", ALT + b"a"]):
        trace = os.path.join(work, "reads.trace")
        with traced(ravlo, directory, trace) as s:
            Ravlo.choose_doom(s, timeout=120)
            s.send(ALT + b"a")
            s.wait_until(lambda t: t.contains("External WAD"), timeout=120)
            for key in extra:
                s.send(key)
                s.settle(0.05)
            s.wait_until(lambda t: t.contains("External WAD"), timeout=120)
            s.send(ALT + b"f")
            s.wait_until(RAVLO_MAIN, timeout=120)
            Ravlo.quit(s)
        counts.append(count_directory_reads(trace, directory))
    # A road that shows no drive list never reads the mount table.
    trace = os.path.join(work, "mounts.trace")
    with traced(ravlo, directory, trace) as s:
        Ravlo.choose_doom(s, timeout=120)
        Ravlo.quit(s)
    with open(trace) as f:
        mount_table_reads = sum(1 for line in f if "/proc/self/mountinfo" in line)
    return {"shown": counts[0], "after_steps": counts[1], "mount_table_reads": mount_table_reads}


def figure_memory(ravlo: Ravlo, home: str, game: str, frame: str, runs: int) -> dict:
    ours, theirs, floors = [], [], []
    for _ in range(runs):
        with ravlo.start(game) as s:
            Ravlo.choose_doom(s)
            for opener, shown in ((b"o", "Set Turbo scale"), (b"a", "External WAD"),
                                  (b"k", "Skill Level:"), (b"m", "Knee Deep in the Dead")):
                s.send(ALT + opener)
                s.wait_until(lambda t, text=shown: t.contains(text))
                s.send(DOWN + ALT + b"f")
                s.wait_until(lambda t, text=shown: not t.contains(text))
            Ravlo.quit(s)
            assert s.usage is not None
            ours.append(s.usage.ru_maxrss)
        with dialog_msgbox(home, game) as s:
            s.wait_until(DIALOG_MSGBOX)
            theirs.append(s.finish(ENTER).ru_maxrss)
        with PtySession([tool("ravlo_frame_floor"), frame], cwd=game, env=ravlo.env) as s:
            s.wait_until(RAVLO_ABOUT)
            floors.append(s.finish(ENTER).ru_maxrss)
    return {"ravlo_kib": median(ours), "dialog_kib": median(theirs), "floor_kib": median(floors),
            "ratio": median(ours) / median(theirs), "budget": 2.0}


def figure_burst(ravlo: Ravlo, directory: str, keys: int) -> dict:
    """`keys` Down keys in one write to the extra WAD file list, which has the focus."""
    with ravlo.start(directory) as s:
        Ravlo.choose_doom(s, timeout=120)
        s.send(ALT + b"a")
        s.wait_until(lambda t: t.contains("External WAD"), timeout=120)
        s.settle()
        keystroke(s, DOWN)  # the first row is selected
        one = keystroke(s, DOWN)
        burst = keystroke(s, DOWN * keys)
        moved = s.terminal.contains(f"w{keys + 1:06d}.wad")
        s.close()
    return {"one_sent": one[0], "one_least": one[1], "burst_sent": burst[0],
            "burst_least": burst[1], "burst_cells": burst[2], "moved": moved}


def make_growth_dir(path: str, wads: int, spellings: tuple[str, ...] = GROWTH_SPELLINGS) -> str:
    """A directory whose file list holds all its `wads` WAD files, and three subdirectories."""
    return make_game_dir(path, wads, 0, spellings, ("demos", "Maps", "music"))


def figure_growth(ravlo: Ravlo, directory: str, runs: int) -> dict:
    """The first frame of the extra WAD dialog in a directory of many WADs, and the whole
    session's peak memory, beside a bare readdir pass and the sort floor."""
    first = first_wad(directory)
    whole, dialog, peak = [], [], []
    bare_s, bare_kib, sort_s, sort_kib, qsort_s = [], [], [], [], []
    for _ in range(runs):
        with ravlo.start(directory) as s:
            total = s.wait_until(RAVLO_ABOUT, timeout=300)
            sent = s.send(b"d")
            total += s.wait_until(RAVLO_MAIN, timeout=300) - sent
            sent = s.send(ALT + b"a")
            opened = s.wait_until(addfile_done(first), timeout=300) - sent
            whole.append(total + opened)
            dialog.append(opened)
            s.send(ALT + b"f")
            s.wait_until(RAVLO_MAIN, timeout=300)
            Ravlo.quit(s)
            assert s.usage is not None
            peak.append(s.usage.ru_maxrss)
        bare = run_whole([tool("ravlo_listing_floor"), "readdir", "."], directory)
        bare_s.append(bare.ended_s)
        bare_kib.append(bare.ru_maxrss)
        floor = run_whole([tool("ravlo_listing_floor"), "sort", "."], directory)
        sort_s.append(floor.ended_s)
        sort_kib.append(floor.ru_maxrss)
        qsort_s.append(run_whole([tool("ravlo_listing_floor"), "qsort", "."], directory).ended_s)
    return {"whole_s": median(whole), "dialog_s": median(dialog), "ravlo_kib": median(peak),
            "readdir_s": median(bare_s), "readdir_kib": median(bare_kib),
            "sort_s": median(sort_s), "sort_kib": median(sort_kib), "qsort_s": median(qsort_s)}


def make_mixed_dir(path: str, names: int) -> str:
    """A directory of `names` files, 30 % of them WADs, and three subdirectories."""
    wads = max(1, names * 3 // 10)
    return make_game_dir(path, wads, max(0, names - wads - 1), GROWTH_SPELLINGS,
                         ("demos", "Maps", "music"))


def figure_mixed(ravlo: Ravlo, directory: str, small: str, runs: int) -> dict:
    """Where 30 % of the names match *.WAD: the first frame of the extra WAD dialog beside
    the sort floor (which keeps only the matches); the dialog shown again after Finished
    with nothing changed, beside the same in a directory of 20 WADs; and the peak memory of
    a session that shows it once and of one that shows it twice, beside the floor's."""

    def session(where: str, twice: bool) -> tuple[float, float, int]:
        first = first_wad(where)
        with ravlo.start(where) as s:
            Ravlo.choose_doom(s, timeout=300)
            sent = s.send(ALT + b"a")
            opened = s.wait_until(addfile_done(first), timeout=300) - sent
            s.send(ALT + b"f")
            s.wait_until(RAVLO_MAIN, timeout=300)
            again = 0.0
            if twice:
                s.settle(0.1)
                sent = s.send(ALT + b"a")
                again = s.wait_until(addfile_done(first), timeout=300) - sent
                s.send(ALT + b"f")
                s.wait_until(RAVLO_MAIN, timeout=300)
            Ravlo.quit(s)
            assert s.usage is not None
            return opened, again, s.usage.ru_maxrss

    opened, again, again_small, once_kib, twice_kib, floor_s, floor_kib, qsort_s = (
        [] for _ in range(8))
    for _ in range(runs):
        first, _, kib = session(directory, False)
        opened.append(first)
        once_kib.append(kib)
        _, shown_again, kib = session(directory, True)
        again.append(shown_again)
        twice_kib.append(kib)
        again_small.append(session(small, True)[1])
        floor = run_whole([tool("ravlo_listing_floor"), "sort", "."], directory)
        floor_s.append(floor.ended_s)
        floor_kib.append(floor.ru_maxrss)
        qsort_s.append(run_whole([tool("ravlo_listing_floor"), "qsort", "."], directory).ended_s)
    return {"opened_s": median(opened), "floor_s": median(floor_s), "qsort_s": median(qsort_s),
            "again_s": median(again), "again_small_s": median(again_small),
            "once_kib": median(once_kib), "twice_kib": median(twice_kib),
            "floor_kib": median(floor_kib)}


# -- report -------------------------------------------------------------------------------


def verdict(ratio: float, budget: float) -> str:
    return "within" if ratio <= budget else "OVER"


def main() -> int:
    global TOOLS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ravlo", required=True, help="the ravlo binary")
    parser.add_argument("--tools", help="where ravlo_pty_drive and the floor programs are "
                        "(default: bench/ beside the ravlo binary)")
    parser.add_argument("--runs", type=int, default=7, help="runs per figure (median)")
    parser.add_argument("--files", type=int, default=100_000, help="files in the big directory")
    parser.add_argument("--growth", type=int, nargs="*",
                        default=[1_000, 10_000, 100_000, 1_000_000],
                        help="WAD files in each directory of the growth table")
    parser.add_argument("--work", help="where the test directories are kept (default: a "
                        "temporary directory, removed afterwards)")
    parser.add_argument("--short", action="store_true",
                        help="one run of each on small directories: checks the harness")
    parser.add_argument("--only", nargs="*",
                        default=["startup", "bytes", "reader", "burst", "road", "bigdir", "memory",
                                 "growth", "mixed"])
    args = parser.parse_args()
    if args.short:
        args.runs, args.files, args.growth = 1, 2000, [1_000, 2_000]
    ravlo = Ravlo(os.path.abspath(args.ravlo), "")
    TOOLS = os.path.abspath(args.tools or os.path.join(os.path.dirname(ravlo.binary), "bench"))
    ptyterm.DRIVER = tool("ravlo_pty_drive")
    if not os.access(ptyterm.DRIVER, os.X_OK):
        print(f"{ptyterm.DRIVER} is missing: build the benchmarks (cmake --build build)")
        return 2
    if not shutil.which("dialog"):
        args.only = [f for f in args.only if f not in ("startup", "memory")]
        print("dialog is not installed: start-up and memory figures skipped")

    failures = 0  # scenarios that did not do what they should; never a matter of time
    own_work = args.work is None
    work = tempfile.mkdtemp(prefix="ravlo-pty-") if own_work else os.path.abspath(args.work)
    try:
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        ravlo.env = environment(home)
        game = make_game_dir(os.path.join(work, "game"), 3, 0)
        wads = max(3, args.files // 333)
        frame = about_frame(ravlo, game, work)
        print(f"# Ravlo against its anchors ({args.runs} runs each, medians)\n")
        if "startup" in args.only:
            f = figure_startup(ravlo, home, game, frame, args.runs)
            print("## 1. Start-up to the finished About window\n")
            print(f"ravlo {f['ravlo_s'] * 1000:.2f} ms, dialog --msgbox {f['dialog_s'] * 1000:.2f}"
                  f" ms: ratio {f['ratio']:.2f} (budget {f['budget']}: "
                  f"{verdict(f['ratio'], f['budget'])}); the floor (exec, then Ravlo's "
                  f"{f['frame_bytes']:,} bytes of that screen in one write) "
                  f"{f['floor_s'] * 1000:.2f} ms: {f['floor_ratio']:.2f} times the floor", end="")
            if f["static_floor_s"]:
                print(f"; the same floor linked -static {f['static_floor_s'] * 1000:.2f} ms: "
                      f"{f['ravlo_s'] / f['static_floor_s']:.2f} times it", end="")
            print("\n")
        if "bytes" in args.only:
            print("## 2. Bytes per keystroke\n")
            print("| keystroke | cells changed | bytes sent | minimum | ratio | budget |")
            print("|---|---|---|---|---|---|")
            for row in figure_bytes(ravlo, game):
                if not row["checked"]:
                    print(f"(the screen did not change as expected for: {row['keystroke']})")
                    failures += 1
                print(f"| {row['keystroke']} | {row['cells']} | {row['sent']} | {row['minimum']} |"
                      f" {row['ratio']:.2f} | {row['budget']}: "
                      f"{verdict(row['ratio'], row['budget'])} |")
            print()
        if "reader" in args.only:
            print("## 2a. Bytes per keystroke in the screen-reader mode\n")
            print("| keystroke | without the mode | with it | the words | their bytes (floor) |"
                  " ratio to the floor |")
            print("|---|---|---|---|---|---|")
            for row in figure_reader(ravlo, game):
                if not row["checked"]:
                    print(f"(the screen did not change as expected for: {row['keystroke']})")
                    failures += 1
                print(f"| {row['keystroke']} | {row['plain']} | {row['reader']} | "
                      f"{row['words']} | {row['floor']} | {row['ratio']:.2f} |")
            print()
        if "burst" in args.only:
            burst_dir = make_growth_dir(os.path.join(work, "burst"), 2000, ("w{:06d}.wad",))
            f = figure_burst(ravlo, burst_dir, 1000)
            if not f["moved"]:
                print("(the burst of Down keys did not reach row 1,002)")
                failures += 1
            print("## 2b. A burst of 1,000 Down keys in one read (extra WAD file list)\n")
            print(f"{f['burst_sent']:,} bytes sent for {f['burst_cells']} cells changed, least "
                  f"{f['burst_least']:,}: ratio {f['burst_sent'] / max(1, f['burst_least']):.2f}; "
                  f"one Down alone {f['one_sent']} bytes (least {f['one_least']})\n")
        if "road" in args.only:
            f = figure_road(ravlo, game)
            print("## 2c. The bytes of the typical road\n")
            if not f["ok"]:
                print(f"(the road did not reach: {f['step']})\n")
                failures += 1
            else:
                print(f"{f['sent']:,} bytes sent, least {f['least']:,} ({f['cells_least']:,} for "
                      f"the cells that change, {f['modes']} of terminal modes): ratio "
                      f"{f['sent'] / f['least']:.3f}; the first frame {f['first_frame']:,} "
                      f"bytes; from Run DOOM to the end {f['run_to_end']:,} bytes\n")
        if "bigdir" in args.only:
            big = make_game_dir(os.path.join(work, f"big-{args.files}"), wads,
                                args.files - wads - 1)
            small = make_game_dir(os.path.join(work, f"small-{wads}"), wads, 0)
            twenty = make_game_dir(os.path.join(work, "twenty"), 20, 0)
            f = figure_bigdir(ravlo, big, small, twenty, args.runs)
            print(f"## 3. A directory of {args.files:,} files ({wads} of them WADs)\n")
            print(f"start-up to the first frame of Add PWAD: ravlo {f['ravlo_big_s'] * 1000:.1f} ms"
                  f" (in a directory of the {wads} WADs alone: {f['ravlo_small_s'] * 1000:.1f} ms),"
                  f" find {f['find_s'] * 1000:.1f} ms: ratio {f['ratio']:.2f} (budget "
                  f"{f['budget']}: {verdict(f['ratio'], f['budget'])}); the directory's own share"
                  f" against find: {f['directory_share_ratio']:.2f}; the sort floor (one pass, the"
                  f" WADs and subdirectories sorted) {f['floor_s'] * 1000:.1f} ms\n")
            print(f"one PgDn in that file list {f['pgdn_big_s'] * 1000:.2f} ms, in a list of 20"
                  f" {f['pgdn_short_s'] * 1000:.2f} ms: ratio {f['pgdn_ratio']:.2f}; "
                  f"{f['pgdn_bytes']:.0f} bytes sent\n")
            if shutil.which("strace"):
                f = figure_reads(ravlo, big, work)
                print(f"directory reads (strace, opens of the game directory): {f['shown']} up to"
                      f" the first frame of Add PWAD, {f['after_steps']} after five PgDn, two Tab,"
                      " and the dialog closed and opened again\n")
                if f["shown"] > 1 or f["after_steps"] > 1:
                    print("(the game directory was read more than once)")
                    failures += 1
                print(f"mount table reads from start-up to Exit with no drive list shown: "
                      f"{f['mount_table_reads']}\n")
                if f["mount_table_reads"] > 0:
                    print("(the mount table was read though no drive list was shown)")
                    failures += 1
        if "memory" in args.only:
            f = figure_memory(ravlo, home, game, frame, args.runs)
            print("## 4. Peak resident memory of a whole run\n")
            print(f"ravlo {f['ravlo_kib']:.0f} KiB, dialog --msgbox {f['dialog_kib']:.0f} KiB: "
                  f"ratio {f['ratio']:.2f} (budget {f['budget']}: "
                  f"{verdict(f['ratio'], f['budget'])}); the floor program "
                  f"{f['floor_kib']:.0f} KiB\n")
        if "growth" in args.only:
            print("## 6. Growth: a directory of N WAD files\n")
            print("| N | Add PWAD first frame (exec to it) | bare readdir | sort floor | ratio |"
                  " qsort floor | ratio | peak memory | readdir's | sort floor's | ratio |")
            print("|---|---|---|---|---|---|---|---|---|---|---|")
            for count in args.growth:
                directory = make_growth_dir(os.path.join(work, f"growth-{count}"), count)
                runs = args.runs if count < 1_000_000 else max(1, min(args.runs, 5))
                f = figure_growth(ravlo, directory, runs)
                print(f"| {count:,} | {f['dialog_s'] * 1000:.1f} ms ({f['whole_s'] * 1000:.1f} ms)"
                      f" | {f['readdir_s'] * 1000:.1f} ms | {f['sort_s'] * 1000:.1f} ms |"
                      f" {f['dialog_s'] / f['sort_s']:.2f} | {f['qsort_s'] * 1000:.1f} ms |"
                      f" {f['dialog_s'] / f['qsort_s']:.2f} | {f['ravlo_kib'] / 1024:.1f} MiB |"
                      f" {f['readdir_kib'] / 1024:.1f} MiB | {f['sort_kib'] / 1024:.1f} MiB |"
                      f" {f['ravlo_kib'] / f['sort_kib']:.2f} |", flush=True)
            print()
        if "mixed" in args.only:
            print("## 7. A directory of N files, 30 % of them WADs\n")
            print("| N | Add PWAD first frame | sort floor | ratio | qsort floor | ratio |"
                  " peak memory | sort floor's | ratio | shown again | over 20 WADs |"
                  " peak, shown twice |")
            print("|---|---|---|---|---|---|---|---|---|---|---|---|")
            small = make_game_dir(os.path.join(work, "twenty-growth"), 20, 0, GROWTH_SPELLINGS)
            for count in args.growth:
                directory = make_mixed_dir(os.path.join(work, f"mixed-{count}"), count)
                runs = args.runs if count < 1_000_000 else max(1, min(args.runs, 5))
                f = figure_mixed(ravlo, directory, small, runs)
                print(f"| {count:,} | {f['opened_s'] * 1000:.1f} ms | {f['floor_s'] * 1000:.1f} ms |"
                      f" {f['opened_s'] / f['floor_s']:.2f} | {f['qsort_s'] * 1000:.1f} ms |"
                      f" {f['opened_s'] / f['qsort_s']:.2f} | {f['once_kib'] / 1024:.1f} MiB |"
                      f" {f['floor_kib'] / 1024:.1f} MiB | {f['once_kib'] / f['floor_kib']:.2f} |"
                      f" {f['again_s'] * 1000:.2f} ms | {f['again_small_s'] * 1000:.2f} ms |"
                      f" {f['twice_kib'] / 1024:.1f} MiB |", flush=True)
            print()
    finally:
        if own_work:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

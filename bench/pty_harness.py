#!/usr/bin/env python3
"""Ravlo against its anchors, in a pseudo-terminal of 80 x 25, side by side in one run.

    python3 bench/pty_harness.py --ravlo build/ravlo [--runs 7] [--work DIR] [--short]

Figures (each a ratio of medians taken in the same run):
  startup  exec to the finished About window, against `dialog --msgbox` of the same text
  bytes    bytes sent for one Tab, one list step and one scroll-bar step, against the least
           a terminal needs for the cells that changed (cursor moves and SGR included)
  bigdir   a current directory of 100,000 files: start-up and "&Add PWAD" to its first
           frame, against `find . -maxdepth 1 -iname '*.wad'`; one PgDn in that file list
           against one PgDn in a list of 20
  memory   peak resident memory of a whole scripted run, against dialog's
Times are wall-clock from just before the fork; the screen is a terminal emulator of our
own (vt.py) fed as output arrives. Nothing here passes or fails on a time: --short runs
every scenario once on a small directory, so that CI sees the harness still works.
"""

from __future__ import annotations

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Callable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ptyterm import PtySession  # noqa: E402
from vt import Terminal, changed_cells, minimum_update_bytes  # noqa: E402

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


def make_game_dir(path: str, wads: int, others: int) -> str:
    """DOOM.EXE, `wads` WAD files in three spellings of the extension, `others` other files.
    Kept between runs: a directory with the same counts is used as it is."""
    marker = os.path.join(path, f".ravlo-bench-{wads}-{others}")
    if os.path.exists(marker):
        return path
    if os.path.exists(path):
        shutil.rmtree(path)
    os.makedirs(path)
    spellings = ("MAP{:03d}.WAD", "map{:03d}.wad", "Pk{:03d}.Wad")
    for i in range(wads):
        open(os.path.join(path, spellings[i % 3].format(i)), "w").close()
    for i in range(others):
        open(os.path.join(path, f"f{i:06d}.dat"), "w").close()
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

    def start(self, cwd: str) -> PtySession:
        return PtySession([self.binary], cwd=cwd, env=self.env)

    @staticmethod
    def quit(session: PtySession) -> None:
        """Exit, and OK in the message box; from the main window with no dialog open."""
        session.send(ALT + b"x")
        session.wait_until(lambda t: t.contains("EXIT Ravlo?"))
        session.finish(ENTER)


def dialog_msgbox(home: str, cwd: str) -> PtySession:
    argv = ["dialog", "--title", "About", "--msgbox", ABOUT_TEXT, "23", "44"]
    return PtySession(argv, cwd=cwd, env=environment(home))


def run_find(cwd: str) -> float:
    started = time.perf_counter()
    subprocess.run(["find", ".", "-maxdepth", "1", "-iname", "*.wad"], cwd=cwd,
                   stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - started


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
    """Seconds from sending `keys` to the arrival of the last output that changed the
    screen, and the bytes sent. Output is time-stamped first and emulated afterwards."""
    session.settle(0.1)
    sent_at = time.perf_counter()
    session.send(keys)
    chunks = []
    while (data := session._read_raw(0.15)) is not None:
        chunks.append((time.perf_counter(), data))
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


def figure_startup(ravlo: Ravlo, home: str, game: str, runs: int) -> dict:
    ours, theirs = [], []
    for _ in range(runs):  # alternated, so that a busy moment hurts both alike
        with ravlo.start(game) as s:
            ours.append(s.wait_until(RAVLO_ABOUT))
        with dialog_msgbox(home, game) as s:
            theirs.append(s.wait_until(DIALOG_MSGBOX))
            s.finish(ENTER)
    return {"ravlo_s": median(ours), "dialog_s": median(theirs),
            "ratio": median(ours) / median(theirs), "budget": 1.0}


def figure_bytes(ravlo: Ravlo, game: str) -> list[dict]:
    rows = []

    def record(what: str, result: tuple[int, int, int], check: bool) -> None:
        sent, least, cells = result
        rows.append({"keystroke": what, "sent": sent, "minimum": least, "cells": cells,
                     "ratio": sent / least if least else float("inf"), "budget": 1.5,
                     "checked": check})

    with ravlo.start(game) as s:
        s.wait_until(RAVLO_ABOUT)
        s.send(b"d")
        s.wait_until(RAVLO_MAIN)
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


def figure_bigdir(ravlo: Ravlo, big: str, small: str, short_list: str, runs: int) -> dict:
    big_first, small_first = first_wad(big), first_wad(small)

    def open_addfile(directory: str, first: str) -> tuple[float, PtySession]:
        """The program's own time: exec to the About window, then each key to its screen;
        the harness's pauses between them do not count."""
        s = ravlo.start(directory)
        total = s.wait_until(RAVLO_ABOUT, timeout=120)
        for keys, ready in ((b"d", RAVLO_MAIN), (ALT + b"a", addfile_done(first))):
            s.send(keys)
            sent = time.perf_counter() - s.started
            total += s.wait_until(ready, timeout=120) - sent
        return total, s

    ours_big, ours_small, finds = [], [], []
    pgdn_big, pgdn_short, pgdn_bytes = [], [], []
    for _ in range(runs):
        finds.append(run_find(big))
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
        "directory_share_ratio": (median(ours_big) - median(ours_small)) / median(finds),
        "pgdn_big_s": median(pgdn_big), "pgdn_short_s": median(pgdn_short),
        "pgdn_ratio": median(pgdn_big) / median(pgdn_short), "pgdn_bytes": median(pgdn_bytes),
    }


def count_directory_reads(trace: str, directory: str) -> int:
    with open(trace) as f:
        return sum(1 for line in f if f'"{directory}"' in line and "O_DIRECTORY" in line)


def figure_reads(ravlo: Ravlo, directory: str, work: str) -> dict:
    """How often the game directory is opened for reading (strace): up to the first frame
    of the extra WAD dialog, and the same session with page steps, focus moves and the
    dialog closed and opened again. Equal counts: nothing is re-read on redraw or scroll."""
    counts = []
    for extra in ([], [PGDN] * 5 + [TAB] * 2 + [ALT + b"f", ALT + b"a"]):
        trace = os.path.join(work, "reads.trace")
        argv = ["strace", "-f", "-qq", "-e", "trace=openat", "-o", trace, ravlo.binary]
        with PtySession(argv, cwd=directory, env=ravlo.env) as s:
            s.wait_until(RAVLO_ABOUT, timeout=120)
            s.send(b"d")
            s.wait_until(RAVLO_MAIN, timeout=120)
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
    return {"shown": counts[0], "after_steps": counts[1]}


def figure_memory(ravlo: Ravlo, home: str, game: str, runs: int) -> dict:
    ours, theirs = [], []
    for _ in range(runs):
        with ravlo.start(game) as s:
            s.wait_until(RAVLO_ABOUT)
            s.send(b"d")
            s.wait_until(RAVLO_MAIN)
            for opener, shown in ((b"o", "Set Turbo scale"), (b"a", "External WAD"),
                                  (b"k", "Skill Level:"), (b"m", "Knee Deep in the Dead")):
                s.send(ALT + opener)
                s.wait_until(lambda t, text=shown: t.contains(text))
                s.send(DOWN + ALT + b"f")
                s.wait_until(lambda t, text=shown: not t.contains(text))
            Ravlo.quit(s)
            ours.append(s.usage.ru_maxrss)
        with dialog_msgbox(home, game) as s:
            s.wait_until(DIALOG_MSGBOX)
            theirs.append(s.finish(ENTER).ru_maxrss)
    return {"ravlo_kib": median(ours), "dialog_kib": median(theirs),
            "ratio": median(ours) / median(theirs), "budget": 2.0}


# -- report -------------------------------------------------------------------------------


def verdict(ratio: float, budget: float) -> str:
    return "within" if ratio <= budget else "OVER"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ravlo", required=True, help="the ravlo binary")
    parser.add_argument("--runs", type=int, default=7, help="runs per figure (median)")
    parser.add_argument("--files", type=int, default=100_000, help="files in the big directory")
    parser.add_argument("--work", help="where the test directories are kept (default: a "
                        "temporary directory, removed afterwards)")
    parser.add_argument("--short", action="store_true",
                        help="one run of each on a 2,000-file directory: checks the harness")
    parser.add_argument("--only", nargs="*", default=["startup", "bytes", "bigdir", "memory"])
    args = parser.parse_args()
    if args.short:
        args.runs, args.files = 1, 2000
    ravlo = Ravlo(os.path.abspath(args.ravlo), "")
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
        print(f"# Ravlo against its anchors ({args.runs} runs each, medians)\n")
        if "startup" in args.only:
            f = figure_startup(ravlo, home, game, args.runs)
            print("## 1. Start-up to the finished About window\n")
            print(f"ravlo {f['ravlo_s'] * 1000:.1f} ms, dialog --msgbox {f['dialog_s'] * 1000:.1f}"
                  f" ms: ratio {f['ratio']:.2f} (budget {f['budget']}: "
                  f"{verdict(f['ratio'], f['budget'])})\n")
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
                  f" against find: {f['directory_share_ratio']:.2f}\n")
            print(f"one PgDn in that file list {f['pgdn_big_s'] * 1000:.2f} ms, in a list of 20"
                  f" {f['pgdn_short_s'] * 1000:.2f} ms: ratio {f['pgdn_ratio']:.2f}; "
                  f"{f['pgdn_bytes']:.0f} bytes sent\n")
        if "bigdir" in args.only and shutil.which("strace"):
            f = figure_reads(ravlo, small, work)
            print(f"directory reads (strace, opens of the game directory): {f['shown']} up to"
                  f" the first frame of Add PWAD, {f['after_steps']} after five PgDn, two Tab,"
                  " and the dialog closed and opened again"
                  f" ({'none re-read' if f['shown'] == f['after_steps'] else 'RE-READ'})\n")
        if "memory" in args.only:
            f = figure_memory(ravlo, home, game, args.runs)
            print("## 4. Peak resident memory of a whole run\n")
            print(f"ravlo {f['ravlo_kib']:.0f} KiB, dialog --msgbox {f['dialog_kib']:.0f} KiB: "
                  f"ratio {f['ratio']:.2f} (budget {f['budget']}: "
                  f"{verdict(f['ratio'], f['budget'])})\n")
    finally:
        if own_work:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

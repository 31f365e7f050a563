#!/usr/bin/env python3
"""How much `ravlo-gamedir --list` reads and how long it takes, on a folder of 20 IWADs of
10 MB each (stand-ins with the right lumps), against the floor: the 12-byte headers and
the directories, which is all that names a game.

    python3 bench/gamedir_list.py [--short] [path/to/ravlo-gamedir]

Bytes are counted from the program's read system calls (strace); the time is the median
of repeated runs in a fresh process (hyperfine when installed, else a loop here). The
files are read once first, so that the page cache holds what the program reads.
"""

from __future__ import annotations

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "game"))
import iwads  # noqa: E402

GAMES = ["ultimate", "registered", "shareware", "doom2", "tnt", "plutonia", "freedoom1",
         "freedoom2", "freedm", "doom2-rerelease"]
FILES = 20
SIZE = 10 * 1000 * 1000


def read_bytes(command, env):
    """The bytes the command's read calls returned from the WADs, and from other files
    (the loader's shared libraries, the folders' listings)."""
    with tempfile.NamedTemporaryFile(prefix="gamedir-strace-") as log:
        subprocess.run(["strace", "-f", "-qq", "-y", "-e",
                        "trace=read,pread64,readv,preadv,getdents64", "-o", log.name,
                        *command], env=env, stdout=subprocess.DEVNULL, check=True)
        from_wads = other = 0
        for line in open(log.name, errors="replace"):
            m = re.search(r"\b(read|pread64|readv|preadv)\((\d+)<([^>]*)>.*\)\s+=\s+(\d+)", line)
            if not m:
                continue
            if m.group(3).endswith(".wad"):
                from_wads += int(m.group(4))
            else:
                other += int(m.group(4))
        return from_wads, other


def median_seconds(command, env, runs):
    if shutil.which("hyperfine"):
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            subprocess.run(["hyperfine", "-N", "-w", "3", "-r", str(runs), "--export-json",
                            out.name, " ".join(command)], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            import json
            return json.load(open(out.name))["results"][0]["median"]
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main(argv):
    short = "--short" in argv
    rest = [a for a in argv if a != "--short"]
    program = rest[0] if rest else os.path.join(HERE, "..", "build", "ravlo-gamedir")
    if shutil.which("strace") is None:
        print("gamedir_list: no strace here; the bytes read are not counted")
    with tempfile.TemporaryDirectory(prefix="gamedir-bench-") as tmp:
        waddir = os.path.join(tmp, "wads")
        floor = 0
        os.makedirs(waddir)
        for i in range(FILES):
            game = GAMES[i % len(GAMES)]
            blob = iwads.game_wad_bytes(game)
            blob = iwads.game_wad_bytes(game, padding=SIZE - len(blob))
            with open(os.path.join(waddir, f"game{i:02}.wad"), "wb") as f:
                f.write(blob)
            floor += 12 + 16 * int.from_bytes(blob[4:8], "little")
        for name in os.listdir(waddir):  # into the page cache
            with open(os.path.join(waddir, name), "rb") as f:
                while f.read(1 << 20):
                    pass
        env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(tmp, "home"),
               "RAVLO_GAMEDIR_ROOT": os.path.join(tmp, "root"), "DOOMWADDIR": waddir}
        command = [os.path.abspath(program), "--list"]
        on_disk = sum(os.path.getsize(os.path.join(waddir, n)) for n in os.listdir(waddir))
        print(f"{FILES} WADs, {on_disk / 1e6:.0f} MB in all; the floor (headers and "
              f"directories): {floor} bytes")
        if shutil.which("strace"):
            from_wads, other = read_bytes(command, env)
            print(f"ravlo-gamedir --list: {from_wads} bytes read from the WADs "
                  f"({from_wads / on_disk * 100:.5f} % of them), {other} from other files")
        seconds = median_seconds(command, env, 10 if short else 100)
        print(f"ravlo-gamedir --list: {seconds * 1000:.2f} ms (median, a fresh process each)")
        # A peer: reading every file whole, as a checksum over the data does.
        start = time.perf_counter()
        subprocess.run(["cat", *(os.path.join(waddir, n) for n in os.listdir(waddir))],
                       stdout=subprocess.DEVNULL, check=True)
        print(f"reading every file whole (cat, cached): "
              f"{(time.perf_counter() - start) * 1000:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

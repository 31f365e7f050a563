"""ravlo-gamedir replaces or removes only files it made, also when the user's own file is
put at a wrapper's name while it runs.

strace holds every rename, link and unlink for a moment; as soon as the first of them that
names the wrapper is held, a file of the user's own is put in place: where no file was,
over one that ravlo-gamedir made before, and at a wrapper that is about to be removed. The
user's file must be there afterwards, unchanged, with nothing of ravlo-gamedir's left
beside it. Then again where the file system cannot rename without replacing or exchange
two names (strace makes renameat2 fail as such a file system does), and, without planted
files, where it has no hard links either.

Run: python3 gamedir_replacing_e2e.py (exits 77 without strace).
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

import iwads

HERE = os.path.dirname(os.path.abspath(__file__))
GAMEDIR = os.environ.get("RAVLO_GAMEDIR") or os.path.join(HERE, "..", "..", "build",
                                                          "ravlo-gamedir")
SKIP = 77
MINE = "#!/bin/sh\necho the user's own\n"
CALLS = "rename,renameat,renameat2,link,linkat,unlink,unlinkat"
HOLD = "delay_enter=1000000"  # microseconds: time enough to put a file in place
# What the file system can do, as strace makes it seem.
SYSTEMS = {
    "renameat2": ["-e", f"inject={CALLS}:{HOLD}"],
    "no renameat2": ["-e", "inject=renameat2:error=EINVAL",
                     "-e", f"inject=rename,renameat,link,linkat,unlink,unlinkat:{HOLD}"],
    "no renameat2, no links": ["-e", "inject=renameat2:error=EINVAL",
                               "-e", "inject=link,linkat:error=EPERM"],
}
KEPT = ("{} is in the way: ravlo-gamedir did not make it, so it is kept (it was put there "
        "while the directory was being made)")


class Case:
    """One scratch tree: a stand-in port, two IWADs, a game directory and a HOME."""

    def __init__(self, top):
        self.top = top
        self.port = os.path.join(top, "bin", "dsda-doom")
        os.makedirs(os.path.dirname(self.port))
        with open(self.port, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(self.port, 0o755)
        self.doom = iwads.write_game_wad(os.path.join(top, "iwads", "doom.wad"), "ultimate")
        self.doom2 = iwads.write_game_wad(os.path.join(top, "iwads", "doom2.wad"), "doom2")
        self.game_dir = os.path.join(top, "g")
        # Nothing to be found but what is named: no DOOM II IWAD without --doom2.
        self.env = {"PATH": os.environ["PATH"], "HOME": os.path.join(top, "home"),
                    "RAVLO_GAMEDIR_ROOT": os.path.join(top, "root")}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):  # a sanitizer build's, as CTest gives them
            if name in os.environ:
                self.env[name] = os.environ[name]

    def args(self, with_doom2=True):
        args = ["--port", self.port, "--doom", self.doom]
        return args + (["--doom2", self.doom2] if with_doom2 else []) + [self.game_dir]

    def make(self, with_doom2=True):
        result = subprocess.run([GAMEDIR, *self.args(with_doom2)], env=self.env, text=True,
                                capture_output=True, timeout=60)
        check(result.returncode == 0, f"ravlo-gamedir failed: {result.stderr}")
        return result

    def traced(self, system, with_doom2, plant=None, when=None):
        """Runs ravlo-gamedir under strace; `plant` is called once a held call names
        `when`."""
        trace = os.path.join(self.top, "trace")
        process = subprocess.Popen(
            ["strace", "-qq", "-s", "4096", "-o", trace, "-e", f"trace={CALLS}",
             *SYSTEMS[system], GAMEDIR, *self.args(with_doom2)],
            # LeakSanitizer cannot work under ptrace; the runs without strace check leaks.
            env=dict(self.env, ASAN_OPTIONS=self.env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"),
            text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            if plant:
                named = f'{os.path.join(self.game_dir, when)}"'
                deadline = time.monotonic() + 60
                while not (os.path.exists(trace) and named in read(trace)):
                    check(process.poll() is None, f"it ended before it named {when}")
                    check(time.monotonic() < deadline, f"no call named {when}")
                    time.sleep(0.005)
                plant()
            out, err = process.communicate(timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return process.returncode, out, err, read(trace)

    def put_mine(self, name):
        """The user's own file at `name`, in one step, as an editor saves it."""
        mine = os.path.join(self.game_dir, "mine.tmp")
        with open(mine, "w") as f:
            f.write(MINE)
        os.replace(mine, os.path.join(self.game_dir, name))

    def check_mine_kept(self, name, what):
        path = os.path.join(self.game_dir, name)
        check(os.path.exists(path), f"{what}: the user's {name} was removed")
        check(read(path) == MINE, f"{what}: the user's {name} was replaced")
        left = [n for n in os.listdir(self.game_dir) if n.startswith(".ravlo-gamedir")]
        check(not left, f"{what}: left behind: {left}")


def read(path):
    with open(path) as f:
        return f.read()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def planted_where_none_was(top, system):
    case = Case(top)
    status, _, err, trace = case.traced(system, True, lambda: case.put_mine("SETUP.EXE"),
                                        "DOOM.EXE")
    what = f"{system}: a SETUP.EXE where none was"
    case.check_mine_kept("SETUP.EXE", what)
    check(status == 1 and KEPT.format(os.path.join(case.game_dir, "SETUP.EXE")) in err,
          f"{what}: status {status}, {err!r}\n{trace}")


def planted_over_its_own(top, system):
    case = Case(top)
    case.make()
    status, _, err, trace = case.traced(system, True, lambda: case.put_mine("SETUP.EXE"),
                                        "DOOM.EXE")
    what = f"{system}: a SETUP.EXE over one it made"
    case.check_mine_kept("SETUP.EXE", what)
    check(status == 1 and KEPT.format(os.path.join(case.game_dir, "SETUP.EXE")) in err,
          f"{what}: status {status}, {err!r}\n{trace}")
    with open(os.path.join(case.game_dir, "DOOM.EXE")) as f:
        check("Made by ravlo-gamedir" in f.read(), f"{what}: DOOM.EXE is not its own")


def planted_at_one_to_remove(top, system):
    case = Case(top)
    case.make()
    # No DOOM II IWAD this time: the DOOM2.EXE made before is removed, if it is still its own.
    status, out, err, trace = case.traced(system, False, lambda: case.put_mine("DOOM2.EXE"),
                                          "DOOM2.EXE")
    what = f"{system}: a DOOM2.EXE in place of the one to remove"
    case.check_mine_kept("DOOM2.EXE", what)
    check(status == 0 and "the one made before is removed" not in out,
          f"{what}: status {status}, {out!r} {err!r}\n{trace}")


def without_planting(top, system):
    """Making, making again and removing, on a file system that can do less."""
    case = Case(top)
    for with_doom2, exes in ((True, ["DOOM.EXE", "DOOM2.EXE", "SETUP.EXE"]),
                             (True, ["DOOM.EXE", "DOOM2.EXE", "SETUP.EXE"]),
                             (False, ["DOOM.EXE", "SETUP.EXE"])):
        status, out, err, trace = case.traced(system, with_doom2)
        check(status == 0, f"{system}: status {status}, {err!r}\n{trace}")
        check(sorted(os.listdir(case.game_dir)) == exes,
              f"{system}: {sorted(os.listdir(case.game_dir))}\n{trace}")
    check("DOOM2.EXE: the one made before is removed" in out, f"{system}: {out!r}")


def main():
    if shutil.which("strace") is None:
        print("skip: strace is not installed")
        sys.exit(SKIP)
    runs = [(test, system) for system in ("renameat2", "no renameat2")
            for test in (planted_where_none_was, planted_over_its_own, planted_at_one_to_remove)]
    runs.append((without_planting, "no renameat2, no links"))
    with tempfile.TemporaryDirectory(prefix="ravlo-gamedir-") as top:
        # Each run mostly waits on strace's holds: all at once.
        with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
            futures = {}
            for i, (test, system) in enumerate(runs):
                folder = os.path.join(top, str(i))
                futures[pool.submit(test, folder, system)] = f"{test.__name__} ({system})"
            failed = []
            for future in concurrent.futures.as_completed(futures):
                try:
                    future.result()
                    print(f"ok: {futures[future]}")
                except Exception as error:  # any failure is told, with the others
                    failed.append(f"{futures[future]}: {error}")
    for failure in failed:
        print(f"FAIL: {failure}")
    print(f"{len(runs) - len(failed)} passed, {len(failed)} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

"""scripts/dosbox-interpreter, the example COMSPEC that runs the original DOS games in DOSBox.

The executable check's listing, deletion and CLS happen on the host; everything else goes
to DOSBox (a stand-in here, the real one too where installed) with C: on the host's root
and the current directory as DOS sees it. With a built program given, Ravlo itself runs
with this COMSPEC in tmux: the check finds a lower-case doom.exe and the game's command
reaches DOSBox.

Run: python3 dosbox_interpreter_test.py [path/to/ravlo]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import tmuxlib  # noqa: E402

COMSPEC = os.path.abspath(os.path.join(HERE, "..", "..", "scripts", "dosbox-interpreter"))
RAVLO = None  # the built program, when given on the command line

# Records the arguments it was started with, NUL-separated.
STAND_IN = """#!/bin/sh
printf '%s\\0' "$@" > '{out}'
"""


def dos_path(host_path):
    return "C:" + host_path.replace("/", "\\")


class Interpreter(unittest.TestCase):
    def setUp(self):
        # An 8.3 name (eight random characters), so that DOSBox sees the path unchanged.
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="", dir="/tmp"))
        self.addCleanup(shutil.rmtree, self.dir)
        self.game = os.path.join(self.dir, "game")
        os.mkdir(self.game)
        self.record = os.path.join(self.dir, "dosbox-args")
        self.dosbox = os.path.join(self.dir, "dosbox")
        with open(self.dosbox, "w") as f:
            f.write(STAND_IN.format(out=self.record))
        os.chmod(self.dosbox, 0o755)

    def run_comspec(self, *args):
        return subprocess.run([COMSPEC, *args], cwd=self.game, text=True,
                              env={**os.environ, "DOSBOX": self.dosbox},
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)

    def dosbox_args(self):
        if not os.path.exists(self.record):
            return None
        with open(self.record, "rb") as f:
            return f.read().decode().split("\0")[:-1]

    def listing(self):
        with open(os.path.join(self.game, "184rvls.tmp"), "rb") as f:
            return f.read()

    def test_bare_listing_finds_names_without_regard_to_case(self):
        open(os.path.join(self.game, "doom.exe"), "w").close()
        open(os.path.join(self.game, "DOOM2.EXE.BAK"), "w").close()
        for command, expected in [("dir DOOM.EXE /b > 184rvls.tmp", b"DOOM.EXE\r\n"),
                                  ("DIR doom.exe /B >184rvls.tmp", b"DOOM.EXE\r\n"),
                                  ("dir DOOM2.EXE /b > 184rvls.tmp", b"")]:
            with self.subTest(command):
                self.assertEqual(self.run_comspec("/C", command).returncode, 0)
                self.assertEqual(self.listing(), expected)
        self.assertIsNone(self.dosbox_args(), "the check must not start DOSBox")

    def test_the_listing_never_goes_through_a_link(self):
        open(os.path.join(self.game, "DOOM.EXE"), "w").close()
        victim = os.path.join(self.dir, "victim.txt")
        with open(victim, "w") as f:
            f.write("precious")
        os.symlink(victim, os.path.join(self.game, "184rvls.tmp"))
        self.run_comspec("/C", "dir DOOM.EXE /b > 184rvls.tmp")
        with open(victim) as f:
            self.assertEqual(f.read(), "precious")
        self.assertFalse(os.path.islink(os.path.join(self.game, "184rvls.tmp")))
        self.assertEqual(self.listing(), b"DOOM.EXE\r\n")

    def test_del_removes_the_listing_and_nothing_else(self):
        for name in ("184RVLS.TMP", "keep.txt"):
            open(os.path.join(self.game, name), "w").close()
        self.run_comspec("/C", "del 184rvls.tmp")
        self.assertEqual(os.listdir(self.game), ["keep.txt"])
        result = self.run_comspec("/C", "del missing.tmp")
        self.assertIn("File not found", result.stderr)
        self.assertEqual(os.listdir(self.game), ["keep.txt"])
        self.run_comspec("/C", "del ../game/keep.txt")  # only names of this directory
        self.assertEqual(os.listdir(self.game), ["keep.txt"])

    def test_other_commands_run_in_dosbox_in_the_current_directory(self):
        command = f"DOOM -FILE {dos_path(self.game)}\\WADS\\X.WAD -WARP 2 5 -DEVPARM "
        self.assertEqual(self.run_comspec("/C", command).returncode, 0)
        self.assertEqual(self.dosbox_args(), ["-c", "MOUNT C /", "-c", "C:", "-c",
                                              "CD " + dos_path(self.game), "-c", command,
                                              "-c", "EXIT"])
        self.assertEqual(self.run_comspec("/C", "SETUP.EXE").returncode, 0)
        self.assertEqual(self.dosbox_args()[7], "SETUP.EXE")

    def test_it_takes_only_the_interpreter_form(self):
        result = self.run_comspec("DOOM")
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage", result.stderr)
        self.assertIsNone(self.dosbox_args())

    @unittest.skipUnless(shutil.which("dosbox"), "DOSBox is not installed")
    def test_real_dosbox_runs_the_command_in_the_game_directory(self):
        env = {**os.environ, "HOME": self.dir, "SDL_VIDEODRIVER": "dummy",
               "SDL_AUDIODRIVER": "dummy"}
        env.pop("DOSBOX", None)
        subprocess.run([COMSPEC, "/C", "echo made in dosbox> proof.txt"], cwd=self.game,
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        with open(os.path.join(self.game, "PROOF.TXT")) as f:
            self.assertEqual(f.read().strip(), "made in dosbox")

    @unittest.skipUnless(tmuxlib.have_tmux(), "tmux is not installed")
    def test_ravlo_checks_and_runs_the_game_through_it(self):
        if RAVLO is None:
            self.skipTest("no built program given")
        open(os.path.join(self.game, "doom.exe"), "w").close()
        env = {"COMSPEC": COMSPEC, "DOSBOX": self.dosbox}
        with tmuxlib.Session([RAVLO], cwd=self.game, env=env) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-d")  # "&DOOM"
            s.wait_for("Starting for:")
            self.assertFalse(os.path.exists(os.path.join(self.game, "184rvls.tmp")))
            s.send_keys("M-d")  # "Run &DOOM"
            self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(self.dosbox_args()[7], "DOOM -DEVPARM ")


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        RAVLO = os.path.abspath(sys.argv.pop(1))
    unittest.main()

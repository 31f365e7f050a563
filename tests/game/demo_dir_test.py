"""The demo game directory that scripts/make-demo-dir makes.

Its sample files must be what the game accepts (PWADs, demos with a vanilla header),
its game scripts (made by ravlo-gamedir, whose own tests cover them in full) must hand
Ravlo's arguments to the game where a display exists, and elsewhere show them instead
of starting an invisible game. Remaking it replaces only a directory the script made
itself.

Run: python3 demo_dir_test.py
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "..", "..", "scripts")
sys.path.insert(0, SCRIPTS)
import wad  # noqa: E402

MAKE_DEMO_DIR = os.path.join(SCRIPTS, "make-demo-dir")
REAL_ENGINE = "/usr/games/chocolate-doom"
REAL_IWAD = "/usr/share/games/doom/freedoom1.wad"
VANILLA_VERSION = 109

# Stands in for the game and the setup program: records its arguments, NUL-separated.
STAND_IN = """#!/bin/sh
[ -n "${ARGS_OUT:-}" ] && printf '%s\\0' "$@" > "$ARGS_OUT"
exit 0
"""


def make_demo_dir(target, **env):
    return subprocess.run(["sh", MAKE_DEMO_DIR, target], env={**os.environ, **env},
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def headless_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(extra)
    return env


def files_matching(root, suffix):
    found = []
    for directory, _, names in os.walk(root):
        found += [os.path.join(directory, n) for n in names if n.lower().endswith(suffix)]
    return sorted(found)


def demo_header(path):
    with open(path, "rb") as f:
        blob = f.read()
    keys = ("version", "skill", "episode", "map", "deathmatch", "respawn", "fast", "nomonsters")
    return dict(zip(keys, blob)), blob


class SampleFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="ravlo-demo-")
        cls.demo = os.path.join(cls.tmp, "demo")
        result = make_demo_dir(cls.demo)
        assert result.returncode == 0, result.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_game_scripts_are_executable(self):
        for name in ("DOOM.EXE", "DOOM2.EXE", "SETUP.EXE"):
            mode = os.stat(os.path.join(self.demo, name)).st_mode
            self.assertTrue(mode & stat.S_IXUSR and mode & stat.S_IXOTH, name)

    def test_wads_are_pwads_in_both_directories(self):
        wads = files_matching(self.demo, ".wad")
        self.assertTrue(any(os.path.dirname(w) == self.demo for w in wads))
        self.assertTrue(any(os.path.dirname(w) != self.demo for w in wads))
        for path in wads:
            with open(path, "rb") as f:
                kind, lumps = wad.read_wad(f.read())
            self.assertEqual(kind, "PWAD", path)
            self.assertTrue(lumps, path)

    def test_demos_carry_a_vanilla_header_and_end_mark(self):
        demos = files_matching(self.demo, ".lmp")
        self.assertGreaterEqual(len(demos), 2)
        for path in demos:
            header, blob = demo_header(path)
            self.assertEqual(header["version"], VANILLA_VERSION, path)
            self.assertLessEqual(header["skill"], 4, path)
            self.assertIn(header["episode"], (1, 2, 3, 4), path)
            self.assertEqual(blob[-1], 0x80, path)

    @unittest.skipUnless(os.access(REAL_ENGINE, os.X_OK) and os.path.exists(REAL_IWAD),
                         "Chocolate Doom and freedoom1.wad are needed to record demos")
    def test_game_recorded_the_demos_with_their_settings(self):
        header, _ = demo_header(os.path.join(self.demo, "rush.lmp"))  # -warp 1 3 -skill 4 -fast
        self.assertEqual((header["skill"], header["episode"], header["map"]), (3, 1, 3))
        self.assertNotEqual(header["fast"], 0)
        header, _ = demo_header(os.path.join(self.demo, "WADS", "E2M5.lmp"))
        self.assertEqual((header["skill"], header["episode"], header["map"]), (2, 2, 5))
        self.assertEqual(header["fast"], 0)

    @unittest.skipUnless(os.access(REAL_ENGINE, os.X_OK) and os.path.exists(REAL_IWAD),
                         "Chocolate Doom and freedoom1.wad are needed to run the game")
    def test_with_a_display_doom_exe_starts_the_game_with_freedoom1(self):
        # SDL's dummy drivers stand in for the display; the game's own switches end it at
        # once, after it has loaded its data.
        work = tempfile.mkdtemp(prefix="ravlo-game-")
        self.addCleanup(shutil.rmtree, work)
        with open(os.path.join(work, "extra.cfg"), "w") as f:
            f.write("startup_delay 0\nshow_endoom 0\n")
        env = headless_env(DISPLAY=":0", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                           HOME=work)
        result = subprocess.run(
            [os.path.join(self.demo, "DOOM.EXE"), "-record", os.path.join(work, "proof"),
             "-maxdemo", "0", "-nosfx", "-nomusic", "-config", os.path.join(work, "game.cfg"),
             "-extraconfig", os.path.join(work, "extra.cfg")],
            cwd=self.demo, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, errors="replace", timeout=60)
        self.assertIn(f" adding {REAL_IWAD}\n", result.stdout)
        self.assertNotIn("was started with", result.stdout)
        self.assertTrue(os.path.exists(os.path.join(work, "proof.lmp")), result.stdout)

    def test_configuration_files_hold_settings(self):
        configs = files_matching(self.demo, ".cfg")
        self.assertGreaterEqual(len(configs), 2)
        for path in configs:
            with open(path) as f:
                lines = [line.split() for line in f if line.strip()]
            self.assertTrue(lines and all(len(words) == 2 for words in lines), path)


class Remaking(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ravlo-demo-")
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_remaking_starts_fresh(self):
        demo = os.path.join(self.tmp, "demo")
        self.assertEqual(make_demo_dir(demo).returncode, 0)
        open(os.path.join(demo, "LEFTOVER.WAD"), "w").close()
        os.remove(os.path.join(demo, "extra.wad"))
        self.assertEqual(make_demo_dir(demo).returncode, 0)
        names = os.listdir(demo)
        self.assertNotIn("LEFTOVER.WAD", names)
        self.assertIn("extra.wad", names)
        self.assertEqual([n for n in os.listdir(self.tmp)], ["demo"])  # no work files left

    def test_a_directory_it_did_not_make_is_left_alone(self):
        mine = os.path.join(self.tmp, "games")
        os.mkdir(mine)
        with open(os.path.join(mine, "SAVE0.DSG"), "w") as f:
            f.write("precious")
        result = make_demo_dir(mine)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not touching it", result.stderr)
        self.assertEqual(os.listdir(mine), ["SAVE0.DSG"])


class GameScripts(unittest.TestCase):
    """The wrappers, made by ravlo-gamedir for stand-ins of Chocolate Doom and its setup."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="ravlo-demo-")
        cls.engine = os.path.join(cls.tmp, "bin", "chocolate-doom")
        cls.setup = os.path.join(cls.tmp, "bin", "chocolate-setup")
        os.mkdir(os.path.dirname(cls.engine))
        for path in (cls.engine, cls.setup):
            with open(path, "w") as f:
                f.write(STAND_IN)
            os.chmod(path, 0o755)
        cls.iwads = os.path.join(cls.tmp, "iwads")
        os.mkdir(cls.iwads)
        for name in ("freedoom1.wad", "freedoom2.wad"):
            with open(os.path.join(cls.iwads, name), "wb") as f:
                f.write(wad.pwad_bytes([("RAVLOTXT", b"stands in for the game data")]))
        cls.demo = os.path.join(cls.tmp, "demo")
        result = make_demo_dir(cls.demo, RAVLO_DEMO_ENGINE=cls.engine, RAVLO_DEMO_IWADS=cls.iwads)
        assert result.returncode == 0, result.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def run_script(self, name, args, env):
        return self.run_script_in(self.demo, name, args, env)

    def run_script_in(self, demo, name, args, env):
        out = os.path.join(self.tmp, "args")
        if os.path.exists(out):
            os.remove(out)
        result = subprocess.run([os.path.join(demo, name), *args], env={**env, "ARGS_OUT": out},
                                cwd=demo, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                text=True, start_new_session=True, timeout=20)
        received = None
        if os.path.exists(out):
            with open(out, "rb") as f:
                received = f.read().decode().split("\0")[:-1]
        return result.stdout, received

    ARGS = ["-FILE", r"C:\tmp\my wads\A.WAD", "-WARP", "2", "5", "-TURBO", "150"]
    PORT_ARGS = ["-file", r"C:\tmp\my wads\A.WAD", "-warp", "2", "5", "-turbo", "150"]

    def test_with_a_display_the_port_gets_the_iwad_and_the_switches(self):
        cases = [
            ("DOOM.EXE", {"DISPLAY": ":0"}, ["-iwad", self.iwads + "/freedoom1.wad"]
             + self.PORT_ARGS),
            ("DOOM2.EXE", {"WAYLAND_DISPLAY": "wayland-0"},
             ["-iwad", self.iwads + "/freedoom2.wad"] + self.PORT_ARGS),
            ("SETUP.EXE", {"DISPLAY": ":1"}, ["-game", "doom"] + self.ARGS),
        ]
        for name, display, expected in cases:
            with self.subTest(name):
                stdout, received = self.run_script(name, self.ARGS, headless_env(**display))
                self.assertEqual(received, expected)
                self.assertNotIn("was started with", stdout)

    def test_without_a_display_it_shows_the_arguments_and_starts_nothing(self):
        for name, last in (("DOOM.EXE", "Press Enter to end the game; Ravlo ends with it.\n"),
                           ("DOOM2.EXE", "Press Enter to end the game; Ravlo ends with it.\n"),
                           ("SETUP.EXE", "Press Enter to go back to Ravlo.\n")):
            with self.subTest(name):
                stdout, received = self.run_script(name, self.ARGS, headless_env())
                self.assertIsNone(received)
                self.assertIn(f'{name} was started with: "-FILE" "C:\\tmp\\my wads\\A.WAD" '
                              '"-WARP" "2" "5" "-TURBO" "150"\n', stdout)
                self.assertTrue(stdout.endswith(last), stdout)
        stdout, _ = self.run_script("SETUP.EXE", [], headless_env())
        self.assertIn("SETUP.EXE was started with no arguments.", stdout)

    def test_without_the_program_or_its_data_it_says_what_is_missing(self):
        missing = os.path.join(self.tmp, "missing")
        cases = [("no-engine", {"RAVLO_DEMO_ENGINE": missing + "/chocolate-doom",
                                "RAVLO_DEMO_IWADS": self.iwads}, missing + "/chocolate-doom"),
                 ("no-iwads", {"RAVLO_DEMO_ENGINE": self.engine, "RAVLO_DEMO_IWADS": missing},
                  missing + "/freedoom1.wad")]
        for name, settings, what in cases:
            with self.subTest(name):
                demo = os.path.join(self.tmp, name)
                self.assertEqual(make_demo_dir(demo, **settings).returncode, 0)
                stdout, received = self.run_script_in(demo, "DOOM.EXE", ["-DEVPARM"],
                                                      headless_env(DISPLAY=":0"))
                self.assertIsNone(received)
                self.assertIn('DOOM.EXE was started with: "-DEVPARM"', stdout)
                self.assertIn(f"({what} is not installed, so the game is not started.)", stdout)


class WadWriter(unittest.TestCase):
    def test_round_trip_and_rejected_names(self):
        lumps = [("RAVLOTXT", b"hello"), ("EMPTY", b""), ("A-[1]_\\", b"\x00\xff")]
        self.assertEqual(wad.read_wad(wad.pwad_bytes(lumps)), ("PWAD", lumps))
        for bad in ("", "TOOLONGNAME", "lower", "SP ACE"):
            with self.subTest(bad):
                with self.assertRaises(ValueError):
                    wad.pwad_bytes([(bad, b"")])

    def test_damaged_wads_are_refused(self):
        good = wad.pwad_bytes([("RAVLOTXT", b"hello")])
        for name, blob in [("short", good[:8]), ("magic", b"XWAD" + good[4:]),
                           ("directory cut off", good[:-1]),
                           ("lump outside", good[:-16] + good[-16:-12] + b"\xff\x00\x00\x00"
                            + good[-8:])]:
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    wad.read_wad(blob)


if __name__ == "__main__":
    unittest.main()

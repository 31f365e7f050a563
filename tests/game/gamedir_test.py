"""ravlo-gamedir with stand-ins for the ports: its switch table, the wrappers it writes,
what it finds and what it leaves alone.

The switch table is read back as data (`--switches`) and must be the one in
docs/source-ports.md; each port's wrapper, given each of Ravlo's switches, must hand the
port what the table says. A file it did not make is never replaced. -NET's network game
joins a game that stand-in servers announce, or hosts one, and gives way to another host.

The script runs in a network namespace of its own (netns.py): whatever the network game
asks stays on this machine.

Run: python3 gamedir_test.py
"""

import json
import os
import pty
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import iwads
import netns
import wad

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
# The built program: CTest names it; run by hand, the one of the default build.
GAMEDIR = os.environ.get("RAVLO_GAMEDIR") or os.path.join(ROOT, "build", "ravlo-gamedir")
DOC = os.path.join(ROOT, "docs", "source-ports.md")
PORTS = ["chocolate-doom", "crispy-doom", "dsda-doom"]
SETUPS = {"chocolate-doom": "chocolate-setup", "crispy-doom": "crispy-setup"}
MARKER = "# Made by ravlo-gamedir; running ravlo-gamedir again replaces this file."

# Stands in for a port or setup program: records its arguments, NUL-separated.
STAND_IN = """#!/bin/sh
printf '%s\\0' "$@" > "$ARGS_OUT"
"""

# Each of Ravlo's switches with the values it is given here, in Ravlo's order.
RAVLO_ARGS = [("-FILE", ["/w/a.wad", "/my wads/b.wad"]), ("-WARP", ["2", "5"]),
              ("-SKILL", ["4"]), ("-DEVPARM", []), ("-ALTDEATH", []), ("-DEATHMATCH", []),
              ("-FAST", []), ("-LEFT", []), ("-NOJOY", []), ("-NOMONSTERS", []),
              ("-NOMUSIC", []), ("-NOSFX", []), ("-NOSOUND", []), ("-RESPAWN", []),
              ("-RIGHT", []), ("-TURBO", ["150"]), ("-CONFIG", ["/c/RAVLO.CFG"]),
              ("-NET", ["2"]), ("-PLAYDEMO", ["DEMO1"]), ("-LOADGAME", ["1"]),
              ("-RECORD", ["RUSH"])]
DEMO_ON_DISK = "Demo1.LMP"  # what -PLAYDEMO DEMO1 must find in the game directory
# Debian's free game data, which hold each other's marker lumps (FreeDM also FREEDOOM,
# Freedoom: Phase 1 also E4M1).
REAL_IWADS = "/usr/share/games/doom"
REAL_GAMES = {"freedoom1": "Freedoom: Phase 1", "freedoom2": "Freedoom: Phase 2",
              "freedm": "FreeDM"}


def run(args, env=None, timeout=60, **kw):
    """Runs a command to its end; one that hangs fails the test instead of blocking it."""
    return subprocess.run(args, env=env if env is not None else clean_env(), text=True,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, **kw)


def end_group(process):
    """Kills the whole group of `process`, started in a session of its own (a port that a
    wrapper started for a network game included), and reaps it."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DOOMWADDIR",
                        "DOOMWADPATH", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME")}
    env.update(extra)
    return env


def write(path, text="", mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def switch_table():
    """The table that --switches prints: {switch: {port: action}} and the whole text."""
    text = run([GAMEDIR, "--switches"], check=True).stdout
    rows = [line for line in text.splitlines() if line.startswith("| `")]
    table = {}
    for row in rows:
        cells = [c.strip() for c in row.strip("|").split("|")]
        table[cells[0].strip("`")] = dict(zip(PORTS, (c.strip("`") for c in cells[1:])))
    return table, text


# What a network game that hosts gives the port after all other words.
HOSTING = re.compile(r"Ravlo game for (\d) players #\d+-\d+")
NET_ACTION = "-connect ADDRESS` or `-privateserver -nodes %1"


def hosted_words(received):
    """The words before the hosting ones, and the number of players hosted for."""
    if len(received) < 5 or received[-5:-2] != ["-privateserver", "-nodes", received[-3]]:
        return None, None
    match = HOSTING.fullmatch(received[-1])
    if received[-2] != "-servername" or not match or match.group(1) != received[-3]:
        return None, None
    return received[:-5], int(received[-3])


def expected_words(switch, values, action, complevel):
    """What the port must get for one of Ravlo's switches, by the table's action."""
    if action in ("dropped", NET_ACTION):
        return []
    if action == "passed":
        return [switch.lower()] + values
    words = []
    for part in action.split():
        words += {"%1": values[:1], "%demo": [DEMO_ON_DISK], "%complevel": [complevel]}.get(
            part, [part])
    return words


class Scratch(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ravlo-gamedir-")
        self.addCleanup(shutil.rmtree, self.tmp)
        self.bin = os.path.join(self.tmp, "bin")
        self.iwads = os.path.join(self.tmp, "iwads")
        for name in ("freedoom1", "freedoom2"):
            iwads.write_game_wad(os.path.join(self.iwads, name + ".wad"), name)

    def stand_in(self, name, directory=None):
        path = os.path.join(directory or self.bin, name)
        write(path, STAND_IN, 0o755)
        return path

    def gamedir(self, *args, env=None, timeout=60):
        return run([GAMEDIR, *args], env=env, timeout=timeout)

    def make(self, port, game_dir, *extra):
        program = self.stand_in(port)
        if port in SETUPS:
            self.stand_in(SETUPS[port])
        result = self.gamedir("--port", program, "--doom", self.iwads + "/freedoom1.wad",
                              "--doom2", self.iwads + "/freedoom2.wad", *extra, game_dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        return program, result

    def run_wrapper(self, path, args, **env):
        """Runs a wrapper in its directory; the arguments the program got, and the output."""
        out = os.path.join(self.tmp, "args")
        if os.path.exists(out):
            os.remove(out)
        process = subprocess.Popen([path, *args], cwd=os.path.dirname(path),
                                   env=clean_env(ARGS_OUT=out, **env), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   start_new_session=True)
        try:
            stdout, stderr = process.communicate(timeout=20)
        finally:
            end_group(process)
        result = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
        received = None
        if os.path.exists(out):
            with open(out, "rb") as f:
                received = f.read().decode().split("\0")[:-1]
        return received, result


class SwitchTable(Scratch):
    def test_the_docs_hold_the_table_the_wrappers_are_made_from(self):
        _, text = switch_table()
        with open(DOC) as f:
            doc = f.read()
        block = re.search(r"<!-- ravlo-gamedir --switches -->\n(.*?)<!-- end -->", doc, re.S)
        self.assertIsNotNone(block, "docs/source-ports.md has no table block")
        self.assertEqual(block.group(1), text)

    def test_every_switch_has_an_action_for_every_port(self):
        table, _ = switch_table()
        self.assertEqual(list(table), [s for s, _ in RAVLO_ARGS])
        for switch, actions in table.items():
            self.assertEqual(sorted(actions), sorted(PORTS), switch)
            for port, action in actions.items():
                self.assertTrue(action in ("passed", "dropped") or action.startswith("-"),
                                f"{switch} {port}: {action!r}")

    def test_each_wrapper_gives_its_port_what_the_table_says(self):
        table, _ = switch_table()
        args = [w for switch, values in RAVLO_ARGS for w in [switch, *values]]
        for port in PORTS:
            for exe, iwad, complevel in (("DOOM.EXE", "freedoom1.wad", "3"),
                                         ("DOOM2.EXE", "freedoom2.wad", "2")):
                with self.subTest(port=port, exe=exe):
                    game_dir = os.path.join(self.tmp, port)
                    self.make(port, game_dir)
                    write(os.path.join(game_dir, DEMO_ON_DISK))
                    received, result = self.run_wrapper(os.path.join(game_dir, exe), args,
                                                        DISPLAY=":0")
                    expected = ["-iwad", os.path.join(self.iwads, iwad)]
                    dropped = []
                    for switch, values in RAVLO_ARGS:
                        action = table[switch][port]
                        expected += expected_words(switch, values, action, complevel)
                        if action == "dropped":
                            dropped.append(switch)
                    if table["-NET"][port] == NET_ACTION:
                        received, players = hosted_words(received)
                        self.assertEqual(players, 2)
                    self.assertEqual(received, expected)
                    for switch in dropped:
                        self.assertIn(f"{exe}: {switch} is left out for {port}: ", result.stderr)
                    self.assertEqual(result.stderr.count("is left out"), len(dropped))


class Wrappers(Scratch):
    def test_other_words_and_switches_in_any_case_reach_the_port(self):
        game_dir = os.path.join(self.tmp, "g")
        self.make("chocolate-doom", game_dir)
        args = ["-warp", "1", "3", "-File", "x.wad", "-nogui", "", "*", "it's", "-NET", "3"]
        received, _ = self.run_wrapper(os.path.join(game_dir, "DOOM.EXE"), args,
                                       SDL_VIDEODRIVER="dummy")
        self.assertEqual(hosted_words(received[2:]),
                         (["-warp", "1", "3", "-file", "x.wad", "-nogui", "", "*", "it's"], 3))

    def test_dsda_records_at_the_level_of_the_games_dos_executable(self):
        program = self.stand_in("dsda-doom")
        for exe, option, iwad, level in (("DOOM.EXE", "--doom", "doomu.wad", "3"),
                                         ("DOOM2.EXE", "--doom2", "MEGA.WAD", "2"),
                                         ("DOOM2.EXE", "--doom2", "TNT.WAD", "4")):
            with self.subTest(iwad):
                write(os.path.join(self.iwads, iwad), "IWAD")
                game_dir = os.path.join(self.tmp, iwad)
                result = self.gamedir("--port", program, option, os.path.join(self.iwads, iwad),
                                      game_dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                received, _ = self.run_wrapper(os.path.join(game_dir, exe), ["-RECORD", "R"],
                                               DISPLAY=":0")
                self.assertEqual(received[2:], ["-complevel", level, "-record", "R"])

    def test_a_demo_given_with_its_directory_is_found_in_any_case(self):
        game_dir = os.path.join(self.tmp, "g")
        self.make("chocolate-doom", game_dir)
        write(os.path.join(game_dir, "-WARP.LMP"))
        received, _ = self.run_wrapper(os.path.join(game_dir, "DOOM.EXE"),
                                       ["-PLAYDEMO", os.path.join(game_dir, "-warp")],
                                       DISPLAY=":0")
        self.assertEqual(received[2:], ["-playdemo", os.path.join(game_dir, "-WARP.LMP")])

    def test_a_demo_without_its_file_is_passed_by_name(self):
        game_dir = os.path.join(self.tmp, "g")
        self.make("crispy-doom", game_dir)
        received, _ = self.run_wrapper(os.path.join(game_dir, "DOOM.EXE"),
                                       ["-PLAYDEMO", "NOSUCH"], DISPLAY=":0")
        self.assertEqual(received[2:], ["-playdemo", "NOSUCH"])

    def test_paths_with_quotes_and_blanks_are_kept_exactly(self):
        odd = os.path.join(self.tmp, "it's a $dir `x` back\\tslash")
        port = self.stand_in("chocolate-doom", odd)
        self.stand_in("chocolate-setup", odd)
        iwad = os.path.join(odd, "DOOM2.WAD")
        write(iwad, "IWAD")
        game_dir = os.path.join(odd, "game dir")
        result = self.gamedir("--port", port, "--doom2", iwad, game_dir,
                              env=clean_env(HOME=self.tmp))
        self.assertEqual(result.returncode, 0, result.stderr)
        received, _ = self.run_wrapper(os.path.join(game_dir, "DOOM2.EXE"), ["-WARP", "07"],
                                       DISPLAY=":0")
        self.assertEqual(received, ["-iwad", iwad, "-warp", "07"])
        received, _ = self.run_wrapper(os.path.join(game_dir, "SETUP.EXE"), [], DISPLAY=":0")
        self.assertEqual(received, ["-game", "doom"])
        self.assertIn(f"DOOM2.EXE: chocolate-doom ({port}) with {iwad}\n", result.stdout)
        _, shown = self.run_wrapper(os.path.join(game_dir, "DOOM2.EXE"), [])
        self.assertIn(f'It would run: "{port}" "-iwad" "{iwad}"\n', shown.stdout)

    def test_without_a_display_it_shows_the_command_and_starts_nothing(self):
        game_dir = os.path.join(self.tmp, "g")
        program, _ = self.make("chocolate-doom", game_dir)
        cases = [("DOOM.EXE", ["-WARP", "2", "5", "-NOJOY"],
                  'DOOM.EXE was started with: "-WARP" "2" "5" "-NOJOY"\n'
                  f'It would run: "{program}" "-iwad" "{self.iwads}/freedoom1.wad" '
                  '"-warp" "2" "5"\n(No display here, so chocolate-doom is not started.)\n'
                  "Press Enter to end the game; Ravlo ends with it.\n"),
                 ("SETUP.EXE", [], "SETUP.EXE was started with no arguments.\n"
                  f'It would run: "{os.path.dirname(program)}/chocolate-setup" "-game" "doom"\n'
                  "(No display here, so chocolate-setup is not started.)\n"
                  "Press Enter to go back to Ravlo.\n")]
        for exe, args, shown in cases:
            with self.subTest(exe):
                received, result = self.run_wrapper(os.path.join(game_dir, exe), args)
                self.assertIsNone(received)
                self.assertEqual(result.stdout, shown)

    def test_a_missing_port_or_iwad_is_named(self):
        game_dir = os.path.join(self.tmp, "g")
        missing = os.path.join(self.tmp, "gone", "dsda-doom")
        result = self.gamedir("--port", missing, "--doom", self.iwads + "/doom.wad", game_dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("warning", result.stderr)
        received, run_result = self.run_wrapper(os.path.join(game_dir, "DOOM.EXE"), [],
                                                DISPLAY=":0")
        self.assertIsNone(received)
        self.assertIn(f"({missing} is not installed, so the game is not started.)",
                      run_result.stdout)

    def test_dsda_setup_says_there_is_none(self):
        game_dir = os.path.join(self.tmp, "g")
        self.make("dsda-doom", game_dir)
        received, result = self.run_wrapper(os.path.join(game_dir, "SETUP.EXE"), [],
                                            DISPLAY=":0")
        self.assertIsNone(received)
        self.assertEqual(result.stdout, "dsda-doom has no setup program; its settings are in "
                         "its own menus.\nPress Enter to go back to Ravlo.\n")

    def test_it_waits_for_enter_on_the_terminal(self):
        game_dir = os.path.join(self.tmp, "g")
        self.make("chocolate-doom", game_dir)
        pid, terminal = pty.fork()
        if pid == 0:
            os.chdir(game_dir)
            os.execve("DOOM.EXE", ["DOOM.EXE", "-DEVPARM"], clean_env(ARGS_OUT="/dev/null"))
        try:
            shown = b""
            deadline = time.monotonic() + 20
            while b"Ravlo ends with it." not in shown and time.monotonic() < deadline:
                if select.select([terminal], [], [], 0.1)[0]:
                    shown += os.read(terminal, 1024)
            self.assertIn(b"Ravlo ends with it.", shown)
            time.sleep(0.2)
            self.assertEqual(os.waitpid(pid, os.WNOHANG), (0, 0), "it did not wait")
            os.write(terminal, b"\r")
            deadline = time.monotonic() + 20
            while os.waitpid(pid, os.WNOHANG) == (0, 0):
                self.assertLess(time.monotonic(), deadline, "Enter did not end it")
                time.sleep(0.05)
            pid = 0
        finally:
            if pid:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            os.close(terminal)


class GameDirectory(Scratch):
    def test_a_file_it_did_not_make_is_kept_and_named(self):
        for kind in ("file", "symlink", "fifo"):
            with self.subTest(kind):
                game_dir = os.path.join(self.tmp, kind)
                os.mkdir(game_dir)
                if kind == "file":
                    write(os.path.join(game_dir, "DOOM.EXE"), "MZ the user's own")
                elif kind == "fifo":
                    os.mkfifo(os.path.join(game_dir, "DOOM.EXE"))
                else:
                    os.symlink("/usr/games/chocolate-doom", os.path.join(game_dir, "DOOM.EXE"))
                before = sorted(os.listdir(game_dir))
                program = self.stand_in("chocolate-doom")
                result = self.gamedir("--port", program, "--doom2",
                                      self.iwads + "/freedoom2.wad", game_dir)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f"{game_dir}/DOOM.EXE is in the way", result.stderr)
                self.assertEqual(sorted(os.listdir(game_dir)), before)
                if kind == "file":
                    with open(os.path.join(game_dir, "DOOM.EXE")) as f:
                        self.assertEqual(f.read(), "MZ the user's own")

    def test_running_again_replaces_only_its_own_files(self):
        game_dir = os.path.join(self.tmp, "g")
        self.make("chocolate-doom", game_dir)
        write(os.path.join(game_dir, "SAVE0.DSG"), "precious")
        for name in ("DOOM.EXE", "DOOM2.EXE", "SETUP.EXE"):
            with open(os.path.join(game_dir, name)) as f:
                self.assertEqual(f.read().splitlines()[1], MARKER, name)
        program, result = self.make("dsda-doom", game_dir)
        self.assertIn(f"DOOM.EXE: dsda-doom ({program}) with {self.iwads}/freedoom1.wad",
                      result.stdout)
        received, _ = self.run_wrapper(os.path.join(game_dir, "DOOM.EXE"), ["-NOJOY"],
                                       DISPLAY=":0")
        self.assertEqual(received[2:], ["-nojoy"])
        self.assertEqual(sorted(os.listdir(game_dir)),
                         ["DOOM.EXE", "DOOM2.EXE", "SAVE0.DSG", "SETUP.EXE"])

    def test_a_game_without_an_iwad_gets_no_wrapper(self):
        game_dir = os.path.join(self.tmp, "g")
        self.make("chocolate-doom", game_dir)
        env = clean_env(HOME=self.tmp, RAVLO_GAMEDIR_ROOT=self.tmp, DOOMWADDIR=self.iwads)
        os.remove(os.path.join(self.iwads, "freedoom2.wad"))
        result = self.gamedir("--port", os.path.join(self.bin, "chocolate-doom"), game_dir,
                              env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("DOOM2.EXE: not made: no DOOM II IWAD found", result.stdout)
        self.assertIn("DOOM2.EXE: the one made before is removed", result.stdout)
        self.assertEqual(sorted(os.listdir(game_dir)), ["DOOM.EXE", "SETUP.EXE"])
        os.remove(os.path.join(self.iwads, "freedoom1.wad"))
        result = self.gamedir("--port", os.path.join(self.bin, "chocolate-doom"), game_dir,
                              env=env)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no IWAD found for either game", result.stderr)

    def test_errors_in_the_command_line(self):
        for args in ([], ["--port"], ["a", "b"], ["--bogus", "d"], ["--list", "d"],
                     ["--verbose", "d"], ["--list", "--verbose", "d"], ["--switches", "--verbose"],
                     ["--verbose", "--switches"], ["d", "--list"], ["--list", "--switches"],
                     ["--list", "--list"], ["--", "a", "b"], ["-"], ["-x", "d"], ["--list=x"],
                     ["--port=x"], ["--bogus=x", "d"], [""]):
            with self.subTest(args):
                self.assertEqual(self.gamedir(*args).returncode, 2)
        # What is wrong, in one line before the usage or a pointer to --help.
        usage = self.gamedir("--help").stdout
        missing = "ravlo-gamedir: DIR is missing: name the game directory to make\n" + usage
        for args, shown in (([], missing), (["--port", "dsda-doom"], missing), (["--"], missing),
                            (["--port"], usage), (["a", "b"], usage),
                            (["--bogus=x", "d"], "ravlo-gamedir: unknown option --bogus=x (see "
                             "--help)\n"),
                            (["-vx"], "ravlo-gamedir: unknown option -x (see --help)\n"),
                            (["--list=x"], "ravlo-gamedir: --list takes no value (see --help)\n"),
                            (["--verbose=1", "--list"], "ravlo-gamedir: --verbose takes no value "
                             "(see --help)\n")):
            with self.subTest(args):
                result = self.gamedir(*args)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (2, "", shown))
        for args in (["--list", "--verbose"], ["--verbose", "--list"], ["--list", "-v"]):
            with self.subTest(args):
                result = self.gamedir(*args, env=clean_env(HOME=self.tmp))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("Looked in:\n", result.stdout)
        program = self.stand_in("chocolate-doom")
        result = self.gamedir("--port", program, "--doom2", self.iwads + "/freedoom2.wad",
                              os.path.join(self.tmp, "two\nlines"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("a path with a line break cannot be used", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "two\nlines")))
        for port in ("doom-legacy", "prboom-plus"):  # a path names the program itself
            with self.subTest(port):
                result = self.gamedir("--port", os.path.join(self.tmp, port), "d")
                self.assertEqual(result.returncode, 1)
                self.assertIn("is not a supported port", result.stderr)

    def test_each_value_follows_its_option_as_the_next_word_or_after_an_equals_sign(self):
        program = self.stand_in("chocolate-doom")
        self.stand_in("chocolate-setup")
        doom, doom2 = self.iwads + "/freedoom1.wad", self.iwads + "/freedoom2.wad"
        game_dir = os.path.join(self.tmp, "g")
        expected = (f"DOOM.EXE: chocolate-doom ({program}) with {doom}\n"
                    f"DOOM2.EXE: chocolate-doom ({program}) with {doom2}\n")
        for args in (["--port", program, "--doom", doom, "--doom2", doom2],
                     [f"--port={program}", f"--doom={doom}", f"--doom2={doom2}"],
                     [f"--doom2={doom2}", "--port", program, f"--doom={doom}"]):
            # The directory last or first, whatever POSIXLY_CORRECT says.
            for order, env in (([*args, game_dir], clean_env()),
                               ([game_dir, *args], clean_env(POSIXLY_CORRECT="1"))):
                with self.subTest(order):
                    result = self.gamedir(*order, env=env)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertTrue(result.stdout.startswith(expected), result.stdout)


class Finding(Scratch):
    """A scratch tree stands for the system: ports and IWADs only where the test puts them."""

    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self.tmp, "my bin")

    def scratch_env(self):
        root = os.path.join(self.tmp, "root")
        home = os.path.join(self.tmp, "home")
        tools = os.path.dirname(shutil.which("awk"))
        env = clean_env(RAVLO_GAMEDIR_ROOT=root, HOME=home,
                        PATH=f"{self.bin}:{tools}", DOOMWADDIR=os.path.join(self.tmp, "waddir"),
                        DOOMWADPATH=":".join([os.path.join(self.tmp, "p1"),
                                              os.path.join(self.tmp, "p2"),
                                              os.path.join(self.tmp, "waddir") + "/"]))
        return root, home, env

    def test_list_finds_exactly_what_is_there(self):
        root, home, env = self.scratch_env()
        for port in PORTS:
            self.assertIsNone(shutil.which(port, path=env["PATH"]), "a real port is on PATH")
        self.stand_in("crispy-doom")
        self.stand_in("dsda-doom", os.path.join(root, "usr/games"))
        self.stand_in("chocolate-doom", os.path.join(root, "usr/local/games"))
        self.stand_in("doom-legacy", os.path.join(root, "usr/games"))  # not supported
        write(os.path.join(root, "usr/games/crispy-doom"), "not executable")
        found = [("ultimate", "waddir/DOOM.WAD"), ("shareware", "p2/doom1.wad"),
                 ("freedoom1", "home/.local/share/games/doom/freedoom1.wad"),
                 ("doom2", "root/usr/share/games/doom/doom2.wad"),
                 ("tnt", "p1/tnt.wad"), ("freedoom2", "root/usr/share/doom/freedoom2.wad"),
                 ("freedoom2", "root/usr/local/share/games/doom/Freedoom2.wad")]
        for game, path in found:
            iwads.write_game_wad(os.path.join(self.tmp, path), game)
        # Heretic's data: a game's palette and levels, but no status bar of DOOM's.
        write(os.path.join(self.tmp, "waddir/heretic.wad"))
        with open(os.path.join(self.tmp, "waddir/heretic.wad"), "wb") as f:
            f.write(b"IWAD" + wad.pwad_bytes([(n, b"") for n in ("PLAYPAL", "COLORMAP", "PNAMES",
                                                                 "TEXTURE1", "E1M1")])[4:])
        result = self.gamedir("--list", env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        t = self.tmp
        self.assertEqual(result.stdout.splitlines(), [
            "Source ports:",
            f"  chocolate-doom  {root}/usr/local/games/chocolate-doom",
            f"  crispy-doom     {self.bin}/crispy-doom",
            f"  dsda-doom       {root}/usr/games/dsda-doom",
            "IWADs:",
            f"  DOOM     {t}/waddir/DOOM.WAD",
            "           The Ultimate DOOM, in DOOMWADDIR; DOOM.EXE takes it, ahead of "
            "DOOM (shareware) and Freedoom: Phase 1",
            f"  DOOM     {t}/p2/doom1.wad",
            "           DOOM (shareware), in DOOMWADPATH",
            f"  DOOM     {t}/home/.local/share/games/doom/freedoom1.wad",
            "           Freedoom: Phase 1, in your data folder",
            f"  DOOM II  {t}/root/usr/share/games/doom/doom2.wad",
            "           DOOM II, in the system's folders; DOOM2.EXE takes it, ahead of "
            "TNT: Evilution and Freedoom: Phase 2",
            f"  DOOM II  {t}/p1/tnt.wad",
            "           TNT: Evilution, in DOOMWADPATH",
            f"  DOOM II  {t}/root/usr/local/share/games/doom/Freedoom2.wad",
            "           Freedoom: Phase 2, in the system's folders",
            f"  DOOM II  {t}/root/usr/share/doom/freedoom2.wad",
            "           Freedoom: Phase 2, in the system's folders",
        ])

    def test_list_of_an_empty_system(self):
        _, _, env = self.scratch_env()
        result = self.gamedir("--list", env=env)
        head, looked = result.stdout.split("Looked in:\n")
        self.assertEqual(head, "Source ports:\n  (none of chocolate-doom crispy-doom "
                         "dsda-doom found)\nIWADs:\n  (none found)\n")
        # Every place it looked in, each once, the ones that are not there said so.
        t, looked = self.tmp, looked.splitlines()
        self.assertEqual(len(looked), len(set(looked)))
        for line in (f"  {t}/waddir (DOOMWADDIR, not there)", f"  {t}/p2 (DOOMWADPATH, not there)",
                     f"  {t}/home/.local/share/games/doom (your data folder, not there)",
                     f"  {t}/root/usr/share/games/doom (the system's folders, not there)",
                     f"  {t}/root/usr/local/share/doom (the system's folders, not there)",
                     f"  {t}/home/.local/share/Steam (Steam, not there)",
                     f"  {t}/home/.steam/steam (Steam, not there)",
                     f"  {t}/home/.var/app/com.valvesoftware.Steam/.local/share/Steam "
                     "(Steam (Flatpak), not there)",
                     f"  {t}/home/snap/steam/common/.local/share/Steam (Steam (Snap), not there)",
                     f"  {t}/home/.config/heroic/gog_store/installed.json "
                     "(GOG (Heroic), not there)",
                     f"  {t}/home/GOG Games (GOG Games, not there)"):
            self.assertIn(line, looked)
        result = self.gamedir(os.path.join(self.tmp, "g"), env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no supported source port found", result.stderr)

    def test_without_choices_it_takes_the_first_port_and_iwads_found(self):
        root, home, env = self.scratch_env()
        self.stand_in("dsda-doom")
        crispy = self.stand_in("crispy-doom", os.path.join(root, "usr/games"))
        iwads.write_game_wad(os.path.join(home, ".local/share/games/doom/freedoom1.wad"),
                             "freedoom1")
        iwads.write_game_wad(os.path.join(self.tmp, "p2/DOOM.WAD"), "registered")
        iwads.write_game_wad(os.path.join(root, "usr/share/doom/freedoom2.wad"), "freedoom2")
        game_dir = os.path.join(self.tmp, "g")
        result = self.gamedir(game_dir, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[:2], [
            f"DOOM.EXE: crispy-doom ({crispy}) with {self.tmp}/p2/DOOM.WAD",
            f"DOOM2.EXE: crispy-doom ({crispy}) with {root}/usr/share/doom/freedoom2.wad"])
        result = self.gamedir("--port", "dsda-doom", "--doom", "freedoom1.wad", game_dir, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"DOOM.EXE: dsda-doom ({self.bin}/dsda-doom) with "
                      f"{home}/.local/share/games/doom/freedoom1.wad", result.stdout)


    def test_the_name_of_debians_package_is_taken_for_the_port_it_installs(self):
        root, _, env = self.scratch_env()
        doom2 = iwads.write_game_wad(os.path.join(self.tmp, "waddir/doom2.wad"), "doom2")
        game_dir = os.path.join(self.tmp, "g")
        note = ("ravlo-gamedir: prboom-plus is taken as dsda-doom (Debian's prboom-plus package "
                "installs dsda-doom)\n")
        older = self.stand_in("prboom-plus", os.path.join(root, "usr/games"))  # PrBoom+ itself
        result = self.gamedir("--port=prboom-plus", game_dir, env=env)
        self.assertEqual((result.returncode, result.stderr), (1, note + (
            "ravlo-gamedir: dsda-doom is not found on PATH, in /usr/games or /usr/local/games "
            f"({older} is PrBoom+ itself, which is not supported)\n")))
        dsda = self.stand_in("dsda-doom")
        result = self.gamedir("--port", "prboom-plus", game_dir, env=env)
        self.assertEqual((result.returncode, result.stderr), (0, note))
        self.assertIn(f"DOOM2.EXE: dsda-doom ({dsda}) with {doom2}\n", result.stdout)


class Identifying(Scratch):
    """What a file is comes from its lumps: its name and header kind decide nothing."""

    def listing(self, waddir, *extra):
        env = clean_env(HOME=os.path.join(self.tmp, "home"), RAVLO_GAMEDIR_ROOT=self.tmp,
                        DOOMWADDIR=waddir, PATH=os.path.dirname(shutil.which("awk")))
        result = self.gamedir("--list", *extra, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_every_game_is_named_by_its_lumps_whatever_its_file_is_called(self):
        waddir = os.path.join(self.tmp, "waddir")
        for i, game in enumerate(iwads.GAMES):
            # Names that would say otherwise, and some with a PWAD header.
            path = os.path.join(waddir, f"{i:02} renamed {game}.dat")
            iwads.write_game_wad(path, game, kind="PWAD" if i % 2 else "IWAD")
        shown = self.listing(waddir)
        for i, game in enumerate(iwads.GAMES):
            with self.subTest(game):
                line = f"{waddir}/{i:02} renamed {game}.dat\n           {iwads.title(game)}, in"
                self.assertIn(line, shown)

    def test_the_docs_hold_the_rules_the_program_follows(self):
        """Each row's lumps, as the only ones besides a game's data, make its game: no
        earlier rule takes them, and the game runs with the row's executable and level."""
        with open(DOC) as f:
            block = re.search(r"<!-- ravlo-gamedir rules -->\n(.*?)<!-- end -->", f.read(), re.S)
        self.assertIsNotNone(block, "docs/source-ports.md has no rules block")
        rows = [[c.strip() for c in line.strip("|").split("|")]
                for line in block.group(1).splitlines()[2:]]
        self.assertEqual([int(row[0]) for row in rows], list(range(1, len(rows) + 1)))
        self.assertEqual(sorted(row[1] for row in rows),
                         sorted(title for _, title in iwads.GAMES.values()))
        program = self.stand_in("dsda-doom")
        for number, title, exe, lumps, level in rows:
            needed, _, any_of = lumps.partition("one of")
            choices = re.findall(r"`(\w+)`", any_of) or [None]
            for choice in choices:
                with self.subTest(title=title, choice=choice):
                    names = re.findall(r"`(\w+)`", needed) + ([choice] if choice else [])
                    waddir = os.path.join(self.tmp, f"rule{number}{choice}")
                    path = os.path.join(waddir, "game.wad")
                    write(path)
                    with open(path, "wb") as f:
                        f.write(b"IWAD" + wad.pwad_bytes(
                            [(n, b"") for n in iwads.GAME_DATA + names])[4:])
                    game = "DOOM II" if exe == "DOOM2.EXE" else "DOOM"
                    self.assertIn(f"  {game:8} {path}\n           {title}, in DOOMWADDIR",
                                  self.listing(waddir))
                    game_dir = os.path.join(waddir, "g")
                    option = "--doom2" if exe == "DOOM2.EXE" else "--doom"
                    result = self.gamedir("--port", program, option, path, game_dir)
                    self.assertEqual(result.stderr, "")
                    received, _ = self.run_wrapper(os.path.join(game_dir, exe), ["-RECORD", "R"],
                                                   DISPLAY=":0")
                    self.assertEqual(received[2:], ["-complevel", level, "-record", "R"])

    def test_the_docs_hold_the_order_of_preference_the_program_follows(self):
        """One IWAD of each game, found in the opposite order: --list shows each family's
        in the order the docs give, and the first is the one taken."""
        with open(DOC) as f:
            text = f.read()
        waddir = os.path.join(self.tmp, "waddir")
        by_title = {title: game for game, (_, title) in iwads.GAMES.items()}
        for exe, game in (("DOOM.EXE", "DOOM"), ("DOOM2.EXE", "DOOM II")):
            with self.subTest(exe):
                listed = re.search(rf"^- {exe}: (.*?)\.\n(?!  )", text, re.S | re.M)
                self.assertIsNotNone(listed, f"docs/source-ports.md has no order for {exe}")
                titles = " ".join(listed.group(1).split()).split(", ")
                shutil.rmtree(waddir, ignore_errors=True)
                for i, title in enumerate(titles):
                    iwads.write_game_wad(os.path.join(waddir, f"{len(titles) - i:02}.wad"),
                                         by_title[title])
                shown = self.listing(waddir)
                self.assertEqual(re.findall(rf"^  {game:8} .*\n {{11}}(.*?), in DOOMWADDIR",
                                            shown, re.M), titles)
                self.assertIn(f"{titles[0]}, in DOOMWADDIR; {exe} takes it", shown)

    @unittest.skipUnless(all(os.path.exists(f"{REAL_IWADS}/{name}.wad") for name in REAL_GAMES),
                         "the Debian packages freedoom and freedm are needed")
    def test_the_free_games_from_debian_are_told_apart(self):
        shown = self.listing(REAL_IWADS)
        for name, title in REAL_GAMES.items():
            with self.subTest(name):
                self.assertIn(f"{REAL_IWADS}/{name}.wad\n           {title}, in DOOMWADDIR", shown)

    def test_files_that_are_no_iwad_are_passed_over_with_their_reason(self):
        waddir = os.path.join(self.tmp, "waddir")
        good = iwads.game_wad_bytes("doom2")
        count, offset = struct.unpack_from("<ii", good, 4)
        cases = {
            "doom2.wad": (wad.pwad_bytes([("MAP01", b"a tribute's level")]),
                          "a PWAD of no game of DOOM or DOOM II (it has no PLAYPAL lump)"),
            "short.wad": (b"IWA", "truncated: shorter than a WAD header"),
            "readme.wad": (b"This is not a WAD at all.\n", "not a WAD"),
            "cut.wad": (good[:-1], "truncated: its directory runs past the end of the file"),
            "far.wad": (good[:8] + struct.pack("<i", len(good) + 1) + good[12:],
                        "its directory lies outside the file"),
            "negative.wad": (good[:4] + struct.pack("<i", -1) + good[8:],
                             "its directory lies outside the file"),
            "lump.wad": (good[:offset + 4] + struct.pack("<i", 1 << 30) + good[offset + 8:],
                         "truncated: lump 1 lies outside the file"),
            "huge.wad": (good[:4] + struct.pack("<i", 1 << 30) + good[8:],
                         "more than any game's"),
            "heretic.wad": (b"IWAD" + wad.pwad_bytes(
                [(n, b"") for n in ("PLAYPAL", "COLORMAP", "PNAMES", "TEXTURE1", "E1M1")])[4:],
                "it has no STBAR lump"),
            "nolevel.wad": (b"IWAD" + wad.pwad_bytes(
                [(n, b"") for n in iwads.GAME_DATA])[4:], "no E1M1 or MAP01 lump"),
            "id1.wad": (good, "a resource WAD of the 2024 re-release"),
            "empty.wad": (b"", "truncated: shorter than a WAD header"),
        }
        for name, (blob, _) in cases.items():
            write(os.path.join(waddir, name))
            with open(os.path.join(waddir, name), "wb") as f:
                f.write(blob)
        os.mkfifo(os.path.join(waddir, "pipe.wad"))  # must not hang the search
        if os.geteuid() != 0:  # root reads it all the same
            unreadable = os.path.join(waddir, "locked.wad")
            iwads.write_game_wad(unreadable, "doom2")
            os.chmod(unreadable, 0)
        quiet = self.listing(waddir)
        self.assertIn("  (none found)", quiet)
        self.assertNotIn("truncated", quiet)
        evil = iwads.write_game_wad(os.path.join(waddir, "two\nlines.wad"), "doom2")
        shown = self.listing(waddir, "--verbose")
        self.assertIn("Passed over:\n", shown)
        self.assertIn(f"  {evil}\n           a line break in its path, which no wrapper can "
                      "hold, in DOOMWADDIR\n", shown)
        for name, (_, reason) in cases.items():
            with self.subTest(name):
                self.assertRegex(shown, f"  {re.escape(waddir)}/{re.escape(name)}\n {{11}}"
                                 f"[^\n]*{re.escape(reason)}[^\n]*, in DOOMWADDIR\n")
        self.assertIn(f"{waddir}/pipe.wad\n           not a regular file", shown)
        if os.geteuid() != 0:  # root reads it all the same
            self.assertIn(f"{waddir}/locked.wad\n           cannot be opened", shown)
        self.assertIn("Looked in:\n", shown)

    def test_the_order_of_preference_chooses_and_a_game_name_chooses_too(self):
        waddir = os.path.join(self.tmp, "waddir")
        for name, game in (("a.wad", "freedoom1"), ("b.wad", "shareware"), ("c.wad", "registered"),
                           ("d.wad", "freedm"), ("e.wad", "freedoom2"), ("f.wad", "plutonia"),
                           ("g.wad", "tnt"), ("h.wad", "doom2-rerelease"), ("i.wad", "doom2"),
                           ("j.wad", "doom2")):
            iwads.write_game_wad(os.path.join(waddir, name), game)
        env = clean_env(HOME=os.path.join(self.tmp, "home"), RAVLO_GAMEDIR_ROOT=self.tmp,
                        DOOMWADDIR=waddir)
        port = self.stand_in("dsda-doom")
        cases = [([], "c.wad", "i.wad"),
                 (["--doom", "shareware", "--doom2", "tnt"], "b.wad", "g.wad"),
                 (["--doom", "FREEDOOM1", "--doom2", "freedm"], "a.wad", "d.wad"),
                 (["--doom2", "plutonia"], "c.wad", "f.wad"),
                 (["--doom2", "H.WAD"], "c.wad", "h.wad")]
        for options, doom, doom2 in cases:
            with self.subTest(options):
                game_dir = os.path.join(self.tmp, "g")
                result = self.gamedir("--port", port, *options, game_dir, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"DOOM.EXE: dsda-doom ({port}) with {waddir}/{doom}\n",
                              result.stdout)
                self.assertIn(f"DOOM2.EXE: dsda-doom ({port}) with {waddir}/{doom2}\n",
                              result.stdout)
        os.remove(os.path.join(waddir, "a.wad"))
        os.remove(os.path.join(waddir, "b.wad"))
        os.remove(os.path.join(waddir, "c.wad"))
        shown = self.listing(waddir)
        self.assertIn("  DOOM     (none found: no DOOM.EXE would be made)\n", shown)
        for name, game in (("a.wad", "freedoom1"), ("b.wad", "shareware"),
                           ("c.wad", "registered")):
            iwads.write_game_wad(os.path.join(waddir, name), game)
        shown = self.listing(waddir)
        self.assertIn("DOOM (registered), in DOOMWADDIR; DOOM.EXE takes it, ahead of "
                      "DOOM (shareware) and Freedoom: Phase 1\n", shown)
        self.assertIn("DOOM II, in DOOMWADDIR; DOOM2.EXE takes it, ahead of DOOM II "
                      "(re-release), TNT: Evilution, The Plutonia Experiment, Freedoom: Phase 2 "
                      "and FreeDM; the first found of its 2 copies\n", shown)
        for choice in (["--doom", "tnt"], ["--doom2", "nosuch"]):
            with self.subTest(choice):
                result = self.gamedir("--port", port, *choice, os.path.join(self.tmp, "g"),
                                      env=env)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"no IWAD named {choice[1]} found", result.stderr)

    def test_an_identified_iwad_gives_the_compatibility_level_whatever_its_name(self):
        program = self.stand_in("dsda-doom")
        for game, option, level in (("tnt", "--doom2", "4"), ("plutonia", "--doom2", "4"),
                                    ("doom2", "--doom2", "2"), ("ultimate", "--doom", "3"),
                                    ("registered", "--doom", "2")):
            with self.subTest(game):
                path = iwads.write_game_wad(os.path.join(self.iwads, f"my {game}.wad"), game)
                game_dir = os.path.join(self.tmp, game)
                result = self.gamedir("--port", program, option, path, game_dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                exe = "DOOM2.EXE" if option == "--doom2" else "DOOM.EXE"
                received, _ = self.run_wrapper(os.path.join(game_dir, exe), ["-RECORD", "R"],
                                               DISPLAY=":0")
                self.assertEqual(received[2:], ["-complevel", level, "-record", "R"])

    def test_a_path_to_a_file_of_the_other_game_or_of_none_is_taken_with_a_warning(self):
        program = self.stand_in("chocolate-doom")
        doom2 = iwads.write_game_wad(os.path.join(self.iwads, "doom2.wad"), "doom2")
        text = os.path.join(self.iwads, "notes.txt")
        write(text, "not a WAD")
        result = self.gamedir("--port", program, "--doom", doom2, "--doom2", text,
                              os.path.join(self.tmp, "g"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"warning: {doom2} is DOOM II, an IWAD of DOOM II; DOOM.EXE uses it as "
                      "asked", result.stderr)
        self.assertIn(f"warning: {text} is not an IWAD of DOOM or DOOM II (not a WAD",
                      result.stderr)

    def test_a_file_name_or_game_of_the_other_game_is_not_taken_unsaid(self):
        waddir = os.path.join(self.tmp, "waddir")
        doom2 = iwads.write_game_wad(os.path.join(waddir, "doom2.wad"), "doom2")
        env = clean_env(HOME=os.path.join(self.tmp, "home"), RAVLO_GAMEDIR_ROOT=self.tmp,
                        DOOMWADDIR=waddir)
        port = self.stand_in("dsda-doom")
        game_dir = os.path.join(self.tmp, "g")
        result = self.gamedir("--port", port, "--doom", "DOOM2.WAD", game_dir, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"DOOM.EXE: dsda-doom ({port}) with {doom2}\n", result.stdout)
        self.assertIn(f"warning: {doom2} is DOOM II, an IWAD of DOOM II; DOOM.EXE uses it as "
                      "asked", result.stderr)
        # Of two files of that name, the one of the executable's own game.
        doom = iwads.write_game_wad(os.path.join(self.tmp, "home/.local/share/games/doom/"
                                                 "DOOM2.WAD"), "registered")
        result = self.gamedir("--port", port, "--doom", "doom2.wad", game_dir, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"DOOM.EXE: dsda-doom ({port}) with {doom}\n", result.stdout)
        self.assertEqual(result.stderr, "")
        result = self.gamedir("--port", port, "--doom", "doom2", game_dir, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no IWAD named doom2 found for DOOM.EXE (doom2 is a game of DOOM II: "
                      "--doom2 doom2)", result.stderr)


class Stores(Scratch):
    """Steam, GOG by Heroic and by hand, in a scratch HOME."""

    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.tmp, "home")
        self.env = clean_env(HOME=self.home, RAVLO_GAMEDIR_ROOT=os.path.join(self.tmp, "root"),
                             PATH=os.path.dirname(shutil.which("awk")))

    def at_home(self, path, game):
        return iwads.write_game_wad(os.path.join(self.home, path), game)

    def listing(self, *extra):
        result = self.gamedir("--list", *extra, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def iwad_lines(self, shown):
        """(path, title and origin line) of each IWAD listed."""
        lines = shown.split("IWADs:\n", 1)[1].split("\nLooked in:")[0].splitlines()
        found = []
        for line, detail in zip(lines, lines[1:]):
            match = re.match(r"  (DOOM II|DOOM   ) +(/.*)", line)
            if match:
                found.append((match.group(2), detail.strip()))
        return found

    def test_steam_libraries_and_the_2024_layout(self):
        steam = os.path.join(self.home, ".local/share/Steam")
        os.makedirs(os.path.join(self.home, ".steam"))
        os.makedirs(steam)
        os.symlink(steam, os.path.join(self.home, ".steam/steam"))  # the same, looked at once
        # A second library at a hostile path, written with the VDF's escapes.
        library = os.path.join(self.tmp, 'games "quoted" \\ back')
        vdf_path = library.replace("\\", "\\\\").replace('"', '\\"')
        write(os.path.join(steam, "steamapps/libraryfolders.vdf"), f"""\
"libraryfolders"
{{
\t// the installation's own library
\t"0"
\t{{
\t\t"path"\t\t"{steam}"
\t\t"label"\t\t""
\t\t"apps" {{ "2280" "123" }}
\t}}
\t"1"
\t{{
\t\t"path"\t\t"{vdf_path}"
\t}}
}}
""")
        common = os.path.join(library, "steamapps/common")
        rerelease = "Ultimate Doom/rerelease"
        base = "Ultimate Doom/base"
        for path, game in ((f"{rerelease}/DOOM.WAD", "doom-rerelease"),
                           (f"{rerelease}/DOOM2.WAD", "doom2-rerelease"),
                           (f"{base}/DOOM.WAD", "ultimate"), (f"{base}/doom2/DOOM2.WAD", "doom2"),
                           (f"{base}/tnt/TNT.WAD", "tnt"), (f"{base}/plutonia/PLUTONIA.WAD",
                                                            "plutonia")):
            iwads.write_game_wad(os.path.join(common, path), game)
        for resource in ("id1.wad", "ID1-RES.WAD", "id24res.wad", "extras.wad"):
            iwads.write_game_wad(os.path.join(common, rerelease, resource), "doom2")
        # The older layout in the installation's own library, names in other cases.
        self.at_home(".local/share/Steam/steamapps/common/FINAL DOOM/BASE/Plutonia.wad",
                     "plutonia")
        # Flatpak's and Snap's Steam.
        self.at_home(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/"
                     "Doom 2/base/DOOM2.WAD", "doom2")
        self.at_home("snap/steam/common/.local/share/Steam/steamapps/common/Ultimate Doom/"
                     "base/DOOM.WAD", "registered")

        shown = self.listing("--verbose")
        flatpak = os.path.join(self.home, ".var/app/com.valvesoftware.Steam/.local/share/Steam")
        snap = os.path.join(self.home, "snap/steam/common/.local/share/Steam")
        self.assertEqual(self.iwad_lines(shown), [
            (f"{common}/{base}/DOOM.WAD", "The Ultimate DOOM, in Steam; DOOM.EXE takes it, "
             "ahead of DOOM (registered) and DOOM (re-release)"),
            (f"{snap}/steamapps/common/Ultimate Doom/base/DOOM.WAD", "DOOM (registered), in "
             "Steam (Snap)"),
            (f"{common}/{rerelease}/DOOM.WAD", "DOOM (re-release), in Steam"),
            (f"{common}/{base}/doom2/DOOM2.WAD", "DOOM II, in Steam; DOOM2.EXE takes it, ahead "
             "of DOOM II (re-release), TNT: Evilution and The Plutonia Experiment; the first "
             "found of its 2 copies"),
            (f"{flatpak}/steamapps/common/Doom 2/base/DOOM2.WAD", "DOOM II, in Steam (Flatpak)"),
            (f"{common}/{rerelease}/DOOM2.WAD", "DOOM II (re-release), in Steam"),
            (f"{common}/{base}/tnt/TNT.WAD", "TNT: Evilution, in Steam"),
            (f"{steam}/steamapps/common/FINAL DOOM/BASE/Plutonia.wad",
             "The Plutonia Experiment, in Steam"),
            (f"{common}/{base}/plutonia/PLUTONIA.WAD", "The Plutonia Experiment, in Steam"),
        ])
        for resource in ("id1.wad", "ID1-RES.WAD", "id24res.wad", "extras.wad"):
            self.assertIn(f"  {common}/{rerelease}/{resource}\n           a resource WAD of "
                          "the 2024 re-release, in Steam\n", shown)
        game_dir = os.path.join(self.tmp, "g")
        self.stand_in("crispy-doom")
        result = self.gamedir("--port", os.path.join(self.bin, "crispy-doom"), game_dir,
                              env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"with {common}/{base}/DOOM.WAD\n", result.stdout)
        self.assertIn(f"with {common}/{base}/doom2/DOOM2.WAD\n", result.stdout)

    def test_a_library_that_is_not_there_is_named_among_the_places_looked_in(self):
        """A Steam library on a disk that is not mounted: the listing that finds nothing
        says it looked for it."""
        steam = os.path.join(self.home, ".local/share/Steam")
        unmounted = os.path.join(self.tmp, "media/games disk/SteamLibrary")
        write(os.path.join(steam, "steamapps/libraryfolders.vdf"),
              f'"libraryfolders" {{ "0" {{ "path" "{steam}" }} "1" {{ "path" "{unmounted}" }} }}')
        looked = self.listing().split("Looked in:\n")[1].splitlines()
        self.assertIn(f"  {steam} (Steam)", looked)
        self.assertIn(f"  {unmounted} (Steam, not there)", looked)
        self.assertEqual(len(looked), len(set(looked)))

    def test_the_xdg_data_folders(self):
        data_home = os.path.join(self.tmp, "my data")
        system = os.path.join(self.tmp, "root")
        self.env.update(XDG_DATA_HOME=data_home, XDG_DATA_DIRS="/opt/share/:/srv/data")
        iwads.write_game_wad(os.path.join(data_home, "games/doom/mine.wad"), "doom2")
        iwads.write_game_wad(os.path.join(system, "opt/share/doom/opt.wad"), "tnt")
        iwads.write_game_wad(os.path.join(system, "srv/data/games/doom/srv.wad"), "plutonia")
        iwads.write_game_wad(os.path.join(self.tmp, "srv/data/games/doom/real.wad"), "doom2")
        self.assertEqual([path for path, _ in self.iwad_lines(self.listing())], [
            f"{data_home}/games/doom/mine.wad", f"{system}/opt/share/doom/opt.wad",
            f"{system}/srv/data/games/doom/srv.wad"])

    def test_damaged_store_files_are_read_as_far_as_they_go(self):
        steam = os.path.join(self.home, ".local/share/Steam")
        for text in ('"libraryfolders" { "0" { "path" "/nowhere', "{{{{}}}}", "\\", '"a"' * 9,
                     "\x00\xff{", '"libraryfolders" {' * 5000):
            with self.subTest(text[:20]):
                write(os.path.join(steam, "steamapps/libraryfolders.vdf"), text)
                write(os.path.join(self.home, ".config/heroic/gog_store/installed.json"),
                      text)
                self.assertIn("(none found)", self.listing())

    def test_a_store_file_that_is_not_a_file_is_passed_over_and_never_waited_on(self):
        """A FIFO or a device where a store's list belongs, or a list too large for any
        store: --list and the making of a directory go on, and --verbose says why."""
        steam = os.path.join(self.home, ".local/share/Steam")
        lists = {os.path.join(steam, "steamapps/libraryfolders.vdf"): "Steam",
                 os.path.join(self.home, ".config/heroic/gog_store/installed.json"):
                 "GOG (Heroic)"}
        tnt = self.at_home("GOG Games/Final DOOM/TNT/TNT.WAD", "tnt")
        dsda = self.stand_in("dsda-doom")
        for kind, reason in (("fifo", "not a regular file"), ("device", "not a regular file"),
                             ("huge", "larger than 4 MiB")):
            for path, origin in lists.items():
                with self.subTest(kind=kind, origin=origin):
                    for other in lists:
                        if os.path.lexists(other):
                            os.remove(other)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    if kind == "fifo":
                        os.mkfifo(path)
                    elif kind == "device":
                        os.symlink("/dev/zero", path)
                    else:
                        write(path, '{"installed": []}' + " " * (5 << 20))
                    shown = self.gamedir("--list", "--verbose", env=self.env, timeout=20)
                    self.assertEqual(shown.returncode, 0, shown.stderr)
                    self.assertIn(f"  {path}\n           {reason}, in {origin}\n", shown.stdout)
                    result = self.gamedir("--port", dsda, os.path.join(self.tmp, "g"),
                                          env=self.env, timeout=20)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(f"DOOM2.EXE: dsda-doom ({dsda}) with {tnt}\n", result.stdout)

    def test_gog_games_from_heroic_and_by_hand(self):
        heroic = os.path.join(self.tmp, "Games/Heroic/DOOM II")
        iwads.write_game_wad(os.path.join(heroic, "doom2/DOOM2.WAD"), "doom2")
        iwads.write_game_wad(os.path.join(heroic, "master/wads/TNT.WAD"), "tnt")
        iwads.write_game_wad(os.path.join(heroic, "a/b/deep.wad"), "plutonia")  # too deep
        flatpak_heroic = os.path.join(self.tmp, "Games/Heroic/The Ultimate DOOM")
        iwads.write_game_wad(os.path.join(flatpak_heroic, "DOOM.WAD"), "ultimate")
        write(os.path.join(self.home, ".config/heroic/gog_store/installed.json"), json.dumps({
            "installed": [{"platform": "windows", "install_path": heroic, "appName": "1"},
                          {"platform": "windows", "install_path": 42},
                          {"install_path": os.path.join(self.tmp, "gone")}, "junk"]}))
        write(os.path.join(self.home, ".var/app/com.heroicgameslauncher.hgl/config/heroic/"
                           "gog_store/installed.json"),
              json.dumps({"installed": [{"install_path": flatpak_heroic}]}))
        self.at_home("GOG Games/Final DOOM/Plutonia/PLUTONIA.WAD", "plutonia")
        self.at_home("GOG Games/it's a $(game)/freedoom2.wad", "freedoom2")
        shown = self.listing()
        gog = os.path.join(self.home, "GOG Games")
        self.assertEqual(self.iwad_lines(shown), [
            (f"{flatpak_heroic}/DOOM.WAD", "The Ultimate DOOM, in GOG (Heroic); DOOM.EXE takes "
             "it, the only DOOM IWAD found"),
            (f"{heroic}/doom2/DOOM2.WAD", "DOOM II, in GOG (Heroic); DOOM2.EXE takes it, "
             "ahead of TNT: Evilution, The Plutonia Experiment and Freedoom: Phase 2"),
            (f"{heroic}/master/wads/TNT.WAD", "TNT: Evilution, in GOG (Heroic)"),
            (f"{gog}/Final DOOM/Plutonia/PLUTONIA.WAD", "The Plutonia Experiment, in GOG Games"),
            (f"{gog}/it's a $(game)/freedoom2.wad", "Freedoom: Phase 2, in GOG Games"),
        ])

    def test_an_iwad_in_a_folder_with_a_line_break_is_passed_over(self):
        """No wrapper can hold such a path: the IWAD after it is taken instead."""
        evil = self.at_home("GOG Games/DOOM\nII/DOOM2.WAD", "doom2")
        good = self.at_home("GOG Games/Final DOOM/TNT/TNT.WAD", "tnt")
        shown = self.listing("--verbose")
        self.assertEqual(self.iwad_lines(shown), [
            (good, "TNT: Evilution, in GOG Games; DOOM2.EXE takes it, the only DOOM II IWAD "
             "found")])
        self.assertIn(f"  {evil}\n           a line break in its path, which no wrapper can "
                      "hold, in GOG Games\n", shown)
        self.stand_in("dsda-doom")
        result = self.gamedir("--port", os.path.join(self.bin, "dsda-doom"),
                              os.path.join(self.tmp, "g"), env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"DOOM2.EXE: dsda-doom ({self.bin}/dsda-doom) with {good}\n",
                      result.stdout)


class Patches(Scratch):
    """The DeHackEd patches of the WADs a wrapper is given with -FILE."""

    def test_a_patch_beside_a_wad_is_passed_as_each_port_loads_it(self):
        wads = os.path.join(self.tmp, "my wads")
        first = os.path.join(wads, "Mod.Wad")
        second = os.path.join(wads, "it's $x.wad")
        plain = os.path.join(wads, "plain.wad")
        os.makedirs(wads)
        for path in (first, second, plain):
            wad.write_pwad(path, [("RAVLOTXT", b"a PWAD")])
        write(os.path.join(wads, "MOD.DEH"), "Patch File for DeHackEd v3.0\n")
        write(os.path.join(wads, "it's $x.bex"), "Patch File for DeHackEd v3.0\n")
        write(os.path.join(wads, "plain.deh.txt"), "not its patch")
        expected = {"chocolate-doom": ["-deh", os.path.join(wads, "MOD.DEH"),
                                       os.path.join(wads, "it's $x.bex"), "-dehlump"],
                    "crispy-doom": ["-deh", os.path.join(wads, "MOD.DEH"),
                                    os.path.join(wads, "it's $x.bex")],
                    "dsda-doom": ["-deh", os.path.join(wads, "MOD.DEH"),
                                  os.path.join(wads, "it's $x.bex")]}
        for port in PORTS:
            with self.subTest(port):
                game_dir = os.path.join(self.tmp, port)
                self.make(port, game_dir)
                received, _ = self.run_wrapper(os.path.join(game_dir, "DOOM.EXE"),
                                               ["-FILE", first, plain, second, "-WARP", "1", "2"],
                                               DISPLAY=":0")
                self.assertEqual(received[2:], ["-file", first, plain, second,
                                                *expected[port], "-warp", "1", "2"])
                received, _ = self.run_wrapper(os.path.join(game_dir, "DOOM.EXE"),
                                               ["-FILE", plain], DISPLAY=":0")
                self.assertEqual(received[2:], ["-file", plain] +
                                 (["-dehlump"] if port == "chocolate-doom" else []))


# Stands in for a port in a network game: records each start's arguments (one line of
# NUL-separated words each), and while it hosts (-privateserver) answers queries on its
# -port with its -servername, as the ports do, until it is ended. With FAIL_TO_HOST it
# cannot have the port, as when another server holds it: it ends as soon as a socket of
# this machine has the port (at once when one already has it).
SERVING_STAND_IN = """#!{python}
import os, socket, struct, sys, time
args = sys.argv[1:]
with open(os.environ["ARGS_OUT"], "ab") as f:
    f.write(b"\\0".join(a.encode() for a in args) + b"\\n")
if "-privateserver" not in args:
    sys.exit(0)
port = int(args[args.index("-port") + 1])
name = args[args.index("-servername") + 1].encode()
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
if os.environ.get("FAIL_TO_HOST"):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        with open("/proc/net/udp") as table:
            if any(line.split()[1].endswith(":%04X" % port) for line in list(table)[1:]):
                break
        time.sleep(0.01)
    sys.exit("NET_SDL_InitServer: Unable to bind to port %d" % port)
s.bind(("0.0.0.0", port))
while True:
    packet, sender = s.recvfrom(100)
    if packet == b"\\0\\x0d":
        s.sendto(b"\\0\\x0eStand-in Doom\\0" + bytes([0, 1, 4, 2, 1]) + name + b"\\0", sender)
"""


def answer(players=1, mission=1, state=0, name="Unnamed server"):
    """A server's answer to a query, as the ports send it."""
    return (b"\0\x0eChocolate Doom 3.0.0\0" + bytes([state, players, 4, 2, mission])
            + name.encode() + b"\0\x01CHOCOLATE_DOOM_0\0")


class FakeServer:
    """Answers queries on a UDP port of this machine with `packet`, from now on or once
    armed. The port is shared with other sockets (SO_REUSEADDR), so that a broadcast reaches
    all of them, as with servers on other machines; or, `alone`, held for itself as a
    port's server on this machine holds it."""

    def __init__(self, port, packet, armed=True, alone=False):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        if not alone:
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("0.0.0.0", port))
        self.socket.settimeout(0.05)
        self.packet = packet
        self.armed = threading.Event()
        if armed:
            self.armed.set()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.done.is_set():
            try:
                packet, sender = self.socket.recvfrom(100)
            except socket.timeout:
                continue
            if packet == b"\0\x0d" and self.armed.is_set():
                self.socket.sendto(self.packet, sender)

    def close(self):
        self.done.set()
        self.thread.join()
        self.socket.close()


class NetGame(Scratch):
    """-NET through stand-ins: joined, hosted, given way; a host named by RAVLO_NET_HOST."""

    def setUp(self):
        super().setUp()
        self.port = free_udp_port()
        self.game_dir = os.path.join(self.tmp, "g")
        self.make("chocolate-doom", self.game_dir)
        self.doom2 = os.path.join(self.game_dir, "DOOM2.EXE")
        self.starts = os.path.join(self.tmp, "starts")

    def serve(self, packet, armed=True, alone=False):
        server = FakeServer(self.port, packet, armed, alone)
        self.addCleanup(server.close)
        return server

    def play(self, words, **env):
        """Runs DOOM2.EXE with Ravlo's words and the test's UDP port; the arguments the port
        got, and the wrapper's standard error."""
        received, result = self.run_wrapper(self.doom2, [*words, "-port", str(self.port)],
                                            DISPLAY=":0", **env)
        return received, result.stderr

    def test_one_player_is_hosted_at_once(self):
        received, said = self.play(["-NET", "1"])
        self.assertEqual(received[2:], ["-port", str(self.port), "-privateserver", "-nodes", "1"])
        self.assertEqual(said, "")

    def test_with_no_game_waiting_it_hosts_after_a_short_look(self):
        started = time.monotonic()
        received, said = self.play(["-WARP", "07", "-NET", "2"])
        self.assertLess(time.monotonic() - started, 5, "the look for a game lasts too long")
        self.assertEqual(hosted_words(received[2:]), (["-warp", "07", "-port", str(self.port)], 2))
        self.assertEqual(said, "DOOM2.EXE: looking on the local network for a game of DOOM II "
                         "waiting for players (at most 1 second)\n"
                         "DOOM2.EXE: hosting a game for 2 players; waiting for them\n")

    def test_a_game_waiting_for_players_is_joined_and_its_choices_win(self):
        self.serve(answer(players=1, name=HOST_NAME))
        received, said = self.play(["-WARP", "03", "-SKILL", "1", "-FAST", "-NET", "2"])
        address = f"127.0.0.1:{self.port}"
        self.assertEqual(received[2:], ["-warp", "03", "-skill", "1", "-fast", "-port",
                                        str(self.port), "-connect", address])
        self.assertIn(f"DOOM2.EXE: joined the game of {address}\n", said)
        self.assertIn("DOOM2.EXE: that game is for 3 players, as its host chose\n", said)
        self.assertIn("DOOM2.EXE: the host's map, skill and rules are played: -WARP 03 -SKILL 1 "
                      "-FAST given here are not used\n", said)
        self.assertNotIn("hosting", said)

    def test_a_game_that_cannot_take_the_player_is_not_joined(self):
        for why, packet in (("a game of DOOM", answer(mission=0)),
                            ("a game already running", answer(players=2, state=2)),
                            ("a full game", answer(players=4)),
                            ("a damaged answer", answer()[:20]),
                            ("not an answer", b"\0\x0d")):
            with self.subTest(why):
                server = self.serve(packet)
                received, said = self.play(["-NET", "2"])
                server.close()
                self.assertEqual(hosted_words(received[2:])[1], 2, said)
                self.assertNotIn("joined", said)

    def test_a_host_gives_way_to_a_game_hosted_earlier_at_the_same_moment(self):
        """As two players on two machines who both found nothing: the later one joins the
        earlier one's game once it sees it."""
        self.stand_in_server()
        earlier = self.serve(answer(name="Ravlo game for 2 players #1-1"), armed=False)
        result = {}
        runner = threading.Thread(target=lambda: result.update(
            zip(("received", "said"), self.play(["-NET", "2"]))))
        runner.start()
        self.wait_for_starts(1)
        earlier.armed.set()
        runner.join(30)
        starts = self.read_starts()
        self.assertEqual(len(starts), 2, result)
        self.assertEqual(hosted_words(starts[0][2:])[1], 2)
        address = f"127.0.0.1:{self.port}"
        self.assertEqual(starts[1][-2:], ["-connect", address])
        self.assertIn("DOOM2.EXE: hosting a game for 2 players; waiting for them\n", result["said"])
        self.assertIn(f"DOOM2.EXE: another player hosted a game at the same moment, at {address}; "
                      "this one gives way\nDOOM2.EXE: joined the game of " + address,
                      result["said"])

    def test_a_host_that_cannot_have_its_port_joins_the_game_there(self):
        self.stand_in_server()
        holder = self.serve(answer(name="Unnamed server"), armed=False)
        result = {}
        runner = threading.Thread(target=lambda: result.update(zip(
            ("received", "said"), self.play(["-NET", "2"], FAIL_TO_HOST="1"))))
        runner.start()
        self.wait_for_starts(1)
        holder.armed.set()
        runner.join(30)
        starts = self.read_starts()
        self.assertEqual(len(starts), 2, result)
        self.assertEqual(starts[1][-2:], ["-connect", f"127.0.0.1:{self.port}"])
        self.assertIn("DOOM2.EXE: the port could not host: a game waiting for players already "
                      f"holds UDP port {self.port}\n", result["said"])

    def test_a_game_of_this_machine_slow_to_answer_is_waited_for_and_joined(self):
        """As when the second player looks while the first one's port, which holds the UDP
        port, has not yet opened its window: the second waits for that game, saying so, and
        joins it once it answers; found before hosting, or once its own port could not."""
        address = f"127.0.0.1:{self.port}"
        waiting = (f"DOOM2.EXE: a game on this machine holds UDP port {self.port} and is not "
                   "ready for players yet; waiting for it (at most 20 seconds)\n")
        self.stand_in_server()
        for when in ("before hosting", "after the port could not host"):
            with self.subTest(when):
                if os.path.exists(os.path.join(self.tmp, "args")):
                    os.remove(os.path.join(self.tmp, "args"))
                holder = None
                if when == "before hosting":
                    holder = self.serve(answer(name=HOST_NAME), armed=False, alone=True)
                wrapper = self.start_wrapper(["-NET", "2"], FAIL_TO_HOST="1")
                if holder is None:
                    self.wait_for_starts(1)
                    holder = self.serve(answer(name=HOST_NAME), armed=False, alone=True)
                said = self.read_until(wrapper, waiting)
                holder.armed.set()
                said += self.finish(wrapper)
                holder.close()
                starts = self.read_starts()
                self.assertEqual(starts[-1][-2:], ["-connect", address], said)
                self.assertEqual(len(starts), 1 if when == "before hosting" else 2, said)
                self.assertIn(waiting, said)
                self.assertIn(f"DOOM2.EXE: joined the game of {address}\n", said)
                if when == "before hosting":
                    self.assertNotIn("hosting", said)
                else:
                    self.assertIn("DOOM2.EXE: the port could not host: a game waiting for "
                                  f"players already holds UDP port {self.port}\n", said)

    def test_a_game_of_this_machine_that_will_not_take_the_player_is_not_waited_for(self):
        """A game that holds the UDP port here and has begun leaves nothing to host or join,
        and the player is told; one that gives the port up while waited for (a game that
        was ending) leaves it to this one, which hosts."""
        running = self.serve(answer(players=2, state=2), alone=True)
        received, said = self.play(["-NET", "2"])
        running.close()
        self.assertIsNone(received, said)
        self.assertIn(f"DOOM2.EXE: the game that holds UDP port {self.port} on this machine "
                      "cannot take another player (it has begun, is full or is of another "
                      "game), and no second game can be hosted here; the game is not started.\n",
                      said)
        ending = self.serve(answer(), armed=False, alone=True)
        wrapper = self.start_wrapper(["-NET", "2"])
        said = self.read_until(wrapper, "waiting for it")
        ending.close()
        said += self.finish(wrapper)
        with open(os.path.join(self.tmp, "args"), "rb") as f:
            received = f.read().decode().split("\0")[:-1]
        self.assertEqual(hosted_words(received[2:])[1], 2, said)
        self.assertIn("DOOM2.EXE: hosting a game for 2 players; waiting for them\n", said)

    def test_an_end_asked_of_the_wrapper_reaches_the_hosting_port(self):
        """As when Ravlo is ended while the game waits for players: the port ends too, and
        the wrapper with the port's status."""
        self.stand_in_server()
        wrapper = subprocess.Popen([self.doom2, "-NET", "2", "-port", str(self.port)],
                                   cwd=self.game_dir, start_new_session=True,
                                   env=clean_env(ARGS_OUT=os.path.join(self.tmp, "args"),
                                                 DISPLAY=":0"),
                                   stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.wait_for_starts(1)
            port = self.port_process(wrapper.pid)
            wrapper.send_signal(signal.SIGTERM)
            self.assertEqual(wrapper.wait(20), 128 + signal.SIGTERM)
            self.assertFalse(os.path.exists(f"/proc/{port}"), "the port was left running")
        finally:
            end_group(wrapper)

    def port_process(self, parent):
        """The process id of the port that `parent` started."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            for entry in os.listdir("/proc"):
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        stat = f.read()
                except (OSError, ValueError):
                    continue
                if stat[stat.rindex(")") + 2:].split()[1] == str(parent):
                    return int(entry)
            time.sleep(0.01)
        self.fail("the wrapper started no port")

    def test_a_host_named_by_ravlo_net_host_is_joined_without_looking(self):
        address = f"127.0.0.1:{self.port}"
        received, said = self.play(["-NET", "2"], RAVLO_NET_HOST=address)
        self.assertEqual(received[-2:], ["-connect", address])
        self.assertIn(f"DOOM2.EXE: {address} does not answer yet; connecting to it all the "
                      "same\n", said)
        self.serve(answer(players=2, name=HOST_NAME))
        received, said = self.play(["-NET", "2"], RAVLO_NET_HOST=address)
        self.assertEqual(received[-2:], ["-connect", address])
        self.assertIn(f"DOOM2.EXE: joined the game of {address}\n", said)
        self.assertNotIn("local network", said)

    def test_a_named_host_that_is_no_host_name_starts_nothing(self):
        for value in ("-file /etc/passwd", "host; rm -rf ~", "$(id)", "a b", "h:99999"):
            with self.subTest(value):
                received, said = self.play(["-NET", "2"], RAVLO_NET_HOST=value)
                self.assertIsNone(received)
                self.assertIn("DOOM2.EXE: RAVLO_NET_HOST is not a host name or IPv4 address "
                              "with an optional :PORT", said)
                self.assertNotIn(value, said)

    def test_without_ravlo_gamedir_it_hosts_and_says_so(self):
        copy = os.path.join(self.tmp, "copy", "ravlo-gamedir")
        os.makedirs(os.path.dirname(copy))
        shutil.copy(GAMEDIR, copy)
        program = os.path.join(self.bin, "chocolate-doom")
        result = run([copy, "--port", program, "--doom2", self.iwads + "/freedoom2.wad",
                      self.game_dir])
        self.assertEqual(result.returncode, 0, result.stderr)
        os.remove(copy)
        received, said = self.play(["-NET", "2"])
        self.assertEqual(received[2:], ["-port", str(self.port), "-privateserver", "-nodes", "2"])
        self.assertEqual(said, f"DOOM2.EXE: {copy} is not there to look for a game to join; "
                         "hosting one for 2 players\n")

    def test_without_a_display_it_shows_the_hosting_command(self):
        received, result = self.run_wrapper(self.doom2, ["-NET", "3"])
        self.assertIsNone(received)
        self.assertIn('"-privateserver" "-nodes" "3"\n(Unless a game waiting for players is found '
                      "on the network first: it would join that one with -connect.)\n",
                      result.stdout)

    # -- a wrapper followed as it runs ----------------------------------------------------

    def start_wrapper(self, words, **env):
        """DOOM2.EXE started with Ravlo's words and the test's UDP port, its standard error
        read as it comes; the port records each start's arguments (read_starts)."""
        wrapper = subprocess.Popen(
            [self.doom2, *words, "-port", str(self.port)], cwd=self.game_dir,
            start_new_session=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            env=clean_env(ARGS_OUT=os.path.join(self.tmp, "args"), DISPLAY=":0", **env))
        self.addCleanup(self.end_wrapper, wrapper)
        return wrapper

    def read_until(self, wrapper, text):
        """What the wrapper says up to the line that holds `text`."""
        said = b""
        deadline = time.monotonic() + 20
        while text.encode() not in said:
            left = deadline - time.monotonic()
            self.assertGreater(left, 0, f"the wrapper did not say {text!r}: {said!r}")
            if select.select([wrapper.stderr], [], [], left)[0]:
                chunk = os.read(wrapper.stderr.fileno(), 4096)
                self.assertTrue(chunk, f"the wrapper ended before it said {text!r}: {said!r}")
                said += chunk
        return said.decode()

    def finish(self, wrapper):
        """The rest of what the wrapper says, once it has ended."""
        rest = wrapper.stderr.read()
        wrapper.wait(20)
        return rest.decode()

    @staticmethod
    def end_wrapper(process):
        end_group(process)
        process.stderr.close()

    # -- the serving stand-in ---------------------------------------------------------------

    def stand_in_server(self):
        write(os.path.join(self.bin, "chocolate-doom"),
              SERVING_STAND_IN.format(python=sys.executable), 0o755)

    def read_starts(self):
        try:
            with open(os.path.join(self.tmp, "args"), "rb") as f:
                return [line.decode().split("\0") for line in f.read().split(b"\n")[:-1]]
        except FileNotFoundError:
            return []

    def wait_for_starts(self, count):
        deadline = time.monotonic() + 20
        while len(self.read_starts()) < count:
            self.assertLess(time.monotonic(), deadline, "the port was not started")
            time.sleep(0.01)


HOST_NAME = "Ravlo game for 3 players #1712345678123-42"


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


if __name__ == "__main__":
    netns.enter_private_network()
    unittest.main()

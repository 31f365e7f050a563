"""The wrappers that ravlo-gamedir makes start a real source port, headless.

For one port (chocolate-doom, crispy-doom or dsda-doom from Debian) a game directory is
made with the Freedoom IWADs; DOOM.EXE is given Ravlo's exact words for a WAD, a warp, a
skill, fast monsters, turbo 150, two network players and a demo to record, and DOOM2.EXE
those for a DOOM II map. What the port itself reports must match: its start-up lines,
and the header of the demo it records (skill, episode, map, fast monsters and the
players present). A WAD with a DeHackEd patch beside it, and one holding a DEHACKED
lump, must each change what the port reports. Where the wrapper makes -NET a network game,
no game waits for players, so DOOM.EXE hosts one; a second DOOM.EXE, given another map,
joins it and must start the host's map as player 2. With root, two players on two hosts
(network namespaces joined by a veth pair) start DOOM2.EXE at the same moment: both look,
find nothing and host, and one must give way, so that both play one game.

The script runs in a network namespace of its own (netns.py): every packet stays on this
machine.

Every run of a port is bounded: Chocolate Doom ends the recording before its first tic
(-maxdemo 0); Crispy Doom and dsda-doom are ended by SIGTERM once they are running
(dsda-doom then writes its demo).

Run: python3 gamedir_ports_e2e.py PORT
Exits 77 (skipped) when the port or the Freedoom IWADs are not installed.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import netns  # noqa: E402
import wad  # noqa: E402

# The built program: CTest names it; run by hand, the one of the default build.
GAMEDIR = os.environ.get("RAVLO_GAMEDIR") or os.path.join(ROOT, "build", "ravlo-gamedir")
IWADS = "/usr/share/games/doom"
SKIP = 77
SECONDS = 60

# How each port is ended and what it must report. "demo": the port writes its demo when
# it ends (Crispy Doom crashes with -maxdemo 0 and writes no demo when signalled, so its
# own start-up lines are the proof); "maxdemo": it ends the recording before its first tic
# by itself; else it is sent SIGTERM once the line "running" shows. DOOM.EXE's report and
# the players its demo must show: two where the port hosts the network game, one for
# dsda-doom, which has no network game. Every text is looked for in the port's output.
START = "startskill 3  deathmatch: 0  startmap: 5  startepisode: 2\n"
PORTS = {
    "chocolate-doom": dict(maxdemo=True, demo=True, players=(1, 1, 0, 0), doom=[
        "\nDevelopment mode ON.\n", "\nturbo scale: 150%\n", "\n adding {wad}\n",
        "\tdefault file: {config}\n", START, "\nplayer 1 of 2 (2 nodes)\n"]),
    # Crispy Doom merges a PWAD that holds no map into the IWAD ("merging").
    "crispy-doom": dict(maxdemo=False, demo=False, running="P_SetupLevel:", doom=[
        "\nDevelopment mode ON.\n", "\nturbo scale: 150%\n", "\n merging {wad} !\n",
        "\tdefault file: {config}\n", START, "\nplayer 1 of 2 (2 nodes)\n",
        "\nP_SetupLevel: E2M5 (freedoom1.wad) Hard -fast "],
        doom2=["\nP_SetupLevel: MAP07 (freedoom2.wad) Normal "]),
    "dsda-doom": dict(maxdemo=False, demo=True, running="Using data file directory",
                      players=(1, 0, 0, 0), doom=["\n adding {wad}\n"]),
}
HOSTS_NET_GAMES = ("chocolate-doom", "crispy-doom")

# DeHackEd patches, and how each port shows that it applied one: Chocolate Doom and Crispy
# Doom print a start-up line that the patch rewrites; dsda-doom writes what the patch
# changed to the file -dehout names (a level renamed).
# The texts replaced hold their line break; a Text replacement keeps the length.
INIT_TEXT = "M_Init: Init miscellaneous info.\n"
PATCHED_INIT = "M_Init: Ravlo patch was loaded..\n"
TEXT_PATCH = f"""Patch File for DeHackEd v3.0
Doom version = 21
Patch format = 6

Text {len(INIT_TEXT)} {len(PATCHED_INIT)}
{INIT_TEXT}{PATCHED_INIT}"""
LEVEL_PATCH = """Patch File for DeHackEd v3.0
Doom version = 21
Patch format = 6

[STRINGS]
HUSTR_E1M1 = E1M1: Ravlo Patched Hangar
"""
PATCHES = {
    "chocolate-doom": (TEXT_PATCH, None, "\n" + PATCHED_INIT),
    "crispy-doom": (TEXT_PATCH, None, "\n" + PATCHED_INIT),
    "dsda-doom": (LEVEL_PATCH, "dehout.txt", "HUSTR_E1M1 => 'E1M1: Ravlo Patched Hangar'"),
}


def skip(reason):
    print(f"SKIP: {reason}", file=sys.stderr)
    sys.exit(SKIP)


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def demo_header(path):
    """Version, skill - 1, episode, map, deathmatch, respawn, fast, nomonsters, console
    player and the four players present, as a vanilla demo starts."""
    try:
        with open(path, "rb") as f:
            blob = f.read(13)
    except FileNotFoundError:
        return None
    return tuple(blob) if len(blob) == 13 else None


class Run:
    """One port process, its output going to a file, ended at the latest by a timeout."""

    def __init__(self, args, cwd, env, out):
        self.out = out
        self.log = open(out, "w")
        self.process = subprocess.Popen(["stdbuf", "-oL", *args], cwd=cwd, env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def output(self):
        with open(self.out, errors="replace") as f:
            return f.read()

    def wait_for(self, text, seconds=SECONDS):
        deadline = time.monotonic() + seconds
        while text not in self.output():
            if self.process.poll() is not None or time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def end(self, seconds=SECONDS, sig=None):
        if sig is not None and self.process.poll() is None:
            os.killpg(self.process.pid, sig)
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.log.close()
        return self.output()


def env_for(home):
    os.makedirs(home, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               XDG_RUNTIME_DIR=home)
    # The ports' output is line-buffered through stdbuf's preloaded library, which also
    # reaches ravlo-gamedir's network game; a sanitizer build of it takes that.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                 "verify_asan_link_order=0"]))
    return env


def play(port, program, game_dir, exe, ravlo_words, tmp, name, more=()):
    """Runs a wrapper with Ravlo's words and the test's own (`more` and those of the port's
    way of ending); its output, and what a player who joined its network game missed."""
    how = PORTS[port]
    extra = list(more)
    if port in HOSTS_NET_GAMES:
        extra = ["-nogui", "-extraconfig", os.path.join(tmp, "extra.cfg")]
    if how["maxdemo"]:
        extra += ["-maxdemo", "0"]
    net_port = free_udp_port()
    if "-NET" in ravlo_words and port in HOSTS_NET_GAMES:
        extra += ["-port", str(net_port)]
    env = env_for(os.path.join(tmp, "home-" + name))
    game = Run([os.path.join(game_dir, exe), *ravlo_words, *extra], game_dir, env,
               os.path.join(tmp, name + ".out"))
    joiner = None
    if "-NET" in ravlo_words and port in HOSTS_NET_GAMES:
        if game.wait_for("Connected to local server"):
            # Another player with another map: it joins, and plays the host's.
            joiner = Run([os.path.join(game_dir, exe), "-WARP", "1", "1", "-NET", "2",
                          "-nogui", "-nodraw", "-extraconfig", os.path.join(tmp, "extra.cfg"),
                          "-port", str(net_port)], tmp,
                         env_for(os.path.join(tmp, "home-joiner")),
                         os.path.join(tmp, name + "-joiner.out"))
            joiner.wait_for("startskill")
    if how["maxdemo"]:
        output = game.end()
    else:
        # Give the game loop a moment to start recording; dsda-doom then writes the demo.
        game.wait_for(how["running"])
        time.sleep(2)
        output = game.end(sig=signal.SIGTERM)
    missed = []
    if joiner:
        joined = joiner.end(seconds=10, sig=signal.SIGTERM)
        for text in (f"DOOM.EXE: joined the game of 127.0.0.1:{net_port}\n",
                     "DOOM.EXE: the host's map, skill and rules are played: -WARP 1 1 given "
                     "here are not used\n", START, "\nplayer 2 of 2 (2 nodes)\n"):
            if text not in joined:
                missed.append(f"DOOM.EXE joining: the port did not say {text!r}; it said:\n"
                              + joined)
    elif "-NET" in ravlo_words and port in HOSTS_NET_GAMES:
        missed.append("DOOM.EXE -NET 2 did not host a game")
    return output, missed


def main():
    netns.enter_private_network()
    port = sys.argv[1]
    program = shutil.which(port, path="/usr/games:/usr/local/games:" + os.environ["PATH"])
    if program is None:
        skip(f"{port} is not installed")
    for iwad in ("freedoom1.wad", "freedoom2.wad"):
        if not os.path.exists(f"{IWADS}/{iwad}"):
            skip(f"{IWADS}/{iwad} is not installed (Debian package freedoom)")
    if shutil.which("stdbuf") is None:
        skip("stdbuf is not installed (Debian package coreutils)")

    tmp = os.path.realpath(tempfile.mkdtemp(prefix="ravlo-ports-"))
    try:
        failures = check(port, program, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        raise SystemExit(f"{port}: " + "\n".join(failures))
    print(f"ok: {port} reported what DOOM.EXE and DOOM2.EXE were given")


def check(port, program, tmp):
    with open(os.path.join(tmp, "extra.cfg"), "w") as f:
        f.write("startup_delay 0\nshow_endoom 0\n")
    game_dir = os.path.join(tmp, "game")
    made = subprocess.run([GAMEDIR, "--port", port, "--doom", f"{IWADS}/freedoom1.wad",
                           "--doom2", f"{IWADS}/freedoom2.wad", game_dir],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        return [f"ravlo-gamedir failed:\n{made.stdout}"]
    extra_wad = os.path.join(tmp, "wads", "EXTRA.WAD")
    os.mkdir(os.path.dirname(extra_wad))
    wad.write_pwad(extra_wad, [("RAVLOTXT", b"a WAD from another directory")])
    config = os.path.join(game_dir, "RAVLO.CFG")
    with open(config, "w") as f:
        f.write("mouse_sensitivity\t\t5\nscreenblocks\t\t10\n")

    # Ravlo's words for: DOOM, EXTRA.WAD, E2M5, ULTRA-VIOLENCE, fast monsters, turbo 150,
    # a configuration file, two net players and a demo to record as PROOF.
    words = ["-FILE", extra_wad, "-WARP", "2", "5", "-SKILL", "4", "-DEVPARM", "-FAST",
             "-TURBO", "150", "-CONFIG", config, "-NET", "2", "-RECORD", "PROOF"]
    how = PORTS[port]
    output, failures = play(port, program, game_dir, "DOOM.EXE", words, tmp, "doom")
    for text in how["doom"]:
        text = text.format(wad=extra_wad, config=config)
        if text not in output:
            failures.append(f"DOOM.EXE: the port did not say {text!r}")
    if "Unknown command line option" in output:
        failures.append("DOOM.EXE: the port was given an option it does not know")
    header = demo_header(os.path.join(game_dir, "PROOF.lmp"))
    if not how["demo"]:
        pass
    elif header is None:
        failures.append("DOOM.EXE: the port recorded no PROOF.lmp")
    else:
        version, skill, episode, level, deathmatch, respawn, fast, nomonsters = header[:8]
        if (version, skill, episode, level) != (109, 3, 2, 5):
            failures.append(f"DOOM.EXE: demo version, skill-1, episode, map {header[:4]}, "
                            "not (109, 3, 2, 5)")
        if (deathmatch, respawn, nomonsters) != (0, 0, 0) or fast == 0:
            failures.append(f"DOOM.EXE: demo flags {header[4:8]}: fast monsters only expected")
        if header[9:13] != how["players"]:
            failures.append(f"DOOM.EXE: demo players {header[9:13]}, not {how['players']}")
    if failures:
        failures.append("its output:\n" + output)

    # DOOM II, "Mission 07: Dead Simple" at HURT ME PLENTY.
    words = ["-WARP", "07", "-SKILL", "3", "-DEVPARM", "-RECORD", "PROOF2"]
    output, _ = play(port, program, game_dir, "DOOM2.EXE", words, tmp, "doom2")
    header = demo_header(os.path.join(game_dir, "PROOF2.lmp"))
    if how["demo"] and (header is None or header[:4] != (109, 2, 1, 7)
                        or header[9:13] != (1, 0, 0, 0)):
        failures.append(f"DOOM2.EXE: demo header {header}, not version 109, skill-1 2, map 7 "
                        f"for one player\nits output:\n{output}")
    for text in [f"\n adding {IWADS}/freedoom2.wad\n", *how.get("doom2", [])]:
        if text not in output:
            failures.append(f"DOOM2.EXE: the port did not say {text!r}\n{output}")
    failures += check_patches(port, program, game_dir, tmp)
    if port in HOSTS_NET_GAMES:
        failures += check_two_machines(game_dir, tmp)
    return failures


def check_two_machines(game_dir, tmp):
    """Two players on two hosts start DOOM2.EXE with two network players at the same moment,
    each with a map of their own: one game, whose host's map both start. Both look at once,
    find nothing and host, and one of them gives way; a player whom the load on this
    machine still starts late enough finds the other's game at once and joins it."""
    if not netns.can_make_machines():
        print("note: two hosts need root (nsenter, veth); that case is left out",
              file=sys.stderr)
        return []
    net_port = free_udp_port()
    common = ["-NET", "2", "-nogui", "-nodraw", "-extraconfig", os.path.join(tmp, "extra.cfg"),
              "-port", str(net_port)]
    exe = os.path.join(game_dir, "DOOM2.EXE")
    # Both wait, already started, for the same file to appear.
    go = os.path.join(tmp, "go")
    at_once = ["sh", "-c", 'while [ ! -e "$0" ]; do sleep 0.01; done; exec "$@"', go, exe]
    with netns.Machine() as there:
        players = [Run([*at_once, "-WARP", "07", *common], tmp,
                       env_for(os.path.join(tmp, "home-a")), os.path.join(tmp, "a.out")),
                   Run(there.command([*at_once, "-WARP", "03", *common]), tmp,
                       env_for(os.path.join(tmp, "home-b")), os.path.join(tmp, "b.out"))]
        with open(go, "w"):
            pass
        for player in players:
            player.wait_for("\nstartskill ")
        said = [player.end(seconds=10, sig=signal.SIGTERM) for player in players]
    starts = [re.search(r"\nstartskill .*\n", out) for out in said]
    numbers = sorted(re.findall(r"\nplayer (\d) of 2 \(2 nodes\)\n", "".join(said)))
    hosted = sorted(out.count("DOOM2.EXE: hosting a game for 2 players; waiting for them\n")
                    for out in said)
    gave_way = sorted(out.count("; this one gives way\n") for out in said)
    if (None in starts or starts[0].group() != starts[1].group() or numbers != ["1", "2"]
            or (hosted, gave_way) not in (([1, 1], [0, 1]), ([0, 1], [0, 0]))):
        return ["two hosts at the same moment did not end in one game:\n" +
                "\n".join(f"--- {name}:\n{out}" for name, out in zip(("here", "there"), said))]
    return []


def check_patches(port, program, game_dir, tmp):
    """A WAD with a patch of the same name beside it (the names in other cases), and a WAD
    holding its patch as a DEHACKED lump: the port must report the patch's change."""
    patch, report_file, changed = PATCHES[port]
    wads = os.path.join(tmp, "patched wads")
    os.mkdir(wads)
    beside = os.path.join(wads, "Mod.wad")
    wad.write_pwad(beside, [("RAVLOTXT", b"a WAD whose patch lies beside it")])
    with open(os.path.join(wads, "MOD.DEH"), "w") as f:
        f.write(patch)
    lumped = os.path.join(wads, "LUMPED.WAD")
    wad.write_pwad(lumped, [("DEHACKED", patch.encode())])
    failures = []
    for name, path in (("beside", beside), ("lump", lumped)):
        report = os.path.join(tmp, f"{name}-{report_file}")
        more = ["-dehout", report] if report_file else []
        output, _ = play(port, program, game_dir, "DOOM.EXE", ["-FILE", path, "-RECORD", name],
                         tmp, "patch-" + name, more)
        said = output
        if report_file:
            said = open(report, errors="replace").read() if os.path.exists(report) else ""
        if changed not in said:
            failures.append(f"DOOM.EXE -FILE {path}: the patch's {changed!r} is not in what "
                            f"{port} reported\nits output:\n{output}")
    return failures


if __name__ == "__main__":
    main()

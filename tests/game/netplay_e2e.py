"""Two players, two Ravlos, one network game of the real Chocolate Doom.

Each player's Ravlo runs in its own tmux pane, in its own game directory made by the built
ravlo-gamedir, with its own home; Chocolate Doom draws on a private Xvfb. Both players
choose DOOM II, a mission and a skill, tick "Number of Net players" with 2 players and
press Run:

  1. one a second after the other, with the same choices: the first hosts, the second joins;
  2. both at the same moment: one hosts and the other joins, never two games;
  3. one a second after the other, the second with another mission and skill: the host's
     mission and skill are played, and the second player is told;
  4. one a second after the other, the host's port stopped (SIGSTOP) once its server has
     answered and the first Ravlo has let the second one look, as a port that is slow to
     open its window on a loaded machine: the second finds no game but the UDP port held,
     waits for that game, and joins it once the port goes on (SIGCONT).

Each pane's output is logged (tmux pipe-pane): the wrappers' lines ("hosting a game for 2
players; waiting for them", "joined the game of 127.0.0.1") and the port's own report,
which must show the host's mission and skill ("startskill ... startmap") and the players
1 and 2 of 2. The test ends what it started: the ports and whatever else runs below each
Ravlo by their own process ids (Ravlo then ends), each pane's private tmux server, and
Xvfb by its process id.

The script runs in a network namespace of its own (netns.py), where the port's UDP port
2342 and its broadcasts are the test's alone.

Run: python3 netplay_e2e.py path/to/ravlo
Exits 77 (skipped) when tmux, Xvfb, Chocolate Doom or freedoom2.wad is missing.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import shlex
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import netns  # noqa: E402
import tmuxlib  # noqa: E402
from ravlo_e2e import click_on  # noqa: E402

GAMEDIR = os.environ.get("RAVLO_GAMEDIR") or os.path.join(HERE, "..", "..", "build",
                                                          "ravlo-gamedir")
ENGINE = "/usr/games/chocolate-doom"
IWAD = "/usr/share/games/doom/freedoom2.wad"
SECONDS = 60
# The port's own settings: no pause before the game and no text screen at its end.
PORT_SETTINGS = "startup_delay 0\nshow_endoom 0\n"
# The port's UDP port, and the name that the Ravlo of this machine starting a game holds.
NET_PORT = 2342
STARTING_LOCK = "@ravlo-gamedir net game 2342"
# What the second player is told while the host's game is not ready.
WAITING_FOR_HOST = (f"DOOM2.EXE: a game on this machine holds UDP port {NET_PORT} and is not "
                    "ready for players yet; waiting for it")
# Skills as the list shows them, and as the port reports them (startskill is skill - 1).
SKILLS = ["I'M TOO YOUNG TO DIE", "HEY, NOT TOO ROUGH", "HURT ME PLENTY", "ULTRA-VIOLENCE",
          "NITEMARE"]


def skip(reason):
    print(f"SKIP: {reason}", file=sys.stderr)
    sys.exit(tmuxlib.SKIP)


class XServer:
    """A private Xvfb; the display number is the one it picked itself.

    It never resets (-noreset). By default an X server resets itself whenever its last
    client goes, as between two rounds or when a port closes its waiting window, and Xvfb
    21.1 accepts a client that connects during that reset and then never reads from it: the
    port stays in XOpenDisplay for good and its server never answers. Under load such a
    connection often falls in the reset."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.display = ":" + pipe.readline().strip()

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def children_of(pid):
    """Every process below `pid`, the deepest first."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        parents.setdefault(int(stat[stat.rindex(")") + 2:].split()[1]), []).append(int(entry))
    order = []

    def walk(parent):
        for child in parents.get(parent, []):
            walk(child)
            order.append(child)

    walk(pid)
    return order


def port_below(pid):
    """The process id of the port running below `pid`; None while there is none."""
    for child in children_of(pid):
        try:
            with open(f"/proc/{child}/comm") as comm:
                if comm.read().strip() == "chocolate-doom":
                    return child
        except OSError:
            continue
    return None


def still_running(pid):
    """Whether the process is there and not yet a zombie; it may go at any moment."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return not stat.read().rsplit(") ", 1)[1].startswith("Z")
    except (OSError, IndexError):
        return False


def end_processes(pids):
    """Asks each process to end, then kills those left."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    left = list(pids)
    while left and time.monotonic() < deadline:
        left = [pid for pid in left if still_running(pid)]
        time.sleep(0.05)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class Player:
    """One player's Ravlo in a tmux pane of its own, in a fresh game directory and home."""

    def __init__(self, program, display, name, tmp):
        self.name = name
        self.game_dir = os.path.realpath(tempfile.mkdtemp(prefix="rn", dir="/tmp"))
        self.home = os.path.join(tmp, "home-" + name)
        settings = os.path.join(self.home, ".local/share/chocolate-doom")
        os.makedirs(settings)
        with open(os.path.join(settings, "chocolate-doom.cfg"), "w") as f:
            f.write(PORT_SETTINGS)
        subprocess.run([GAMEDIR, "--port", ENGINE, "--doom2", IWAD, self.game_dir], check=True,
                       stdout=subprocess.DEVNULL)
        self.log = os.path.join(tmp, name + ".log")
        self.session = tmuxlib.Session(
            [program], cwd=self.game_dir,
            env={"HOME": self.home, "DISPLAY": display, "SDL_AUDIODRIVER": "dummy",
                 "XDG_RUNTIME_DIR": self.home})
        self.session.tmux("pipe-pane", "-t", self.session.target, "-o",
                          "cat >> " + shlex.quote(self.log))

    def choose_mission(self, mission):
        """DOOM II and the mission of that number."""
        s = self.session
        s.wait_for("Select Game:")
        s.send_keys("M-m")  # "DOO&M II"
        s.wait_for("Starting for:")
        s.send_keys("M-m")  # "&Map" opens the mission list
        s.wait_for("Select a mission:")
        s.send_keys(*["Down"] * mission)  # from above the first mission
        s.send_keys("M-f")
        s.wait_gone("Select a mission:")

    def choose(self, mission, skill):
        """DOOM II, the mission of that number, the skill of that number (1 to 5) and two
        network players; everything but the Run."""
        self.choose_mission(mission)
        s = self.session
        s.send_keys("M-k")  # "S&kill"
        s.wait_for(SKILLS[0])
        s.send_keys("Home", *["Down"] * (skill - 1), "Tab", "Enter")
        s.wait_gone(SKILLS[0])
        s.send_keys("M-o")  # "&Options"
        s.wait_for("[ ] Number of Net players")
        s.send_keys("M-n")  # ticks it and opens the number of players
        s.wait_for("Network Players: 1")
        click_on(s, "\u25ba")  # the scroll bar's right arrow: one player more
        s.wait_for("Network Players:  2")  # numbers are shown in a field of two
        s.send_keys("M-f")
        s.wait_for("[X] Number of Net players")
        s.send_keys("M-f")
        s.wait_gone("Number of Net players")
        s.wait_for("Run Doom II")

    def run(self):
        self.session.send_keys("M-d")  # "Run &Doom II"

    def said(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read().replace("\r", "")
        except FileNotFoundError:
            return ""

    def wait_to_say(self, *texts):
        """Waits until the pane shows one of `texts`; false when it does not in time."""
        deadline = time.monotonic() + SECONDS
        while not any(text in self.said() for text in texts):
            if time.monotonic() > deadline or self.session.exited():
                return False
            time.sleep(0.02)
        return True

    def port_pid(self):
        """The process id of the port below this player's Ravlo, once it runs."""
        deadline = time.monotonic() + SECONDS
        while time.monotonic() < deadline:
            pid = port_below(self.session.pid(timeout=1))
            if pid is not None:
                return pid
            time.sleep(0.02)
        raise TimeoutError(f"{self.name}: the port did not start")

    def wait_for_start(self):
        deadline = time.monotonic() + SECONDS
        while not re.search(r"\nplayer \d of 2 \(2 nodes\)\n", self.said()):
            if time.monotonic() > deadline or self.session.exited():
                return False
            time.sleep(0.05)
        return True

    def end(self):
        """Ends the game and Ravlo, each by its own process id, and the pane's tmux server."""
        try:
            ravlo = self.session.pid(timeout=1)
            end_processes(children_of(ravlo))
            self.session.wait_exit(timeout=10)
        except (TimeoutError, ValueError):
            pass
        finally:
            self.session.close()
            shutil.rmtree(self.game_dir, ignore_errors=True)


def host_answers():
    """Whether a server on this machine answers the ports' query on their UDP port."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as asker:
        asker.settimeout(0.1)
        try:
            asker.sendto(b"\0\x0d", ("127.0.0.1", NET_PORT))
            return asker.recv(1500)[:2] == b"\0\x0e"
        except OSError:  # nothing there yet (refused), or no answer in time
            return False


def lock_held():
    """Whether a Ravlo of this machine is starting a network game."""
    with open("/proc/net/unix") as table:  # the name, with its blanks, ends a line
        return any(line.rstrip("\n").endswith(" " + STARTING_LOCK) for line in table)


def pause_host_once_ready(host):
    """Stops the host's port once its server has answered and its Ravlo has let others
    look; its process id, to go on with."""
    deadline = time.monotonic() + SECONDS
    while not host_answers() or lock_held():
        if time.monotonic() > deadline:
            raise TimeoutError("the host's server did not answer")
        time.sleep(0.02)
    pid = host.port_pid()
    os.kill(pid, signal.SIGSTOP)
    return pid


def play_round(program, display, tmp, title, choices, gap, host_pauses=False):
    """Both players choose, press Run `gap` seconds apart; both games must start with the
    host's mission and skill. With `host_pauses`, the host's port is stopped before the
    second player's Run and goes on once that player waits for it. Returns failures."""
    players = [Player(program, display, f"{title}-{n}", tmp) for n in (1, 2)]
    paused = None
    try:
        for player, (mission, skill) in zip(players, choices):
            player.choose(mission, skill)
        players[0].run()
        if gap:
            # A second after the first player's game has begun to look, however loaded the
            # machine is.
            deadline = time.monotonic() + SECONDS
            while "DOOM2.EXE: looking on the local network" not in players[0].said():
                if time.monotonic() > deadline:
                    break
                time.sleep(0.01)
            time.sleep(gap)
        if host_pauses:
            paused = pause_host_once_ready(players[0])
        players[1].run()
        if paused:
            # Goes on once the second player waits for it, or hosts beside it.
            players[1].wait_to_say(WAITING_FOR_HOST, "DOOM2.EXE: hosting a game")
            os.kill(paused, signal.SIGCONT)
            paused = None
        started = [player.wait_for_start() for player in players]
    finally:
        if paused:
            os.kill(paused, signal.SIGCONT)
        for player in players:
            player.end()
    said = [player.said() for player in players]
    return check_round(title, choices, gap, said, started, host_pauses)


def check_round(title, choices, gap, said, started, host_pauses=False):
    report = "\n".join(f"--- player {n}'s pane:\n{text[-6000:]}" for n, text in
                       zip((1, 2), said))
    if not all(started):
        return [f"{title}: the game did not start for both players\n{report}"]
    hosting = [text.count("DOOM2.EXE: hosting a game for 2 players; waiting for them\n")
               for text in said]
    joined = [text.count("DOOM2.EXE: joined the game of 127.0.0.1\n") for text in said]
    failures = []
    if sorted(zip(hosting, joined)) != [(0, 1), (1, 0)]:
        failures.append("one player must host and the other join")
    host = hosting.index(1) if 1 in hosting else 0
    if gap and host != 0:
        failures.append("the player who pressed Run first must host")
    mission, skill = choices[host]
    start = f"startskill {skill - 1}  deathmatch: 0  startmap: {mission}  startepisode: 1\n"
    for n, text in enumerate(said):
        if start not in text:
            failures.append(f"player {n + 1} did not start the host's game ({start.strip()})")
        number = 1 if n == host else 2
        if f"\nplayer {number} of 2 (2 nodes)\n" not in text:
            failures.append(f"player {n + 1} is not player {number} of 2")
        connected = "Connected to local server" if n == host else "Connected to 127.0.0.1"
        if "D_InitNetGame: " + connected not in text:
            failures.append(f"player {n + 1}'s port did not say {connected!r}")
    joiner = 1 - host
    if host_pauses and WAITING_FOR_HOST not in said[joiner]:
        failures.append("the joining player was not told that it waits for the host's game")
    if choices[joiner] != choices[host]:
        told = (f"DOOM2.EXE: the host's map, skill and rules are played: -WARP "
                f"{choices[joiner][0]:02d} -SKILL {choices[joiner][1]} given here are not used")
        if told not in said[joiner]:
            failures.append("the joining player was not told that the host's mission and skill "
                            "are played")
    return [f"{title}: {failure}\n{report}" for failure in failures[:1]] + failures[1:]


def main():
    tmuxlib.require_tmux()
    for path, package in ((ENGINE, "chocolate-doom"), (IWAD, "freedoom")):
        if not os.path.exists(path):
            skip(f"{path} is not installed (Debian package {package})")
    if shutil.which("Xvfb") is None:
        skip("Xvfb is not installed (Debian package xvfb)")
    netns.enter_private_network()
    program = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="ravlo-netplay-")
    xserver = XServer()
    failures = []
    try:
        failures += play_round(program, xserver.display, tmp, "a second apart",
                               [(7, 4), (7, 4)], 1.0)
        failures += play_round(program, xserver.display, tmp, "at the same moment",
                               [(7, 4), (7, 4)], 0)
        failures += play_round(program, xserver.display, tmp, "another mission",
                               [(7, 4), (3, 1)], 1.0)
        failures += play_round(program, xserver.display, tmp, "the host slow to answer",
                               [(7, 4), (7, 4)], 1.0, host_pauses=True)
    finally:
        xserver.close()
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        raise SystemExit("\n".join(failures))
    print("ok: two Ravlos played one network game, the host's mission and skill, in all "
          "four rounds")


if __name__ == "__main__":
    main()

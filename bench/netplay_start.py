#!/usr/bin/env python3
"""How long a network game takes from Run to the game's first frame, against the floor of
a one-player start of the same port.

    python3 bench/netplay_start.py [--runs N] [path/to/ravlo]

Each player is a built Ravlo in a tmux pane of its own with a game directory made by the
built ravlo-gamedir (tests/game/netplay_e2e.py's players), choosing DOOM II, MAP07 and
two network players; Chocolate Doom draws on a private Xvfb, in a network namespace of
the run's own. "Run" is the moment tmux has taken the key that presses Run; the first
frame is the moment the port's game window (titled "Freedoom: Phase 2 - ...") is mapped,
which it draws into within a tic; it is looked for every 10 ms (xdotool), so each figure
is late by up to about 15 ms.

- port alone: chocolate-doom started directly with the same IWAD, map and settings;
- one player: Ravlo's Run without network players (Ravlo, the wrapper and the port);
- joining: Run while another player's game waits for players, to the joiner's first
  frame (the host's follows at once);
- hosting: Run, with nobody waiting, to the port's server answering ("Connected to local
  server"), from which on a player can join;
- connect alone: chocolate-doom started directly with -connect to a game waiting for
  players, to its first frame: the floor of joining;
- both at once: both players press Run together, to the later of the two first frames;
- port connected, joiner connected: to the port's "Connected to" line, directly and
  through Ravlo: what the look for a game costs, without the port's own wait below.

A joining player starts at a random moment of the host's wait: the port's host tells its
players who has joined once a second, and its game starts at the next such moment after
the last player has joined, so every join waits up to a second more in the port itself.

Medians (and the range) of N runs each.
"""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "game"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import netns  # noqa: E402
import netplay_e2e as game  # noqa: E402

POLL = 0.01


def port_of(player):
    """The process id of the player's port, once it runs."""
    return game.port_below(player.session.pid())


def frame_shown(display, pid):
    if pid is None:
        return False
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name",
                            "^Freedoom: Phase 2"], env=dict(os.environ, DISPLAY=display),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return bool(found.stdout.strip())


def wait_for(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError("nothing came")
        time.sleep(POLL)
    return time.monotonic()


def first_frame(display, player, since):
    return wait_for(lambda: frame_shown(display, port_of(player))) - since


def players(program, display, tmp, count, net):
    made = [game.Player(program, display, f"p{time.monotonic_ns()}-{n}", tmp)
            for n in range(count)]
    for player in made:
        if net:
            player.choose(7, 4)
        else:
            choose_alone(player)
    return made


def choose_alone(player):
    player.choose_mission(7)
    player.session.wait_for("Run Doom II")


def port_alone(display, tmp, *extra):
    """The port started directly: to its first frame, and to its connection to a host."""
    home = os.path.join(tmp, f"alone-{time.monotonic_ns()}")
    os.makedirs(os.path.join(home, ".local/share/chocolate-doom"))
    with open(os.path.join(home, ".local/share/chocolate-doom/chocolate-doom.cfg"), "w") as f:
        f.write(game.PORT_SETTINGS)
    env = dict(os.environ, DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy")
    log_path = os.path.join(home, "out.txt")
    log = open(log_path, "w")
    started = time.monotonic()
    process = subprocess.Popen(["stdbuf", "-oL", game.ENGINE, "-iwad", game.IWAD, "-warp", "07",
                                "-skill", "4", "-devparm", *extra], env=env, stdout=log,
                               stderr=subprocess.STDOUT)
    try:
        connected = None
        if extra:
            connected = wait_for(lambda: "Connected to" in open(log_path).read()) - started
        return wait_for(lambda: frame_shown(display, process.pid)) - started, connected
    finally:
        log.close()
        game.end_processes([process.pid])
        process.wait()


def one_player(program, display, tmp):
    (player,) = players(program, display, tmp, 1, net=False)
    try:
        started = time.monotonic()
        player.run()
        return first_frame(display, player, started)
    finally:
        player.end()


def joining_and_hosting(program, display, tmp):
    host, joiner = players(program, display, tmp, 2, net=True)
    try:
        started = time.monotonic()
        host.run()
        hosting = wait_for(lambda: "Connected to local server" in host.said()) - started
        time.sleep(random.uniform(0, 1))  # any moment of the port's one-second wait
        started = time.monotonic()
        joiner.run()
        connected = wait_for(lambda: "Connected to 127.0.0.1" in joiner.said()) - started
        return hosting, connected, first_frame(display, joiner, started)
    finally:
        host.end()
        joiner.end()


def connect_alone(program, display, tmp):
    """The port's own -connect to a game waiting for players, without looking for it."""
    (host,) = players(program, display, tmp, 1, net=True)
    try:
        host.run()
        wait_for(lambda: "Connected to local server" in host.said())
        time.sleep(random.uniform(0, 1))
        return port_alone(display, tmp, "-connect", "127.0.0.1")
    finally:
        host.end()


def both_at_once(program, display, tmp):
    both = players(program, display, tmp, 2, net=True)
    try:
        started = time.monotonic()
        for player in both:
            player.run()
        return max(first_frame(display, player, started) for player in both)
    finally:
        for player in both:
            player.end()


def shown(name, values):
    ms = sorted(v * 1000 for v in values)
    print(f"{name:14} median {statistics.median(ms):6.0f} ms   (from {ms[0]:.0f} to {ms[-1]:.0f},"
          f" {len(ms)} runs)")


def main():
    args = sys.argv[1:]
    runs = 5
    if args[:1] == ["--runs"]:
        runs = int(args[1])
        args = args[2:]
    program = os.path.abspath(args[0] if args else os.path.join(HERE, "..", "build", "ravlo"))
    netns.enter_private_network()
    tmp = tempfile.mkdtemp(prefix="ravlo-netbench-")
    xserver = game.XServer()
    figures = {"port alone": [], "one player": [], "hosting": [], "connect alone": [],
               "joining": [], "port connected": [], "joiner connected": [], "both at once": []}
    try:
        for _ in range(runs):
            figures["port alone"].append(port_alone(xserver.display, tmp)[0])
            figures["one player"].append(one_player(program, xserver.display, tmp))
            hosting, connected, joining = joining_and_hosting(program, xserver.display, tmp)
            figures["hosting"].append(hosting)
            figures["joining"].append(joining)
            figures["joiner connected"].append(connected)
            frame, connected = connect_alone(program, xserver.display, tmp)
            figures["connect alone"].append(frame)
            figures["port connected"].append(connected)
            figures["both at once"].append(both_at_once(program, xserver.display, tmp))
    finally:
        xserver.close()
        subprocess.run(["rm", "-rf", tmp])
    load = os.getloadavg()[0]
    print(f"Run to the game's first frame, Chocolate Doom under Xvfb (load {load:.1f}):")
    for name, values in figures.items():
        shown(name, values)


if __name__ == "__main__":
    main()

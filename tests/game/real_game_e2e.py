"""The built program starts the real game: Chocolate Doom with freedoom1.wad, through a
wrapper of the user's own and through the one ravlo-gamedir makes.

Ravlo runs in a real terminal (tmux, 80 x 25) with its built-in interpreter (no COMSPEC),
in a game directory whose DOOM.EXE runs Chocolate Doom headless with a few switches of
the test's own appended, so that the game quits at once and leaves proof: the header of
the demo it records and its own report on standard output. The choices made through the
forms (fast monsters, turbo 150, E2M5, ULTRA-VIOLENCE, a WAD from a subdirectory) must
show up in what the game itself says it got; the WAD's DOS path must reach it as a host
path.

Run: python3 real_game_e2e.py path/to/ravlo
Exits 77 (skipped) when tmux, Chocolate Doom or freedoom1.wad is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import tmuxlib  # noqa: E402
import wad  # noqa: E402
from ravlo_e2e import click_on  # noqa: E402

# The built program: CTest names it; run by hand, the one of the default build.
GAMEDIR = os.environ.get("RAVLO_GAMEDIR") or os.path.join(HERE, "..", "..", "build", "ravlo-gamedir")
ENGINE = "/usr/games/chocolate-doom"
IWAD = "/usr/share/games/doom/freedoom1.wad"

# The game, headless, told to record a demo that ends before its first tic, with the
# configuration kept in the game directory. Its output is line-buffered so that nothing
# is lost when it ends by its own error exit ("Demo ... recorded").
DOOM_EXE = """#!/bin/sh
cd '{dir}'
printf '%s\\n' "$@" > received.txt
HOME='{dir}/home' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec timeout 60 \\
  stdbuf -oL {game} "$@" \\
  -record '{dir}/proof' -maxdemo 0 -nosfx -nomusic \\
  -config '{dir}/default.cfg' -extraconfig '{dir}/extra.cfg' >game-out.txt 2>game-err.txt
"""


def skip(reason):
    print(f"SKIP: {reason}", file=sys.stderr)
    sys.exit(tmuxlib.SKIP)


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def choose_and_run(session, extra_dos_path):
    s = session
    s.wait_for("Select Game:")
    s.send_keys("M-d")  # "&DOOM"
    s.wait_for("Starting for:")

    s.send_keys("M-o")  # "&Options"
    s.wait_for("[ ] Make Monsters shoot Fast")
    s.send_keys("M-t")
    s.wait_for("[X] Make Monsters shoot Fast")
    s.send_keys("M-b")  # "Set Tur&bo scale" opens the turbo dialog
    s.wait_for("Turbo Scale: 1%")
    s.send_keys("Tab", "End")  # from the finish button to the scroll bar, then to 255
    s.wait_for("Turbo Scale:  255%")
    s.send_keys("-N", "105", "Left")
    s.wait_for("Turbo Scale:  150%")
    s.send_keys("M-f")  # back to the options dialog
    s.wait_gone("Turbo Scale:")
    s.send_keys("M-f")
    s.wait_gone("Make Monsters shoot Fast")

    s.send_keys("M-m")  # "&Map"
    s.wait_for("The Shores of Hell")
    s.send_keys("M-t")
    click_on(s, "E2M5: Command Center")
    s.send_keys("M-f")
    s.wait_gone("E2M5: Command Center")

    s.send_keys("M-k")  # "S&kill"
    click_on(s, "ULTRA-VIOLENCE")
    s.send_keys("Tab", "Enter")  # from the list to the finish button
    s.wait_gone("ULTRA-VIOLENCE")

    s.send_keys("M-a")  # "&Add PWAD"
    s.wait_for("External WAD")
    click_on(s, "WADS")
    s.send_keys("Enter")
    click_on(s, "EXTRA.WAD")
    s.send_keys("M-c")  # "&C->"
    s.wait_for("..." + extra_dos_path[-18:])  # the first slot shows the path's end
    s.send_keys("M-f")
    s.wait_gone("External WAD")

    s.send_keys("M-d")  # "Run &DOOM"
    return s.wait_exit(timeout=60)


def main():
    tmuxlib.require_tmux()
    if not os.access(ENGINE, os.X_OK):
        skip(f"{ENGINE} is not installed (Debian package chocolate-doom)")
    if not os.path.exists(IWAD):
        skip(f"{IWAD} is not installed (Debian package freedoom)")
    for tool in ("stdbuf", "timeout"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (Debian package coreutils)")
    program = os.path.abspath(sys.argv[1])

    # The game as a wrapper of the user's own writes it, then through the one that
    # ravlo-gamedir makes. A short real path keeps the command within the interpreter's
    # limit.
    for through_gamedir in (False, True):
        game_dir = os.path.realpath(tempfile.mkdtemp(prefix="rg", dir="/tmp"))
        try:
            check(program, game_dir, through_gamedir)
        finally:
            shutil.rmtree(game_dir, ignore_errors=True)


def check(program, game_dir, through_gamedir):
    game = f"'{ENGINE}' -iwad '{IWAD}'"
    if through_gamedir:
        subprocess.run([GAMEDIR, "--port", ENGINE, "--doom", IWAD, game_dir], check=True,
                       stdout=subprocess.DEVNULL)
        os.rename(os.path.join(game_dir, "DOOM.EXE"), os.path.join(game_dir, "PORT.EXE"))
        game = f"'{game_dir}/PORT.EXE'"
    doom = os.path.join(game_dir, "DOOM.EXE")
    with open(doom, "w") as f:
        f.write(DOOM_EXE.format(dir=game_dir, game=game))
    os.chmod(doom, 0o755)
    with open(os.path.join(game_dir, "extra.cfg"), "w") as f:
        f.write("startup_delay 0\nshow_endoom 0\n")
    os.mkdir(os.path.join(game_dir, "WADS"))
    extra = os.path.join(game_dir, "WADS", "EXTRA.WAD")
    wad.write_pwad(extra, [("RAVLOTXT", b"a WAD from a subdirectory")])

    with tmuxlib.Session([program], cwd=game_dir) as s:  # no COMSPEC: the built-in interpreter
        status = choose_and_run(s, "C:" + extra.replace("/", "\\"))
        screen = s.capture()
        stty_restored = s.stty_after() == s.stty_before()

    out = read(os.path.join(game_dir, "game-out.txt"))
    report = (f"ravlo's exit status {status}; the game received:\n"
              + read(os.path.join(game_dir, "received.txt"))
              + "\nits output:\n" + out + read(os.path.join(game_dir, "game-err.txt"))
              + "\nlast screen:\n" + screen)
    failures = []
    if status != 0:
        failures.append("ravlo did not end with status 0")
    if not stty_restored:
        failures.append("the terminal's modes were not restored")

    # The game's own report of what it was told.
    for line in ("Development mode ON.", "turbo scale: 150%", f" adding {extra}"):
        if line not in out.split("\n"):
            failures.append(f"the game did not say {line!r}")
    if "startskill 3  deathmatch: 0  startmap: 5  startepisode: 2" not in out:
        failures.append("the game did not start at skill 4 (shown as 3), E2M5")

    # The demo header: version, skill - 1, episode, map, deathmatch, respawn, fast, nomonsters.
    try:
        with open(os.path.join(game_dir, "proof.lmp"), "rb") as f:
            header = f.read(8)
    except FileNotFoundError:
        header = b""
    if len(header) < 8:
        failures.append("the game recorded no demo")
    else:
        version, skill, episode, level, deathmatch, respawn, fast, nomonsters = header
        if version != 109:
            failures.append(f"demo version {version}, not 109")
        if (skill, episode, level) != (3, 2, 5):
            failures.append(f"demo skill-1/episode/map {(skill, episode, level)}, not (3, 2, 5)")
        if (deathmatch, respawn, nomonsters) != (0, 0, 0):
            failures.append("the demo shows deathmatch, respawn or no monsters")
        if fast == 0:
            failures.append("the demo does not show fast monsters")

    if failures:
        raise AssertionError("; ".join(failures) + "\n" + report)
    way = "ravlo-gamedir's wrapper" if through_gamedir else "a wrapper of the user's own"
    print(f"ok: through {way} the game reported E2M5, skill 4, fast, turbo 150, devparm "
          f"and {extra}")


if __name__ == "__main__":
    main()

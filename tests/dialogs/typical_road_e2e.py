"""The typical road typed into the built program in a real terminal (tmux, 80 x 25).

Alt plus the access keys, Tab, End, arrows, Enter and mouse clicks on list entries take the
program from the About window to the run button; COMSPEC names a stand-in interpreter that
records every command it is given, and the last one must be the game's command line.

Run: python3 typical_road_e2e.py path/to/ravlo (exits 77 when tmux is missing).
"""

import os
import stat
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

EXPECTED = "DOOM -WARP 2 5 -SKILL 4 -DEVPARM -FAST -TURBO  150 "

# A command interpreter stand-in: records "/C command" and carries out the bare directory
# listing and the deletion that the executable check needs; runs nothing else.
INTERPRETER = r"""#!/bin/sh
[ "$1" = "/C" ] || exit 2
printf '%s\n' "$2" >> '{record}'
case "$2" in
  "dir "*)
    set -f; set -- $2
    if [ -f "$2" ]; then printf '%s\r\n' "$2" > "$5"; else : > "$5"; fi ;;
  "del "*)
    rm -f -- "${{2#del }}" ;;
esac
exit 0
"""


def click_on(session, text):
    """Clicks the first cell of `text` where it stands on the screen."""
    session.wait_for(text)
    for y, line in enumerate(session.lines()):
        x = line.find(text)
        if x >= 0:
            session.click(x, y)
            return
    raise AssertionError(f"{text!r} is not on the screen")


def main():
    tmuxlib.require_tmux()
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as game_dir:
        open(os.path.join(game_dir, "DOOM.EXE"), "w").close()
        record = os.path.join(game_dir, "commands.txt")
        interpreter = os.path.join(game_dir, "stand-in-interpreter")
        with open(interpreter, "w") as f:
            f.write(INTERPRETER.format(record=record))
        os.chmod(interpreter, stat.S_IRWXU)

        with tmuxlib.Session([program], cwd=game_dir, env={"COMSPEC": interpreter}) as s:
            s.wait_for("Select Game:")
            s.send_keys("M-d")  # "&DOOM"
            s.wait_for("Starting for:")

            s.send_keys("M-o")  # "&Options"
            s.wait_for("[ ] Make Monsters shoot Fast")
            s.send_keys("M-t")
            s.wait_for("[X] Make Monsters shoot Fast")
            s.send_keys("M-b")  # "Set Tur&bo scale" opens the turbo dialog
            s.wait_for("Turbo Scale: 1%")
            s.send_keys("Tab", "End")  # from the finish button to the scroll bar
            s.wait_for("Turbo Scale:  255%")
            s.send_keys("-N", "105", "Left")
            s.wait_for("Turbo Scale:  150%")
            s.send_keys("M-f")  # back in the options dialog
            s.wait_gone("Turbo Scale:")
            s.wait_for("[X] Set Turbo scale")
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

            s.send_keys("M-d")  # "Run &DOOM"
            status = s.wait_exit()
            if status != 0:
                raise AssertionError(f"exit status {status}\n{s.capture()}")
            if s.stty_after() != s.stty_before():
                raise AssertionError("the terminal's modes were not restored")

        with open(record) as f:
            commands = f.read().split("\n")[:-1]
        if not commands or commands[-1] != EXPECTED:
            raise AssertionError(f"recorded {commands!r}, expected last {EXPECTED!r}")
    print("ok: " + EXPECTED)


if __name__ == "__main__":
    main()

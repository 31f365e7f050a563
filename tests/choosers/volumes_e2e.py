"""A USB stick mounted and taken away again while the built program runs in a real terminal
(tmux, 80 x 25), with the game run through a stand-in interpreter named by COMSPEC.

The stick (a tmpfs under /mnt) is mounted while the extra WAD dialog is hidden: shown again,
its drive list offers it, and its WAD is listed once it is chosen. Taken away while the
dialog is hidden again, the dialog comes back on the current drive and the game directory,
not on the drive that is gone with an empty list, and the game runs as usual. Taken away
while the dialog is up, the drive list's drop-down no longer offers it, and choosing from
it goes on as usual.

The mounts are made in a mount namespace of the test's own (unshare), so that nothing
outside it sees them; the test needs the superuser and unshare, and is skipped without.

Run: python3 volumes_e2e.py path/to/ravlo (exits 77 when tmux, the superuser or unshare is
missing).
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import ravlo_e2e  # noqa: E402

IN_NAMESPACE = "RAVLO_TEST_MOUNT_NAMESPACE"
STICK = "/mnt/STICK"


def mount_tmpfs(point):
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", point], check=True)


def dropped_drives(s):
    """The drive list's drop-down rows, opened with a click on its arrow and closed again."""
    ravlo_e2e.click_on(s, "\u25bc")
    s.wait_for("\u2502C:")
    rows = "\n".join(line[19:38] for line in s.lines()[3:9])  # below the drive list
    s.send_keys("Escape")
    return rows


def stick_comes_and_goes(program):
    with ravlo_e2e.game_directory("DOOM.EXE", "ONE.WAD") as game_dir:
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-a")  # "&Add PWAD"
            s.wait_for("ONE.WAD")
            if "D: [STICK]" in dropped_drives(s):
                raise AssertionError("a stick listed before it was mounted")
            s.send_keys("M-f")
            s.wait_gone("External WAD")

            mount_tmpfs(STICK)
            open(os.path.join(STICK, "STICK.WAD"), "w").close()
            s.send_keys("M-a")
            s.wait_for("External WAD")
            if "D: [STICK]" not in dropped_drives(s):
                raise AssertionError("the stick mounted while the dialog was hidden is not "
                                     "offered:\n" + s.capture())
            ravlo_e2e.click_on(s, "\u25bc")
            ravlo_e2e.click_on(s, "D: [STICK]")
            s.wait_for("STICK.WAD")
            s.send_keys("M-f")
            s.wait_gone("External WAD")

            subprocess.run(["umount", STICK], check=True)
            s.send_keys("M-a")
            s.wait_for("External WAD")
            # Back on the game directory of drive C:, its WAD listed.
            s.wait_for("ONE.WAD")
            s.wait_for(ravlo_e2e.dos_path(game_dir))
            if "D:" in s.lines()[2]:
                raise AssertionError("the drive that is gone is still shown:\n" + s.capture())
            s.send_keys("M-f")
            s.wait_gone("External WAD")
            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, "DOOM -DEVPARM ")
    print("ok: a stick mounted and taken away while the program runs")


def stick_taken_away_while_its_dialog_is_up(program):
    """The stick chosen with the keyboard (its row, the second, is the drop-down's choice),
    then taken away with the dialog still up: the drop-down opened again lists C: alone,
    and Enter there goes on, as does choosing C:."""
    with ravlo_e2e.game_directory("DOOM.EXE", "ONE.WAD") as game_dir:
        mount_tmpfs(STICK)
        with ravlo_e2e.start(program, game_dir) as s:
            ravlo_e2e.choose_doom(s)
            s.send_keys("M-a")
            s.wait_for("ONE.WAD")
            ravlo_e2e.click_on(s, "\u25bc")
            s.wait_for("D: [STICK]")
            s.send_keys("Down", "Enter")
            s.wait_for("D:\\")
            subprocess.run(["umount", STICK], check=True)
            ravlo_e2e.click_on(s, "\u25bc")
            s.wait_for("\u2502C:")
            s.send_keys("Enter")
            s.send_keys("M-f")
            s.wait_gone("External WAD")
            ravlo_e2e.run_doom(s)
        ravlo_e2e.expect_last_command(game_dir, "DOOM -DEVPARM ")
    print("ok: a stick taken away while its dialog is up")


def main():
    program = ravlo_e2e.program_under_test()
    if os.environ.get(IN_NAMESPACE) != "1":
        if os.geteuid() != 0:
            print("skipped: mounting needs the superuser")
            sys.exit(77)
        try:
            if subprocess.run(["unshare", "--mount", "true"]).returncode:
                print("skipped: no mount namespace here")
                sys.exit(77)
            result = subprocess.run(
                ["unshare", "--mount", "--propagation", "private", sys.executable,
                 os.path.abspath(__file__), program],
                env={**os.environ, IN_NAMESPACE: "1"})
        except FileNotFoundError:
            print("skipped: no unshare")
            sys.exit(77)
        sys.exit(result.returncode)
    # A fresh /mnt in this namespace alone, so that the stick's mount point is made nowhere
    # outside it.
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", "/mnt"]).returncode:
        print("skipped: no mounts here")
        sys.exit(77)
    os.makedirs(STICK)
    stick_comes_and_goes(program)
    stick_taken_away_while_its_dialog_is_up(program)


if __name__ == "__main__":
    main()

"""Two Ravlos saving the same remembered choices at once (--remember), their saves run into
each other by holding their system calls with strace: each process is stopped by a SIGSTOP
that strace delivers after its first fsync (its new file complete, not yet in place), or
held at its first write (its new file made and still empty), and let go by the test.

- A save still being written is never put in place by another: A has written and synced its
  file, B has only made its own, A puts its file in place and B dies. The state file then
  holds A's choices, never B's empty file.
- Two complete saves: the one put in place last is the state file, and each process is told
  the truth about its own ("saved").

Run: python3 remember_race_e2e.py path/to/ravlo_remember_saver (exits 77 without strace).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SAVER = os.path.abspath(sys.argv[1])
NAME = "coop"
GAME_DIRECTORY = "/games/doom"
HOLD_AFTER_FSYNC = ["-e", "trace=fsync", "-e", "signal=SIGSTOP",
                    "-e", "inject=fsync:signal=SIGSTOP:when=1"]
HOLD_AT_WRITE = ["-e", "trace=write", "-e", "inject=write:delay_enter=60000000:when=1"]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_until(condition, what, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.01)
    raise AssertionError(f"timed out waiting for {what}")


RUNNING = []  # every saver started, ended at the end of each case whatever happened


class Saver:
    """One save of GAME, under strace with `hold`, or plain without."""

    def __init__(self, state, game, hold=None):
        command = [SAVER, os.path.join(state, "ravlo"), GAME_DIRECTORY, NAME, game]
        # strace's account of the saver, where it says when the saver is stopped.
        self.log = tempfile.NamedTemporaryFile(prefix="strace-", suffix=".log")
        if hold:
            command = ["strace", "-qq", "-o", self.log.name, *hold, *command]
        # LeakSanitizer cannot work under ptrace.
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, env=env)
        self.traced = hold is not None
        RUNNING.append(self)

    def pid(self):
        """The saver's own process: strace's child, once it has one."""
        if not self.traced:
            return self.process.pid
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == self.process.pid:
                return int(entry)
        return None

    def stopped(self):
        """True once the saver is stopped by the SIGSTOP strace delivered (a traced process
        also stops briefly at every system call, which says nothing)."""
        with open(self.log.name) as f:
            return "--- stopped by SIGSTOP ---" in f.read()

    def go_on(self):
        os.kill(self.pid(), signal.SIGCONT)

    def kill(self):
        """The saver dies where it is held; strace, which may sit out its delay, with it."""
        os.kill(self.pid(), signal.SIGKILL)
        if self.traced:
            self.process.kill()
        self.process.wait(timeout=30)

    def said(self):
        out, _ = self.process.communicate(timeout=30)
        return self.process.returncode, out


def state_files(state):
    """The state file's text (None when there is none), and the names of the new files that
    saves made beside it, with their sizes."""
    directory = os.path.join(state, "ravlo")
    text = None
    beside = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if "~" in name:
            beside[name] = os.path.getsize(path)
        else:
            with open(path) as f:
                text = f.read()
    return text, beside


def game_of(text):
    games = [line[5:] for line in (text or "").splitlines() if line.startswith("game ")]
    return games[0] if games else None


def a_save_in_progress_is_never_put_in_place(state):
    check(Saver(state, "DOOM").said() == (0, "saved\n"), "the first save failed")
    a = Saver(state, "DOOM II", HOLD_AFTER_FSYNC)
    wait_until(a.stopped, "A to stop after its fsync")
    b = Saver(state, "DOOM", HOLD_AT_WRITE)
    # B has made its new file, still empty, and waits at its first write.
    wait_until(lambda: 0 in state_files(state)[1].values(), "B to make its new file")
    a.go_on()
    check(a.said() == (0, "saved\n"), "A, which put its complete file in place, was not told so")
    b.kill()
    text, _ = state_files(state)
    check(game_of(text) == "DOOM II",
          f"the state file does not hold A's choices after B died: {text!r}")


def the_last_complete_save_wins_and_each_is_told_the_truth(state):
    a = Saver(state, "DOOM", HOLD_AFTER_FSYNC)
    wait_until(a.stopped, "A to stop after its fsync")
    b = Saver(state, "DOOM II", HOLD_AFTER_FSYNC)
    wait_until(b.stopped, "B to stop after its fsync")
    a.go_on()
    check(a.said() == (0, "saved\n"), "A was not told that it saved")
    check(game_of(state_files(state)[0]) == "DOOM", "A's save is not in place")
    b.go_on()
    told = b.said()
    check(told == (0, "saved\n"), f"B, whose save is put in place last, was told {told!r}")
    text, beside = state_files(state)
    check(game_of(text) == "DOOM II", f"the state file is not B's save: {text!r}")
    check(not beside, f"files left beside the state file: {beside!r}")


def main():
    if shutil.which("strace") is None:
        print("skip: strace is not installed")
        sys.exit(77)
    for case in (a_save_in_progress_is_never_put_in_place,
                 the_last_complete_save_wins_and_each_is_told_the_truth):
        with tempfile.TemporaryDirectory() as state:
            try:
                case(state)
            finally:
                for saver in RUNNING:
                    if saver.process.poll() is None:
                        saver.kill()
                RUNNING.clear()
    print("ok: two saves at once")


if __name__ == "__main__":
    main()

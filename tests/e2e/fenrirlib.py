"""A program run under the Fenrir screen reader, with its speech written to a log, for the
end-to-end tests of what a blind user hears.

Fenrir (Debian's `fenrir`) runs in its PTY mode in a tmux pane (tmuxlib): its own terminal
emulator (Debian's python3-pyte, unpatched) reads the screen of the program it starts,
keys reach the program through it, and its speech goes to a script that appends each
utterance, as Fenrir hands it to a synthesiser, as one line of a log:

    import fenrirlib
    fenrirlib.require_fenrir()                    # exits 77 (skipped) without Fenrir
    with fenrirlib.Reader(["ravlo", "--screen-reader"], cwd=game_dir) as r:
        r.wait_heard(lambda line: "About" in line)  # the next utterance, once it is spoken
        r.session.send_keys("Tab")                  # the tmuxlib.Session in the pane
        print(r.next_heard())                       # what Fenrir says to that, as heard

Fenrir's settings are its own PTY settings but for the speech (the log), no sound, no remote
control, no promoted words, and the program to start in place of a shell. Its PTY keymap
takes a bare Escape for itself (it stops the speech); Tab, Enter and Alt+letter reach the
program. What is heard is the log's line without what a synthesiser leaves silent: the
box-drawing, shade and block glyphs, and the sentence marks that Fenrir keeps as pauses
where they stand alone ("," for a line break of the screen).
"""

from __future__ import annotations

import os
import re
import shlex
import shutil
import sys
import tempfile
import time

import tmuxlib

POLL_SECONDS = 0.02

SETTINGS = """\
[sound]
enabled=False
driver=dummyDriver

[speech]
enabled=True
driver=genericDriver
genericSpeechCommand={speak} fenrirText
autoReadIncoming=True
rate=0.5
pitch=0.5
capitalPitch=0.9
volume=1.0
fenrirMinVolume=0
fenrirMaxVolume=200
fenrirMinPitch=0
fenrirMaxPitch=99
fenrirMinRate=80
fenrirMaxRate=450

[braille]
enabled=False
driver=dummyDriver

[screen]
driver=ptyDriver
encoding=auto
screenUpdateDelay=0.05
suspendingScreen=
autodetectSuspendingScreen=False

[keyboard]
driver=ptyDriver
device=ALL
grabDevices=False
ignoreShortcuts=False
keyboardLayout=pty
charEcho=False
charDeleteEcho=True
wordEcho=False
interruptOnKeyPress=False
interruptOnKeyPressFilter=
doubleTapTimeout=0.2

[general]
debugLevel=0
debugMode=File
debugFile={directory}/fenrir-debug.log
punctuationProfile=default
punctuationLevel=some
respectPunctuationPause=True
newLinePause=True
numberOfClipboards=10
clipboardExportPath={directory}/clipboard
emoticons=True
fenrirKeys=KEY_KP0,KEY_META,KEY_INSERT
scriptKey=KEY_COMPOSE
timeFormat=%H:%M:%P
dateFormat=%A, %B %d, %Y
autoSpellCheck=False
spellCheckLanguage=en_US
scriptPath=/usr/share/fenrirscreenreader/scripts
commandPath=
attributeFormatString=Background fenrirBGColor,Foreground fenrirFGColor,fenrirUnderline,fenrirBold,fenrirBlink, Font fenrirFont,Fontsize fenrirFontSize
autoPresentIndent=False
hasAttributes=False
shell={shell}

[focus]
cursor=True
highlight=False

[remote]
enable=False
driver=dummyDriver

[barrier]
enabled=True
leftBarriers=│└┌─
rightBarriers=│┘┐─

[review]
lineBreak=True
endOfScreen=True
leaveReviewOnCursorChange=True
leaveReviewOnScreenChange=True

[promote]
enabled=False
inactiveTimeoutSec=120
list=

[time]
enabled=False
"""

# Each utterance, as Fenrir gives it to the synthesiser, one line of the log.
SPEAK = """#!/bin/sh
printf '%s\\n' "$1" >> {log}
"""

# The program Fenrir starts in place of a shell; its exit status is kept beside the log.
SHELL = """#!/bin/sh
cd {cwd} || exit 1
{command}
echo $? > {status}
"""

# What a synthesiser leaves silent: lines, shades and blocks (and the geometric shapes
# beside them), and a sentence mark that stands alone.
SILENT_GLYPHS = re.compile("[\u2500-\u25ff]")
PAUSE = re.compile(r"[.,;:!?]+")


def have_fenrir() -> bool:
    if shutil.which("fenrir") is None or not tmuxlib.have_tmux():
        return False
    try:
        import pyte  # noqa: F401
    except ImportError:
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import pyte  # noqa: F401
        except ImportError:
            return False
    return True


def require_fenrir() -> None:
    """Ends the test as skipped (exit 77) without Fenrir, its pyte or tmux."""
    if not have_fenrir():
        print("SKIP: needs fenrir, python3-pyte and tmux", file=sys.stderr)
        sys.exit(tmuxlib.SKIP)


def heard(utterance: str) -> str:
    """What a listener hears of an utterance from the log: its words, one blank apart."""
    words = SILENT_GLYPHS.sub(" ", utterance).split()
    return " ".join(word for word in words if not PAUSE.fullmatch(word))


class Reader:
    """`command` (a program and its arguments, started in `cwd` with `env` added) under
    Fenrir in a tmux pane of `width` x `height`."""

    def __init__(self, command, *, cwd: str, env: dict | None = None, width: int = 80,
                 height: int = 25) -> None:
        self.dir = tempfile.mkdtemp(prefix="ravlo-fenrir-")
        self.log = os.path.join(self.dir, "speech.log")
        self.status_file = os.path.join(self.dir, "status")
        q = shlex.quote
        speak = os.path.join(self.dir, "speak")
        shell = os.path.join(self.dir, "program")
        words = " ".join(q(word) for word in command)
        if env:
            words = "env " + " ".join(q(f"{k}={v}") for k, v in env.items()) + " " + words
        self._write(speak, SPEAK.format(log=q(self.log)), executable=True)
        self._write(shell, SHELL.format(cwd=q(cwd), command=words, status=q(self.status_file)),
                    executable=True)
        settings = os.path.join(self.dir, "settings.conf")
        self._write(settings, SETTINGS.format(speak=speak, shell=shell, directory=self.dir))
        open(self.log, "w").close()
        self.said = 0  # utterances taken so far by next_heard and wait_heard
        self.session = tmuxlib.Session(["fenrir", "-s", settings], cwd=cwd, width=width,
                                       height=height)

    @staticmethod
    def _write(path: str, text: str, executable: bool = False) -> None:
        with open(path, "w") as f:
            f.write(text)
        if executable:
            os.chmod(path, 0o755)

    def close(self) -> None:
        self.session.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self) -> "Reader":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def utterances(self) -> list[str]:
        """Everything Fenrir has said, in order, as the log has it."""
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read().split("\n")[:-1]

    def next_heard(self, timeout: float = 20.0) -> str:
        """The next utterance, as heard, once Fenrir has said it."""
        deadline = time.monotonic() + timeout
        while True:
            spoken = self.utterances()
            if len(spoken) > self.said:
                self.said += 1
                return heard(spoken[self.said - 1])
            if time.monotonic() > deadline:
                raise TimeoutError(f"Fenrir said nothing more after {spoken!r}; the pane "
                                   f"shows:\n{self.session.capture()}")
            time.sleep(POLL_SECONDS)

    def wait_heard(self, wanted, timeout: float = 20.0) -> list[str]:
        """Utterances, as heard, up to the first for which `wanted(heard)` holds; all of
        them, that one last."""
        passed = []
        deadline = time.monotonic() + timeout
        while True:
            try:
                passed.append(self.next_heard(max(0.1, deadline - time.monotonic())))
            except TimeoutError as error:
                raise TimeoutError(f"not heard; heard {passed!r}\n{error}") from None
            if wanted(passed[-1]):
                return passed

    def sync(self) -> None:
        """Waits until Fenrir has dealt with everything the program showed so far: it reads
        its clipboard (empty) after the screen's changes that came before, and everything it
        said until then is taken."""
        self.session.send_keys("C-F6")
        self.wait_heard(lambda said: said == "clipboard empty")

    def program_status(self, timeout: float = 20.0) -> int:
        """The program's exit status, once it has ended."""
        def read():
            try:
                with open(self.status_file) as f:
                    return f.read().strip() or None
            except FileNotFoundError:
                return None
        return int(self.session.wait_until(read, timeout, "the program under Fenrir to end"))

    def cursor_row(self) -> str:
        """The terminal's row that holds the cursor."""
        return self.session.lines()[self.session.cursor()[1]]

    def words_at_cursor_row(self) -> str:
        """The text of the terminal's row that holds the cursor, and of the rows under it up
        to a blank one: words that wrap go on there."""
        lines = self.session.lines()
        _, row, _ = self.session.cursor()
        text = []
        for line in lines[row:]:
            if not line.strip():
                break
            text.append(line.strip())
        return " ".join(text)

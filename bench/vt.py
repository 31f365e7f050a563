"""A small terminal emulator: enough of VT100/xterm to follow what a curses program draws.

It keeps the text, the colours and the attributes of every cell, the cursor and whether it
is shown, and understands what ncurses and dialog send to an xterm-256color terminal:
cursor addressing and relative moves, erase in line and display, insert and delete of
characters and lines, scroll regions, the repeat-character control, SGR, the DEC line
drawing set, UTF-8, the alternate screen and cursor save and restore. Sequences it does
not know are consumed and ignored, so a stray mode change never corrupts the screen.

It is ours rather than Debian's pyte (0.8) because the least-bytes count prices each
cell's SGR, and pyte keeps a colour as a name or an RGB string: 38;5;16, 48;5;0 and a
direct black come out alike, and 90-97 add bold: read back through xterm's palette,
Ravlo's first frame counts 5,282 bytes instead of 5,579. pyte also lacks the alternate
screen, the repeat control, scrolling up and down and the line drawing set in UTF-8
(dialog's boxes), raises on xterm's restore of its modes, which Ravlo sends, and shows the
text of a device control string. vt_test.py checks this emulator against pyte wherever
pyte follows a control.
"""

from __future__ import annotations

import codecs
from dataclasses import dataclass

# The DEC special graphics set, as ncurses uses it for box lines without UTF-8.
DEC_GRAPHICS = {
    "j": "┘", "k": "┐", "l": "┌", "m": "└", "n": "┼", "q": "─", "t": "├", "u": "┤",
    "v": "┴", "w": "┬", "x": "│", "a": "▒", "0": "█", "~": "·", "`": "◆", "f": "°",
    "g": "±", "h": "░", "y": "≤", "z": "≥", "{": "π", "|": "≠", "}": "£", ",": "←",
    "+": "→", ".": "↓", "-": "↑",
}


# Marks a direct colour (DIRECT | 0xRRGGBB) among the xterm indexes.
DIRECT = 1 << 24


@dataclass(frozen=True)
class Pen:
    """How a cell is drawn. Colours are xterm indexes (0-255), direct colours (DIRECT |
    0xRRGGBB), -1 the default."""

    fg: int = -1
    bg: int = -1
    bold: bool = False
    reverse: bool = False
    underline: bool = False


BLANK_PEN = Pen()


@dataclass
class Cell:
    char: str = " "
    pen: Pen = BLANK_PEN


@dataclass
class ScreenState:
    cells: list[list[Cell]]
    cursor_x: int = 0
    cursor_y: int = 0
    cursor_visible: bool = True


class Terminal:
    def __init__(self, columns: int = 80, rows: int = 25) -> None:
        self.columns = columns
        self.rows = rows
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self.main = self._blank_screen()
        self.alternate = self._blank_screen()
        self.screen = self.main
        self.pen = BLANK_PEN
        self.x = 0
        self.y = 0
        self.pending_wrap = False  # the cursor stands past the last column
        self.cursor_visible = True
        self.saved = (0, 0, BLANK_PEN)
        self.scroll_top = 0
        self.scroll_bottom = rows - 1
        self.g0_graphics = False
        self.g1_graphics = False
        self.shift_out = False
        self.last_char = " "
        self.bells = 0
        self._state = "text"
        self._sequence = ""

    # -- reading the screen ------------------------------------------------------------

    def row_text(self, y: int) -> str:
        return "".join(cell.char for cell in self.screen[y])

    def text(self) -> str:
        return "\n".join(self.row_text(y) for y in range(self.rows))

    def contains(self, needle: str) -> bool:
        return any(needle in self.row_text(y) for y in range(self.rows))

    def snapshot(self) -> ScreenState:
        return ScreenState(
            [[Cell(c.char, c.pen) for c in row] for row in self.screen],
            self.x,
            self.y,
            self.cursor_visible,
        )

    # -- feeding output ----------------------------------------------------------------

    def feed(self, data: bytes) -> None:
        for ch in self.decoder.decode(data):
            self._feed_char(ch)

    def _blank_screen(self) -> list[list[Cell]]:
        return [[Cell() for _ in range(self.columns)] for _ in range(self.rows)]

    def _feed_char(self, ch: str) -> None:
        state = self._state
        if state == "text":
            if ch == "\x1b":
                self._state = "escape"
                self._sequence = ""
            elif ch < " " or ch == "\x7f":
                self._control(ch)
            else:
                self._print(ch)
        elif state == "escape":
            self._escape(ch)
        elif state == "csi":
            if "\x40" <= ch <= "\x7e":
                self._state = "text"
                self._csi(self._sequence, ch)
            elif ch == "\x1b":  # a broken sequence: start again
                self._state = "escape"
                self._sequence = ""
            else:
                self._sequence += ch
        elif state == "string":  # OSC, DCS and the like: up to BEL or ESC \
            if ch == "\x07":
                self._state = "text"
            elif ch == "\x1b":
                self._state = "string_escape"
        elif state == "string_escape":
            self._state = "text" if ch == "\\" else "string"
        elif state == "charset":
            graphics = ch == "0"
            if self._sequence == "(":
                self.g0_graphics = graphics
            elif self._sequence == ")":
                self.g1_graphics = graphics
            self._state = "text"
        elif state == "skip_one":
            self._state = "text"

    def _control(self, ch: str) -> None:
        if ch == "\r":
            self.x = 0
            self.pending_wrap = False
        elif ch in "\n\x0b\x0c":
            self._line_feed()
        elif ch == "\b":
            self.x = max(0, self.x - 1)
            self.pending_wrap = False
        elif ch == "\t":
            self.x = min(self.columns - 1, (self.x // 8 + 1) * 8)
            self.pending_wrap = False
        elif ch == "\x07":
            self.bells += 1
        elif ch == "\x0e":
            self.shift_out = True
        elif ch == "\x0f":
            self.shift_out = False

    def _escape(self, ch: str) -> None:
        self._state = "text"
        if ch == "[":
            self._state = "csi"
            self._sequence = ""
        elif ch in "]PX^_":
            self._state = "string"
        elif ch in "()*+":
            self._state = "charset"
            self._sequence = ch
        elif ch == "7":
            self.saved = (self.x, self.y, self.pen)
        elif ch == "8":
            self.x, self.y, self.pen = self.saved
            self.pending_wrap = False
        elif ch == "D":
            self._line_feed()
        elif ch == "E":
            self.x = 0
            self._line_feed()
        elif ch == "M":
            self._reverse_index()
        elif ch == "c":
            self.__init__(self.columns, self.rows)
        elif ch in "#%":
            self._state = "skip_one"
        # ESC = and ESC > (keypad modes) and anything else: nothing to draw.

    def _print(self, ch: str) -> None:
        graphics = self.g1_graphics if self.shift_out else self.g0_graphics
        if graphics:
            ch = DEC_GRAPHICS.get(ch, ch)
        if self.pending_wrap:
            self.x = 0
            self._line_feed()
        self.screen[self.y][self.x] = Cell(ch, self.pen)
        self.last_char = ch
        if self.x == self.columns - 1:
            self.pending_wrap = True
        else:
            self.x += 1

    def _line_feed(self) -> None:
        self.pending_wrap = False
        if self.y == self.scroll_bottom:
            self._scroll_up(self.scroll_top, self.scroll_bottom, 1)
        elif self.y < self.rows - 1:
            self.y += 1

    def _reverse_index(self) -> None:
        if self.y == self.scroll_top:
            self._scroll_down(self.scroll_top, self.scroll_bottom, 1)
        elif self.y > 0:
            self.y -= 1

    def _blank_cell(self) -> Cell:
        # Erasing paints with the current background, as xterm does.
        return Cell(" ", Pen(bg=self.pen.bg) if self.pen.bg != -1 else BLANK_PEN)

    def _scroll_up(self, top: int, bottom: int, n: int) -> None:
        for _ in range(min(n, bottom - top + 1)):
            del self.screen[top]
            self.screen.insert(bottom, [self._blank_cell() for _ in range(self.columns)])

    def _scroll_down(self, top: int, bottom: int, n: int) -> None:
        for _ in range(min(n, bottom - top + 1)):
            del self.screen[bottom]
            self.screen.insert(top, [self._blank_cell() for _ in range(self.columns)])

    def _erase(self, y: int, start: int, end: int) -> None:
        row = self.screen[y]
        for x in range(max(0, start), min(self.columns, end)):
            row[x] = self._blank_cell()

    def _csi(self, body: str, final: str) -> None:
        private = body[:1] if body[:1] in "?>=<" else ""
        if private:
            body = body[1:]
        if any(c in " !\"#$%&'" for c in body):  # intermediate bytes: modes we do not keep
            return
        params = [int(p) if p.isdigit() else 0 for p in body.split(";")] if body else []

        def arg(i: int, default: int = 1) -> int:
            value = params[i] if i < len(params) else 0
            return value if value else default

        if private == "?":
            if final in "hl":
                self._private_modes(params, final == "h")
            return
        if private:
            return
        self.pending_wrap = self.pending_wrap and final in "m"
        if final in "Hf":
            self.y = min(self.rows - 1, arg(0) - 1)
            self.x = min(self.columns - 1, arg(1) - 1)
        elif final == "A":
            self.y = max(0, self.y - arg(0))
        elif final in "Be":
            self.y = min(self.rows - 1, self.y + arg(0))
        elif final in "Ca":
            self.x = min(self.columns - 1, self.x + arg(0))
        elif final == "D":
            self.x = max(0, self.x - arg(0))
        elif final == "E":
            self.y = min(self.rows - 1, self.y + arg(0))
            self.x = 0
        elif final == "F":
            self.y = max(0, self.y - arg(0))
            self.x = 0
        elif final in "G`":
            self.x = min(self.columns - 1, arg(0) - 1)
        elif final == "d":
            self.y = min(self.rows - 1, arg(0) - 1)
        elif final == "J":
            mode = arg(0, 0)
            if mode == 0:
                self._erase(self.y, self.x, self.columns)
                for y in range(self.y + 1, self.rows):
                    self._erase(y, 0, self.columns)
            elif mode == 1:
                self._erase(self.y, 0, self.x + 1)
                for y in range(self.y):
                    self._erase(y, 0, self.columns)
            else:
                for y in range(self.rows):
                    self._erase(y, 0, self.columns)
        elif final == "K":
            mode = arg(0, 0)
            if mode == 0:
                self._erase(self.y, self.x, self.columns)
            elif mode == 1:
                self._erase(self.y, 0, self.x + 1)
            else:
                self._erase(self.y, 0, self.columns)
        elif final == "X":
            self._erase(self.y, self.x, self.x + arg(0))
        elif final == "@":
            row = self.screen[self.y]
            for _ in range(min(arg(0), self.columns - self.x)):
                row.insert(self.x, self._blank_cell())
                row.pop()
        elif final == "P":
            row = self.screen[self.y]
            for _ in range(min(arg(0), self.columns - self.x)):
                row.pop(self.x)
                row.append(self._blank_cell())
        elif final == "L":
            if self.scroll_top <= self.y <= self.scroll_bottom:
                self._scroll_down(self.y, self.scroll_bottom, arg(0))
        elif final == "M":
            if self.scroll_top <= self.y <= self.scroll_bottom:
                self._scroll_up(self.y, self.scroll_bottom, arg(0))
        elif final == "S":
            self._scroll_up(self.scroll_top, self.scroll_bottom, arg(0))
        elif final == "T":
            self._scroll_down(self.scroll_top, self.scroll_bottom, arg(0))
        elif final == "b":
            for _ in range(arg(0)):
                self._print(self.last_char)
        elif final == "r":
            top, bottom = arg(0) - 1, arg(1, self.rows) - 1
            if 0 <= top < bottom < self.rows:
                self.scroll_top, self.scroll_bottom = top, bottom
                self.x = self.y = 0
        elif final == "m":
            self._sgr(params or [0])
        elif final == "s":
            self.saved = (self.x, self.y, self.pen)
        elif final == "u":
            self.x, self.y, self.pen = self.saved

    def _private_modes(self, params: list[int], on: bool) -> None:
        for mode in params:
            if mode == 25:
                self.cursor_visible = on
            elif mode in (47, 1047, 1049):
                target = self.alternate if on else self.main
                if mode == 1049 and on:
                    self.saved = (self.x, self.y, self.pen)
                    self.alternate = self._blank_screen()
                    target = self.alternate
                self.screen = target
                if mode == 1049 and not on:
                    self.x, self.y, self.pen = self.saved

    def _sgr(self, params: list[int]) -> None:
        pen = self.pen
        fg, bg, bold, reverse, underline = pen.fg, pen.bg, pen.bold, pen.reverse, pen.underline
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                fg, bg, bold, reverse, underline = -1, -1, False, False, False
            elif p == 1:
                bold = True
            elif p == 4:
                underline = True
            elif p == 7:
                reverse = True
            elif p == 22:
                bold = False
            elif p == 24:
                underline = False
            elif p == 27:
                reverse = False
            elif 30 <= p <= 37:
                fg = p - 30
            elif 90 <= p <= 97:
                fg = p - 90 + 8
            elif p == 39:
                fg = -1
            elif 40 <= p <= 47:
                bg = p - 40
            elif 100 <= p <= 107:
                bg = p - 100 + 8
            elif p == 49:
                bg = -1
            elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                if p == 38:
                    fg = params[i + 2]
                else:
                    bg = params[i + 2]
                i += 2
            elif p in (38, 48) and i + 4 < len(params) and params[i + 1] == 2:
                r, g, b = params[i + 2:i + 5]
                colour = DIRECT | r << 16 | g << 8 | b
                if p == 38:
                    fg = colour
                else:
                    bg = colour
                i += 4
            i += 1
        self.pen = Pen(fg, bg, bold, reverse, underline)


# -- the least output that turns one screen into another --------------------------------


def _csi_length(params: str, final: str = "m") -> int:
    return 2 + len(params) + len(final)


def _count(n: int) -> str:
    return "" if n == 1 else str(n)


def _cup_length(x: int, y: int) -> int:
    """ESC[row;colH with the parameters that are 1 left out."""
    if x == 0:
        return _csi_length(str(y + 1) if y else "", "H")
    return _csi_length(f"{y + 1 if y else ''};{x + 1}", "H")


def move_length(from_x: int, from_y: int, x: int, y: int, row: list | None = None,
                pen: "Pen | None" = None) -> int:
    """The fewest bytes that take the cursor from one cell to another: a cursor address, a
    column or row address, relative moves, backspaces, a carriage return, a CR LF to the
    next row, or (when `row` and `pen` are given) rewriting the cells in between that
    already show what they would be written with."""
    if (from_x, from_y) == (x, y):
        return 0
    moves = [_cup_length(x, y)]

    def along_row(start: int) -> list[int]:
        options = [_csi_length(str(x + 1), "G")]
        if x > start:
            options.append(_csi_length(_count(x - start), "C"))
            between = row[start:x] if row is not None else None
            if between is not None and all(c.pen == pen for c in between):
                options.append(sum(len(c.char.encode()) for c in between))
        elif x < start:
            options += [_csi_length(_count(start - x), "D"), start - x]
        else:
            options.append(0)
        return options

    if from_y == y:
        moves += along_row(from_x)
        moves.append(1 + min(along_row(0)))  # CR first
    if from_x == x:
        moves.append(_csi_length(str(y + 1), "d"))
        moves.append(_csi_length(_count(abs(y - from_y)), "B" if y > from_y else "A"))
    if y == from_y + 1:
        moves.append(2 + min(along_row(0)))  # CR LF
    return min(moves)


def _colour_params(colour: int, base: int, bright_base: int, extended: int) -> str:
    if colour < 0:
        return str(base + 9)
    if colour < 8:
        return str(base + colour)
    if colour < 16:
        return str(bright_base + colour - 8)
    if colour & DIRECT:
        return f"{extended};2;{colour >> 16 & 0xFF};{colour >> 8 & 0xFF};{colour & 0xFF}"
    return f"{extended};5;{colour}"


def sgr_change_length(old: Pen, new: Pen) -> int:
    """Bytes of the shortest single SGR that takes `old` to `new` (0 when equal)."""
    if old == new:
        return 0
    parts = []
    if old.fg != new.fg:
        parts.append(_colour_params(new.fg, 30, 90, 38))
    if old.bg != new.bg:
        parts.append(_colour_params(new.bg, 40, 100, 48))
    for flag, on, off in (("bold", "1", "22"), ("reverse", "7", "27"), ("underline", "4", "24")):
        if getattr(old, flag) != getattr(new, flag):
            parts.append(on if getattr(new, flag) else off)
    changed = _csi_length(";".join(parts))
    # A reset followed by what the new pen has set may be shorter.
    fresh = []
    if new.fg >= 0:
        fresh.append(_colour_params(new.fg, 30, 90, 38))
    if new.bg >= 0:
        fresh.append(_colour_params(new.bg, 40, 100, 48))
    fresh += [on for flag, on in (("bold", "1"), ("reverse", "7"), ("underline", "4"))
              if getattr(new, flag)]
    reset = _csi_length(";".join(["0"] + fresh))
    return min(changed, reset)


def minimum_update_bytes(before: ScreenState, after: ScreenState, pen: Pen = BLANK_PEN) -> int:
    """A lower bound for the bytes a terminal needs to go from `before` to `after`.

    Every changed cell is written once in its glyph's UTF-8 bytes; reaching it costs
    nothing when it follows the cell just written, else the cheapest move (move_length); a
    change of colour or attribute costs its shortest SGR. The cursor ends where `after` has it,
    shown or hidden as `after` says: a hidden cursor's place counts too (a screen reader
    follows it). `pen` is the rendition the terminal holds at the start.
    """
    total = 0
    cursor_x, cursor_y = before.cursor_x, before.cursor_y
    current = pen
    columns = len(after.cells[0])
    for y, (old_row, new_row) in enumerate(zip(before.cells, after.cells)):
        for x, (old, new) in enumerate(zip(old_row, new_row)):
            if old.char == new.char and old.pen == new.pen:
                continue
            total += move_length(cursor_x, cursor_y, x, y, new_row, current)
            total += sgr_change_length(current, new.pen)
            current = new.pen
            total += len(new.char.encode())
            cursor_x, cursor_y = x + 1, y
            if cursor_x == columns:
                cursor_x, cursor_y = 0, y + 1
    total += move_length(cursor_x, cursor_y, after.cursor_x, after.cursor_y)
    if after.cursor_visible != before.cursor_visible:
        total += len("\x1b[?25h")
    return total


def changed_cells(before: ScreenState, after: ScreenState) -> int:
    return sum(
        1
        for old_row, new_row in zip(before.cells, after.cells)
        for old, new in zip(old_row, new_row)
        if old.char != new.char or old.pen != new.pen
    )

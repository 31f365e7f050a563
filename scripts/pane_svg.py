#!/usr/bin/env python3
"""Turns a terminal screen captured by `tmux capture-pane -p -e` into cells, and cells into
an SVG picture in the VGA text-mode colours.

    tmux capture-pane -p -e -t PANE | python3 scripts/pane_svg.py [COLUMNS ROWS] > screen.svg

As a module: `cells(capture, columns, rows)` gives the screen as rows of `Cell`s (what
tests compare), `svg(rows_of_cells)` the picture.

The capture is read as one stream: tmux spells each line's attributes relative to where the
line before it ended. The terminal's own sixteen colours and the 256-colour table are shown
as the VGA palette and the xterm table; direct colours as they are. Line-drawing characters
sent through the alternate character set (Shift Out ... Shift In) become their Unicode
equivalents.
"""

from __future__ import annotations

import re
import sys
from dataclasses import dataclass, replace
from html import escape

# The VGA palette in ANSI order (black, red, green, yellow/brown, blue, magenta, cyan, white,
# then the bright ones).
ANSI_VGA = [0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
            0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF]
DEFAULT_FG = ("ansi", 7)
DEFAULT_BG = ("ansi", 0)

# The VT100 line-drawing set: the character a terminal is sent, and what it shows.
LINE_DRAWING = dict(zip("jklmnqtuvwxa0,+-.~`fgyz{|}",
                        "┘┐┌└┼─├┤┴┬│▒█←→↑↓·◆°±≤≥π≠£"))

CELL_WIDTH, CELL_HEIGHT = 9, 16  # the VGA text mode's character cell, in pixels


@dataclass(frozen=True)
class Cell:
    glyph: str = " "
    fg: tuple = DEFAULT_FG  # ("ansi", n), ("256", n) or ("rgb", 0xRRGGBB)
    bg: tuple = DEFAULT_BG
    bold: bool = False
    reverse: bool = False


def _apply_sgr(pen: Cell, parameters: str) -> Cell:
    codes = [int(p) if p else 0 for p in parameters.split(";")] if parameters else [0]
    i = 0
    while i < len(codes):
        code = codes[i]
        if code == 0:
            pen = replace(Cell(), glyph=pen.glyph)
        elif code == 1:
            pen = replace(pen, bold=True)
        elif code == 22:
            pen = replace(pen, bold=False)
        elif code == 7:
            pen = replace(pen, reverse=True)
        elif code == 27:
            pen = replace(pen, reverse=False)
        elif 30 <= code <= 37:
            pen = replace(pen, fg=("ansi", code - 30))
        elif 90 <= code <= 97:
            pen = replace(pen, fg=("ansi", code - 90 + 8))
        elif 40 <= code <= 47:
            pen = replace(pen, bg=("ansi", code - 40))
        elif 100 <= code <= 107:
            pen = replace(pen, bg=("ansi", code - 100 + 8))
        elif code == 39:
            pen = replace(pen, fg=DEFAULT_FG)
        elif code == 49:
            pen = replace(pen, bg=DEFAULT_BG)
        elif code in (38, 48) and i + 1 < len(codes):
            if codes[i + 1] == 5 and i + 2 < len(codes):
                colour = ("256", codes[i + 2])
                i += 2
            elif codes[i + 1] == 2 and i + 4 < len(codes):
                r, g, b = codes[i + 2:i + 5]
                colour = ("rgb", r << 16 | g << 8 | b)
                i += 4
            else:
                colour = DEFAULT_FG if code == 38 else DEFAULT_BG
            pen = replace(pen, **{"fg" if code == 38 else "bg": colour})
        i += 1
    return pen


_TOKEN = re.compile(r"\x1b\[([0-9;]*)m|\x1b\([0B]|\x1b.|[\x0e\x0f\n]|[^\x1b\x0e\x0f\n]")


def cells(capture: str, columns: int = 80, rows: int = 25) -> list[list[Cell]]:
    """The screen of a `capture-pane -p -e` capture as `rows` lists of `columns` cells."""
    screen = [[Cell() for _ in range(columns)] for _ in range(rows)]
    pen = Cell()
    drawing = False
    x = y = 0
    for match in _TOKEN.finditer(capture):
        token = match.group(0)
        if match.group(1) is not None or token == "\x1b[m":
            pen = _apply_sgr(pen, match.group(1) or "")
        elif token in ("\x0e", "\x1b(0"):
            drawing = True
        elif token in ("\x0f", "\x1b(B"):
            drawing = False
        elif token == "\n":
            x, y = 0, y + 1
        elif token.startswith("\x1b"):
            continue
        else:
            glyph = LINE_DRAWING.get(token, token) if drawing else token
            if y < rows and x < columns:
                screen[y][x] = replace(pen, glyph=glyph)
            x += 1
    return screen


def _table_256(n: int) -> int:
    if n < 16:
        return ANSI_VGA[n]
    if n >= 232:
        grey = 8 + 10 * (n - 232)
        return grey << 16 | grey << 8 | grey
    levels = (0, 95, 135, 175, 215, 255)
    n -= 16
    return levels[n // 36] << 16 | levels[n // 6 % 6] << 8 | levels[n % 6]


def rgb(colour: tuple, bold: bool = False) -> int:
    kind, value = colour
    if kind == "rgb":
        return value
    if kind == "256":
        return _table_256(value)
    # On an 8-colour terminal a bold foreground is the bright colour.
    return ANSI_VGA[value + 8 if bold and value < 8 else value]


def shown_colours(cell: Cell) -> tuple[int, int]:
    fg, bg = rgb(cell.fg, cell.bold), rgb(cell.bg)
    return (bg, fg) if cell.reverse else (fg, bg)


def svg(screen: list[list[Cell]], title: str = "") -> str:
    """An SVG picture of the cells, one VGA character cell (9 x 16 pixels) per cell."""
    rows, columns = len(screen), len(screen[0]) if screen else 0
    width, height = columns * CELL_WIDTH, rows * CELL_HEIGHT
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans Mono, Consolas, '
           f'monospace" font-size="15">']
    if title:
        out.append(f"<title>{escape(title)}</title>")
    out.append(f'<rect width="{width}" height="{height}" fill="#000000"/>')
    for y, line in enumerate(screen):
        colours = [shown_colours(cell) for cell in line]
        # Backgrounds: one rectangle per run of one colour.
        x = 0
        while x < columns:
            end = x
            while end < columns and colours[end][1] == colours[x][1]:
                end += 1
            if colours[x][1] != 0:
                out.append(f'<rect x="{x * CELL_WIDTH}" y="{y * CELL_HEIGHT}" '
                           f'width="{(end - x) * CELL_WIDTH}" height="{CELL_HEIGHT}" '
                           f'fill="#{colours[x][1]:06X}"/>')
            x = end
        # Glyphs: a full block is its cell filled; the rest is text, each glyph placed on
        # its own cell, one text element per run of one colour.
        x = 0
        while x < columns:
            glyph = line[x].glyph
            if glyph == " ":
                x += 1
                continue
            if glyph == "█":
                out.append(f'<rect x="{x * CELL_WIDTH}" y="{y * CELL_HEIGHT}" '
                           f'width="{CELL_WIDTH}" height="{CELL_HEIGHT}" '
                           f'fill="#{colours[x][0]:06X}"/>')
                x += 1
                continue
            end = x
            while (end < columns and line[end].glyph not in (" ", "█")
                   and colours[end][0] == colours[x][0]):
                end += 1
            positions = " ".join(str(column * CELL_WIDTH) for column in range(x, end))
            text = escape("".join(cell.glyph for cell in line[x:end]))
            out.append(f'<text x="{positions}" y="{y * CELL_HEIGHT + 12}" '
                       f'fill="#{colours[x][0]:06X}">{text}</text>')
            x = end
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv: list[str]) -> int:
    columns, rows = (int(argv[1]), int(argv[2])) if len(argv) > 2 else (80, 25)
    sys.stdout.write(svg(cells(sys.stdin.read(), columns, rows)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

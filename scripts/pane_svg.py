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

# Box-drawing glyphs as their arms (up, right, down, left): 0 none, 1 single, 2 double. They
# are drawn as lines, so that neighbouring cells join whatever the font.
_ARMS = {
    "─": (0, 1, 0, 1), "│": (1, 0, 1, 0), "┌": (0, 1, 1, 0), "┐": (0, 0, 1, 1),
    "└": (1, 1, 0, 0), "┘": (1, 0, 0, 1), "├": (1, 1, 1, 0), "┤": (1, 0, 1, 1),
    "┬": (0, 1, 1, 1), "┴": (1, 1, 0, 1), "┼": (1, 1, 1, 1),
    "═": (0, 2, 0, 2), "║": (2, 0, 2, 0), "╔": (0, 2, 2, 0), "╗": (0, 0, 2, 2),
    "╚": (2, 2, 0, 0), "╝": (2, 0, 0, 2), "╠": (2, 2, 2, 0), "╣": (2, 0, 2, 2),
    "╦": (0, 2, 2, 2), "╩": (2, 2, 0, 2), "╬": (2, 2, 2, 2),
}
# Shades as how much of the cell the foreground covers; blocks as the part of the cell they
# fill (x, y, width, height in cells); the triangles as polygons in cell units.
_SHADES = {"░": 0.25, "▒": 0.5, "▓": 0.75}
# The dots of the light and medium shades, as the VGA font draws them: (x, y) in a tile of
# 4 x 2 pixels.
_SHADE_DOTS = {"░": ((0, 0), (2, 1)), "▒": ((0, 0), (2, 0), (1, 1), (3, 1))}
_BLOCKS = {"█": (0, 0, 1, 1), "▀": (0, 0, 1, 0.5), "▄": (0, 0.5, 1, 0.5),
           "▌": (0, 0, 0.5, 1), "▐": (0.5, 0, 0.5, 1), "■": (0.2, 0.35, 0.6, 0.35)}
_TRIANGLES = {"▲": ((0.5, 0.25), (0.9, 0.75), (0.1, 0.75)),
              "▼": ((0.1, 0.25), (0.9, 0.25), (0.5, 0.75)),
              "►": ((0.15, 0.2), (0.85, 0.5), (0.15, 0.8)),
              "◄": ((0.85, 0.2), (0.15, 0.5), (0.85, 0.8))}
_GAP = 2  # half the distance between the two lines of a double line, in pixels


def _box_lines(arms, left, top):
    """The line segments ((x1, y1), (x2, y2)) of a box-drawing glyph in the cell at left, top."""
    cx, cy = left + CELL_WIDTH / 2, top + CELL_HEIGHT / 2
    up, right, down, left_arm = arms
    ends = {"up": (cx, top), "right": (left + CELL_WIDTH, cy), "down": (cx, top + CELL_HEIGHT),
            "left": (left, cy)}
    segments = []
    for name, weight in (("up", up), ("right", right), ("down", down), ("left", left_arm)):
        end = ends[name]
        if weight == 1:
            segments.append(((cx, cy), end))
            continue
        if weight != 2:
            continue
        vertical = name in ("up", "down")
        for side in (-1, 1):
            # A line on the side where another arm joins stops short of the middle (inside
            # the corner); on the open side it goes past it (outside the corner).
            neighbour = (left_arm if side < 0 else right) if vertical else \
                (up if side < 0 else down)
            reach = _GAP if neighbour else -_GAP
            if vertical:
                x = cx + side * _GAP
                start_y = cy + (reach if name == "down" else -reach)
                segments.append(((x, start_y), (x, end[1])))
            else:
                y = cy + side * _GAP
                start_x = cx + (reach if name == "right" else -reach)
                segments.append(((start_x, y), (end[0], y)))
    return segments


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


def _shade_fill(glyph: str, fg: int, patterns: dict) -> str:
    """The fill of a shaded cell: its pattern of dots, defined once per shade and colour."""
    if glyph not in _SHADE_DOTS:
        return f'#{fg:06X}" fill-opacity="{_SHADES[glyph]}'
    name = f"shade{len(_SHADE_DOTS[glyph])}-{fg:06X}"
    if name not in patterns:
        dots = "".join(f'<rect x="{x}" y="{y}" width="1" height="1" fill="#{fg:06X}"/>'
                       for x, y in _SHADE_DOTS[glyph])
        patterns[name] = (f'<pattern id="{name}" width="4" height="2" '
                          f'patternUnits="userSpaceOnUse">{dots}</pattern>')
    return f"url(#{name})"


def _drawn(glyph: str) -> bool:
    return glyph in _ARMS or glyph in _SHADES or glyph in _BLOCKS or glyph in _TRIANGLES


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
    patterns = {}  # the shades' dot patterns, by name, written at the end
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
        # Glyphs: lines, shades, blocks and triangles drawn, the rest as text, each glyph
        # placed on its own cell, one element per run of one colour.
        lines = {}
        x = 0
        while x < columns:
            glyph, fg = line[x].glyph, colours[x][0]
            left, top = x * CELL_WIDTH, y * CELL_HEIGHT
            if glyph in _ARMS:
                path = lines.setdefault(fg, [])
                for (x1, y1), (x2, y2) in _box_lines(_ARMS[glyph], left, top):
                    path.append(f"M{x1:g} {y1:g}L{x2:g} {y2:g}")
            elif glyph in _SHADES:  # one rectangle for a run of one shade in one colour
                end = x
                while end < columns and line[end].glyph == glyph and colours[end][0] == fg:
                    end += 1
                out.append(f'<rect x="{left}" y="{top}" width="{(end - x) * CELL_WIDTH}" '
                           f'height="{CELL_HEIGHT}" fill="{_shade_fill(glyph, fg, patterns)}"/>')
                x = end
                continue
            elif glyph in _BLOCKS:
                bx, by, bw, bh = _BLOCKS[glyph]
                out.append(f'<rect x="{left + bx * CELL_WIDTH:g}" y="{top + by * CELL_HEIGHT:g}" '
                           f'width="{bw * CELL_WIDTH:g}" height="{bh * CELL_HEIGHT:g}" '
                           f'fill="#{fg:06X}"/>')
            elif glyph in _TRIANGLES:
                points = " ".join(f"{left + px * CELL_WIDTH:g},{top + py * CELL_HEIGHT:g}"
                                  for px, py in _TRIANGLES[glyph])
                out.append(f'<polygon points="{points}" fill="#{fg:06X}"/>')
            elif glyph != " ":
                end = x
                while (end < columns and colours[end][0] == fg and line[end].glyph != " "
                       and not _drawn(line[end].glyph)):
                    end += 1
                positions = " ".join(str(column * CELL_WIDTH) for column in range(x, end))
                text = escape("".join(cell.glyph for cell in line[x:end]))
                out.append(f'<text x="{positions}" y="{top + 12}" fill="#{fg:06X}">{text}</text>')
                x = end
                continue
            x += 1
        for fg, path in lines.items():
            out.append(f'<path d="{"".join(path)}" stroke="#{fg:06X}" stroke-width="1.5" '
                       f'stroke-linecap="square" fill="none"/>')
    if patterns:
        out.append("<defs>" + "".join(patterns.values()) + "</defs>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv: list[str]) -> int:
    columns, rows = (int(argv[1]), int(argv[2])) if len(argv) > 2 else (80, 25)
    sys.stdout.write(svg(cells(sys.stdin.read(), columns, rows)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""scripts/pane_svg.py: a `tmux capture-pane -e` capture read back as cells, and the cells
drawn as an SVG picture in the VGA colours."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts"))
import pane_svg  # noqa: E402


class PaneSvgTest(unittest.TestCase):
    def test_colours_attributes_and_line_drawing_are_read_as_the_terminal_shows_them(self):
        capture = ("\x1b[93m\x1b[44mY\x1b[38;5;124mr\x1b[38;2;0;0;170m\x1b[48;2;170;170;170mb"
                   "\x1b[0;7m!\n"
                   "\x0elqk\x0f\x1b[0;1;30mx\x1b[7m\x1b[39;49mz\n")
        screen = pane_svg.cells(capture, 6, 3)
        shown = [[(pane_svg.shown_colours(cell), cell.glyph) for cell in row[:5]]
                 for row in screen[:2]]
        self.assertEqual(shown[0], [
            ((0xFFFF55, 0x0000AA), "Y"),  # ANSI bright yellow on blue: VGA yellow on blue
            ((0xAF0000, 0x0000AA), "r"),  # 256-table 124
            ((0x0000AA, 0xAAAAAA), "b"),  # direct colour as it is
            ((0x000000, 0xAAAAAA), "!"),  # reverse video of the default colours
            ((0xAAAAAA, 0x000000), " "),  # past the end of the line: blank
        ])
        # Shift Out / Shift In: the line-drawing set; the state carries across lines.
        self.assertEqual([glyph for _, glyph in shown[1]], ["┌", "─", "┐", "x", "z"])
        self.assertEqual(shown[1][3][0][0], 0x555555)  # bold black on 8 colours: dark grey
        self.assertTrue(screen[1][4].reverse)  # 39;49 leave reverse video on
        self.assertTrue(screen[1][0].reverse)  # from the line before: 0;7

    def test_picture_fills_cells_in_their_colours_and_draws_lines_that_join(self):
        capture = "\x1b[30;47m┌─╗\x1b[31;40m░█A\n"
        picture = pane_svg.svg(pane_svg.cells(capture, 6, 1), "title & more")
        self.assertTrue(picture.startswith('<svg xmlns="http://www.w3.org/2000/svg" '
                                           'width="54" height="16"'))
        self.assertIn("<title>title &amp; more</title>", picture)
        self.assertIn('<rect x="0" y="0" width="27" height="16" fill="#AAAAAA"/>', picture)
        # The light shade: the VGA font's dots, a pattern in its colour.
        self.assertIn('<rect x="27" y="0" width="9" height="16" fill="url(#shade2-AA0000)"/>',
                      picture)
        self.assertIn('<pattern id="shade2-AA0000" width="4" height="2"', picture)
        self.assertIn('<rect x="36" y="0" width="9" height="16" fill="#AA0000"/>', picture)
        self.assertIn('<text x="45" y="12" fill="#AA0000">A</text>', picture)
        # The single corner's arms reach the cell edges; the line runs on to the next cell;
        # the double corner is two lines.
        self.assertIn("M4.5 8L9 8M4.5 8L4.5 16M13.5 8L18 8M13.5 8L9 8", picture)
        # The double corner's outer lines meet beyond its middle, the inner ones short of it.
        for segment in ("M24.5 6L24.5 16", "M24.5 6L18 6", "M20.5 10L20.5 16", "M20.5 10L18 10"):
            self.assertIn(segment, picture)


if __name__ == "__main__":
    unittest.main()

"""Small stand-ins for the game data, for the tests of ravlo-gamedir: WADs holding the
lumps that make a game what it is, and nothing of the games' own data.

Every one holds the lumps all of DOOM's and DOOM II's data hold (palette, light tables,
textures, status bar), each a few bytes, and the levels and marker lumps of its game.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts"))
import wad  # noqa: E402

GAME_DATA = ["PLAYPAL", "COLORMAP", "PNAMES", "TEXTURE1", "STBAR"]

# The lumps of each game, and the title ravlo-gamedir gives it.
GAMES = {
    "ultimate": (["E1M1", "E2M1", "E3M1", "E4M1"], "The Ultimate DOOM"),
    "registered": (["E1M1", "E2M1", "E3M1"], "DOOM (registered)"),
    "shareware": (["E1M1"], "DOOM (shareware)"),
    "doom-rerelease": (["E1M1", "E4M1", "GAMECONF"], "DOOM (re-release)"),
    "freedoom1": (["E1M1", "E4M1", "FREEDOOM"], "Freedoom: Phase 1"),
    "doom2": (["MAP01", "MAP02"], "DOOM II"),
    "doom2-rerelease": (["MAP01", "DMENUPIC"], "DOOM II (re-release)"),
    "tnt": (["MAP01", "REDTNT2"], "TNT: Evilution"),
    "tnt-rerelease": (["MAP01", "REDTNT2", "GAMECONF"], "TNT: Evilution (re-release)"),
    "plutonia": (["MAP01", "CAMO1"], "The Plutonia Experiment"),
    "plutonia-rerelease": (["MAP01", "CAMO1", "GAMECONF"],
                           "The Plutonia Experiment (re-release)"),
    "freedoom2": (["MAP01", "FREEDOOM"], "Freedoom: Phase 2"),
    "freedm": (["MAP01", "FREEDM", "FREEDOOM"], "FreeDM"),
}


def game_wad_bytes(game, kind="IWAD", padding=0, extra=()):
    """The bytes of a WAD of `game`; `padding` bytes of level data make it as large as
    wanted, `extra` lumps (name, data) are added at the end."""
    levels, _ = GAMES[game]
    lumps = [(name, b"\x00" * 4) for name in GAME_DATA]
    lumps += [(name, b"\x00" * padding if i == 0 else b"") for i, name in enumerate(levels)]
    blob = wad.pwad_bytes(lumps + list(extra))
    return kind.encode("ascii") + blob[4:]


def write_game_wad(path, game, **kw):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(game_wad_bytes(game, **kw))
    return path


def title(game):
    return GAMES[game][1]

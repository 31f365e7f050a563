#!/usr/bin/env python3
"""Small PWAD files for the demo game directory and the tests.

A WAD is a 12-byte header ("PWAD", the number of lumps, the offset of the directory;
both little-endian 32-bit), the lumps' data, and a directory of 16-byte entries
(offset, size, name in 8 bytes padded with NULs). The lumps written here carry names
that no game reads, so that adding such a file changes nothing in the game.

    python3 scripts/wad.py OUT.WAD NAME=TEXT [NAME=TEXT ...]
"""

from __future__ import annotations

import re
import struct
import sys
from typing import Iterable, Sequence

HEADER = struct.Struct("<4sii")
ENTRY = struct.Struct("<ii8s")
LUMP_NAME = re.compile(r"^[A-Z0-9_\[\]\\-]{1,8}$")


def pwad_bytes(lumps: Iterable[tuple[str, bytes]]) -> bytes:
    """The bytes of a PWAD holding `lumps` (name, data) in order."""
    lumps = list(lumps)
    data = bytearray()
    directory = bytearray()
    for name, payload in lumps:
        if not LUMP_NAME.match(name):
            raise ValueError(f"not a lump name (1-8 of A-Z 0-9 _ [ ] \\ -): {name!r}")
        directory += ENTRY.pack(HEADER.size + len(data), len(payload), name.encode("ascii"))
        data += payload
    return HEADER.pack(b"PWAD", len(lumps), HEADER.size + len(data)) + bytes(data) + bytes(directory)


def read_wad(blob: bytes) -> tuple[str, list[tuple[str, bytes]]]:
    """The kind ("IWAD" or "PWAD") and the lumps of a WAD; ValueError when it is not one."""
    if len(blob) < HEADER.size:
        raise ValueError("shorter than a WAD header")
    kind, count, offset = HEADER.unpack_from(blob)
    if kind not in (b"IWAD", b"PWAD") or count < 0 or offset < HEADER.size:
        raise ValueError("not a WAD header")
    if offset + count * ENTRY.size > len(blob):
        raise ValueError("directory runs past the end of the file")
    lumps = []
    for i in range(count):
        position, size, raw_name = ENTRY.unpack_from(blob, offset + i * ENTRY.size)
        if position < 0 or size < 0 or position + size > len(blob):
            raise ValueError(f"lump {i} lies outside the file")
        name = raw_name.split(b"\0", 1)[0].decode("ascii")
        lumps.append((name, blob[position : position + size]))
    return kind.decode("ascii"), lumps


def write_pwad(path: str, lumps: Iterable[tuple[str, bytes]]) -> None:
    with open(path, "wb") as f:
        f.write(pwad_bytes(lumps))


def main(argv: Sequence[str]) -> int:
    if len(argv) < 2 or any("=" not in a for a in argv[1:]):
        print("usage: wad.py OUT.WAD NAME=TEXT [NAME=TEXT ...]", file=sys.stderr)
        return 2
    lumps = []
    for arg in argv[1:]:
        name, text = arg.split("=", 1)
        lumps.append((name, text.encode("utf-8")))
    try:
        write_pwad(argv[0], lumps)
    except (OSError, ValueError) as e:
        print(f"wad.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

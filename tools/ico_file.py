#!/usr/bin/env python3
"""Writes a Windows .ico file whose images are PNG streams, in the order given.

usage: ico_file.py out.ico image.png [image.png ...]

Each entry records 32 bits per pixel and one plane; a 256-pixel side is stored as 0, as the
format requires. windres turns such a file into one icon group whose image ids follow this order.
"""
import struct
import sys
from pathlib import Path

import png_rgba


def build(pngs) -> bytes:
    """The .ico bytes for a list of PNG byte strings (square, 8-bit RGBA, at most 256 pixels)."""
    if not pngs:
        raise ValueError("an icon needs at least one image")
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries = bytearray()
    for png in pngs:
        width, height, depth, colour, _ = png_rgba.read_header(png)
        if width != height or not 1 <= width <= 256:
            raise ValueError(f"icon images must be square and at most 256 pixels, got {width}x{height}")
        if depth != 8 or colour != 6:
            raise ValueError("icon images must be 8-bit RGBA PNGs")
        side = width % 256  # 256 is written as 0
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    return header + bytes(entries) + b"".join(pngs)


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    out = Path(sys.argv[1])
    try:
        data = build([Path(p).read_bytes() for p in sys.argv[2:]])
    except (ValueError, OSError) as error:
        print(f"ico_file.py: {error}", file=sys.stderr)
        return 1
    out.parent.mkdir(parents=True, exist_ok=True)
    if not out.exists() or out.read_bytes() != data:
        out.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Draws the MorvoPDF brand mark and writes every icon file of icons/.

usage: gen_icons.py [--check] [icons_dir]   (default: the repository's icons/ folder)

With --check nothing is written: the exit code is 1 when any file in icons_dir differs from
what this script draws now, so a test can prove the committed files are reproducible.

The mark is a white "M" drawn with one round-capped stroke on a blue rounded square whose
corners are transparent. Shapes are signed-distance functions in a unit square, so each size is
rendered directly (no downscaling) with one pixel of anti-aliasing at every edge. Only IEEE
arithmetic and sqrt are used, so the output is the same bytes on every run; the files are
committed and the build never regenerates them.
"""
import math
import sys
from pathlib import Path

import ico_file
import png_rgba

# The executable's icon group, in this order.
GROUP_SIZES = (32, 16, 24, 48, 64, 256)
# Bundle icon files and the size each holds.
BUNDLE_FILES = (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256))

TOP_BLUE = (0x2A, 0x6B, 0xE6)
BOTTOM_BLUE = (0x16, 0x50, 0xC6)
WHITE = (0xFF, 0xFF, 0xFF)

CORNER_RADIUS = 0.22
STROKE_HALF_WIDTH = 0.065
# The "M" stroke: left foot, left shoulder, middle valley, right shoulder, right foot.
M_STROKE = ((0.285, 0.715), (0.285, 0.305), (0.5, 0.555), (0.715, 0.305), (0.715, 0.715))


def rounded_square_distance(x: float, y: float) -> float:
    """Signed distance to the unit square with rounded corners (negative inside)."""
    inner = 0.5 - CORNER_RADIUS
    qx = abs(x - 0.5) - inner
    qy = abs(y - 0.5) - inner
    outside = math.sqrt(max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2)
    return outside + min(max(qx, qy), 0.0) - CORNER_RADIUS


def segment_distance(x, y, a, b) -> float:
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    ex, ey = x - (ax + t * dx), y - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


def mark_distance(x: float, y: float) -> float:
    """Signed distance to the stroked "M" (round joins and caps come from the segment distance)."""
    nearest = min(segment_distance(x, y, M_STROKE[i], M_STROKE[i + 1])
                  for i in range(len(M_STROKE) - 1))
    return nearest - STROKE_HALF_WIDTH


def coverage(distance_px: float) -> float:
    return min(max(0.5 - distance_px, 0.0), 1.0)


def channel(value: float) -> int:
    return int(value * 255.0 + 0.5)


def render(size: int) -> bytes:
    """RGBA rows of the icon at `size` x `size` pixels (straight, not premultiplied, alpha)."""
    out = bytearray()
    for row in range(size):
        y = (row + 0.5) / size
        blue = [TOP_BLUE[i] + (BOTTOM_BLUE[i] - TOP_BLUE[i]) * y for i in range(3)]
        for col in range(size):
            x = (col + 0.5) / size
            square = coverage(rounded_square_distance(x, y) * size)
            if square == 0.0:
                out += b"\0\0\0\0"
                continue
            ink = coverage(mark_distance(x, y) * size)
            for i in range(3):
                out.append(channel((blue[i] + (WHITE[i] - blue[i]) * ink) / 255.0))
            out.append(channel(square))
    return bytes(out)


def icon_files():
    """(relative path, bytes) of every file in icons/."""
    pngs = {size: png_rgba.encode(size, size, render(size))
            for size in sorted(set(GROUP_SIZES) | {s for _, s in BUNDLE_FILES})}
    files = [(name, pngs[size]) for name, size in BUNDLE_FILES]
    files += [(f"group/{size}x{size}.png", pngs[size]) for size in GROUP_SIZES]
    files.append(("icon.ico", ico_file.build([pngs[size] for size in GROUP_SIZES])))
    return files


def main() -> int:
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    default_dir = Path(__file__).resolve().parent.parent / "icons"
    icons_dir = Path(args[0]) if args else default_dir
    stale = []
    for name, data in icon_files():
        path = icons_dir / name
        if check:
            if not path.is_file() or path.read_bytes() != data:
                stale.append(name)
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    for name in stale:
        print(f"gen_icons.py: {icons_dir / name} differs from the drawing", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())

"""Tests of tools/png_rgba.py, the decoder that turns icons/32x32.png into compiled pixels."""
import struct
import sys
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))

import png_rgba  # noqa: E402


def chunk(kind: bytes, body: bytes) -> bytes:
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png(width, height, raw_rows: bytes, depth=8, colour=6, interlace=0, idat=True) -> bytes:
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    body = chunk(b"IDAT", zlib.compress(raw_rows)) if idat else b""
    return png_rgba.SIGNATURE + chunk(b"IHDR", ihdr) + body + chunk(b"IEND", b"")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filter_row(kind, row, prev):
    """The encoder's side of PNG filtering, written out independently of the decoder."""
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - 4] if i >= 4 else 0
        b = prev[i]
        c = prev[i - 4] if i >= 4 else 0
        predictor = {0: 0, 1: a, 2: b, 3: (a + b) // 2, 4: paeth(a, b, c)}[kind]
        out.append((x - predictor) & 0xFF)
    return bytes(out)


PIXELS = bytes((x * 37 + y * 91 + c * 53) & 0xFF for y in range(5) for x in range(3)
               for c in range(4))


class PngRgbaTest(unittest.TestCase):
    def test_round_trip_and_stable_bytes(self):
        encoded = png_rgba.encode(3, 5, PIXELS)
        self.assertEqual(png_rgba.decode(encoded), (3, 5, PIXELS))
        self.assertEqual(encoded, png_rgba.encode(3, 5, PIXELS))

    def test_every_filter_type_decodes(self):
        stride = 12
        rows, prev = b"", bytes(stride)
        for y, kind in enumerate([0, 1, 2, 3, 4]):
            row = PIXELS[y * stride:(y + 1) * stride]
            rows += filter_row(kind, row, prev)
            prev = row
        self.assertEqual(png_rgba.decode(png(3, 5, rows)), (3, 5, PIXELS))

    def test_refuses_what_it_does_not_decode(self):
        good_rows = b"".join(b"\0" + PIXELS[y * 12:(y + 1) * 12] for y in range(5))
        good = png(3, 5, good_rows)
        damaged_crc = bytearray(good)
        damaged_crc[-13] ^= 0xFF  # last byte of the IDAT chunk's CRC (IEND is the final 12)
        cases = {
            "not a PNG": b"GIF89a" + good[6:],
            "16-bit samples": png(3, 5, good_rows, depth=16),
            "RGB without alpha": png(3, 5, good_rows, colour=2),
            "palette": png(3, 5, good_rows, colour=3),
            "interlaced": png(3, 5, good_rows, interlace=1),
            "no pixels": png(0, 5, b""),
            "no image data": png(3, 5, good_rows, idat=False),
            "short image data": png(3, 5, good_rows[:-1]),
            "unknown filter": png(3, 5, b"\x05" + good_rows[1:]),
            "bad CRC": bytes(damaged_crc),
            "truncated": good[:40],
            "missing IEND": good[:-12],
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(png_rgba.PngError):
                    png_rgba.decode(data)

    def test_encoder_refuses_a_wrong_pixel_count(self):
        with self.assertRaises(png_rgba.PngError):
            png_rgba.encode(3, 5, PIXELS[:-1])


if __name__ == "__main__":
    unittest.main()

"""PNG reading and writing for 8-bit RGBA images, standard library only.

The writer is deterministic: the same pixels always give the same bytes (no time or text
chunks, fixed compression level). The reader takes exactly the files this project writes:
non-interlaced, 8 bits per sample, colour type 6 (RGBA). Anything else is refused with a
PngError rather than decoded approximately.
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
_COLOUR_RGBA = 6
_BYTES_PER_PIXEL = 4


class PngError(ValueError):
    pass


def _chunk(kind: bytes, body: bytes) -> bytes:
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def encode(width: int, height: int, rgba: bytes) -> bytes:
    """PNG bytes of a width x height image given as rows of RGBA bytes, top row first."""
    if width <= 0 or height <= 0:
        raise PngError("image must have at least one pixel")
    stride = width * _BYTES_PER_PIXEL
    if len(rgba) != stride * height:
        raise PngError(f"expected {stride * height} pixel bytes, got {len(rgba)}")
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter type None: small icons compress well enough without filtering
        raw += rgba[y * stride:(y + 1) * stride]
    ihdr = struct.pack(">IIBBBBB", width, height, 8, _COLOUR_RGBA, 0, 0, 0)
    return (SIGNATURE + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def read_header(data: bytes):
    """(width, height, bit_depth, colour_type, interlace) from the IHDR chunk."""
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG file (bad signature)")
    if len(data) < 33 or data[12:16] != b"IHDR":
        raise PngError("PNG does not start with an IHDR chunk")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(
        ">IIBBBBB", data[16:29])
    if compression != 0 or filtering != 0:
        raise PngError("unknown PNG compression or filter method")
    return width, height, depth, colour, interlace


def _chunks(data: bytes):
    pos = len(SIGNATURE)
    while pos < len(data):
        if pos + 8 > len(data):
            raise PngError("truncated chunk header")
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        end = pos + 8 + length
        if end + 4 > len(data):
            raise PngError(f"truncated {kind!r} chunk")
        body = data[pos + 8:end]
        (crc,) = struct.unpack(">I", data[end:end + 4])
        if crc != zlib.crc32(kind + body) & 0xFFFFFFFF:
            raise PngError(f"CRC mismatch in {kind!r} chunk")
        yield kind, body
        if kind == b"IEND":
            return
        pos = end + 4
    raise PngError("missing IEND chunk")


def _paeth(a: int, b: int, c: int) -> int:
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw: bytes, width: int, height: int) -> bytes:
    stride = width * _BYTES_PER_PIXEL
    if len(raw) != (stride + 1) * height:
        raise PngError("image data has the wrong length")
    out = bytearray(stride * height)
    prev = bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(_BYTES_PER_PIXEL, stride):
                line[i] = (line[i] + line[i - _BYTES_PER_PIXEL]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - _BYTES_PER_PIXEL] if i >= _BYTES_PER_PIXEL else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - _BYTES_PER_PIXEL] if i >= _BYTES_PER_PIXEL else 0
                up_left = prev[i - _BYTES_PER_PIXEL] if i >= _BYTES_PER_PIXEL else 0
                line[i] = (line[i] + _paeth(left, prev[i], up_left)) & 0xFF
        elif kind != 0:
            raise PngError(f"unknown filter type {kind} in row {y}")
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return bytes(out)


def decode(data: bytes):
    """(width, height, rgba) of an 8-bit RGBA, non-interlaced PNG; PngError for anything else."""
    width, height, depth, colour, interlace = read_header(data)
    if depth != 8 or colour != _COLOUR_RGBA:
        raise PngError(f"only 8-bit RGBA PNGs are supported (depth {depth}, colour type {colour})")
    if interlace != 0:
        raise PngError("interlaced PNGs are not supported")
    if width == 0 or height == 0:
        raise PngError("PNG has no pixels")
    compressed = b"".join(body for kind, body in _chunks(data) if kind == b"IDAT")
    if not compressed:
        raise PngError("PNG has no image data")
    try:
        raw = zlib.decompress(compressed)
    except zlib.error as error:
        raise PngError(f"damaged image data: {error}") from None
    return width, height, _unfilter(raw, width, height)

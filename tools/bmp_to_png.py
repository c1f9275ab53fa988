#!/usr/bin/env python3
"""Converts an uncompressed 24- or 32-bit BMP picture to PNG.

    bmp_to_png.py [--scale N | --shrink N] INPUT.bmp OUTPUT.png

--scale N  enlarges N times, each pixel becoming an N x N block;
--shrink N makes the picture N times smaller, each pixel the average of an
           N x N block (a partial block at the right or bottom edge is
           averaged over the pixels it has).

Python 3 standard library only.
"""

import argparse
import struct
import sys
import zlib


class BmpError(Exception):
    pass


def read_bmp(path):
    """(width, height, rows): rows top to bottom, each bytes of R, G, B."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        raise BmpError("%s: not a BMP file" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    header = struct.unpack_from("<I", data, 14)[0]
    if header < 40:
        raise BmpError("%s: unsupported BMP header" % path)
    width, height, planes, bits, compression = struct.unpack_from(
        "<iiHHI", data, 18)
    if bits not in (24, 32) or compression not in (0, 3):
        raise BmpError("%s: only uncompressed 24- and 32-bit BMP files are "
                       "supported (this one has %d bits, compression %d)"
                       % (path, bits, compression))
    top_down = height < 0
    height = abs(height)
    step = bits // 8
    stride = (width * step + 3) & ~3
    if offset + stride * height > len(data):
        raise BmpError("%s: truncated pixel data" % path)
    rows = []
    for r in range(height):
        src = r if top_down else height - 1 - r
        line = data[offset + src * stride: offset + src * stride + width * step]
        rgb = bytearray(width * 3)
        rgb[0::3] = line[2::step]
        rgb[1::3] = line[1::step]
        rgb[2::3] = line[0::step]
        rows.append(bytes(rgb))
    return width, height, rows


def scale_up(width, height, rows, n):
    out = []
    for row in rows:
        big = bytearray(width * n * 3)
        for k in range(n):
            big[k * 3 + 0::3 * n] = row[0::3]
            big[k * 3 + 1::3 * n] = row[1::3]
            big[k * 3 + 2::3 * n] = row[2::3]
        big = bytes(big)
        out.extend([big] * n)
    return width * n, height * n, out


def shrink(width, height, rows, n):
    w2, h2 = (width + n - 1) // n, (height + n - 1) // n
    out = []
    for by in range(h2):
        block = rows[by * n:(by + 1) * n]
        sums = [0] * (w2 * 3)
        counts = [0] * w2
        for row in block:
            for x in range(width):
                c = x // n
                p = 3 * x
                sums[3 * c] += row[p]
                sums[3 * c + 1] += row[p + 1]
                sums[3 * c + 2] += row[p + 2]
                counts[c] += 1
        out.append(bytes((sums[k] + counts[k // 3] // 2) // counts[k // 3]
                         for k in range(w2 * 3)))
    return w2, h2, out


def _sub(row):
    out = bytearray(row)
    for i in range(len(row) - 1, 2, -1):
        out[i] = (row[i] - row[i - 3]) & 255
    return bytes(out)


def _up(row, prev):
    return bytes((a - b) & 255 for a, b in zip(row, prev))


def png_bytes(width, height, rows):
    """PNG of 8-bit RGB rows; each row filtered with Sub or Up, whichever
    gives the smaller sum of magnitudes."""
    def cost(line):
        return sum(v if v < 128 else 256 - v for v in line)

    raw = bytearray()
    prev = None
    for row in rows:
        best = (0, row)
        candidates = [(1, _sub(row))]
        if prev is not None:
            candidates.append((2, _up(row, prev)))
        best_cost = cost(row)
        for kind, line in candidates:
            c = cost(line)
            if c < best_cost:
                best, best_cost = (kind, line), c
        raw.append(best[0])
        raw += best[1]
        prev = row

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("input")
    ap.add_argument("output")
    group = ap.add_mutually_exclusive_group()
    group.add_argument("--scale", type=int, default=1, metavar="N")
    group.add_argument("--shrink", type=int, default=1, metavar="N")
    args = ap.parse_args(argv)
    if args.scale < 1 or args.shrink < 1:
        ap.error("--scale and --shrink take a whole number of 1 or more")
    try:
        width, height, rows = read_bmp(args.input)
    except (OSError, BmpError) as e:
        print("bmp_to_png: %s" % e, file=sys.stderr)
        return 1
    if args.scale > 1:
        width, height, rows = scale_up(width, height, rows, args.scale)
    elif args.shrink > 1:
        width, height, rows = shrink(width, height, rows, args.shrink)
    with open(args.output, "wb") as f:
        f.write(png_bytes(width, height, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Helpers for comparing kelvane with a general TMX map rasterizer.

    tmxtools.py tileset TILES_DIR OUT.png
        One tileset image of the four tile sets: TILES_DIR/<set>/<nnn>.xpm,
        set 0..3 and image 0..255, as 1024 tiles of 16 x 16 in 32 columns;
        tile number set x 256 + image.
    tmxtools.py tmx MAP TILESET.png OUT.tmx
        The map as a TMX map with one CSV tile layer of (width-1) x (height-1)
        cells (the map's last column and row are never drawn); a cell's gid is
        1 + tile set x 256 + tile index.  Trees are left out.
    tmxtools.py compare PICTURE PICTURE.bmp
        Exit 0 when both pictures have the same size and the same RGB value in
        every pixel (and the first is opaque), 1 otherwise, with a summary.
        The first picture is a PNG or a BMP file.

Python 3 standard library only.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import bmp_to_png  # noqa: E402

CELL = 16
COLUMNS = 32
NAMED = {"black": (0, 0, 0), "yellow": (255, 255, 0), "gold": (255, 215, 0)}


# ----------------------------------------------------------------- XPM ---

def read_tile_xpm(path):
    """16 x 16 tile document -> list of 16 rows of bytes R, G, B."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    strings = []
    for line in text.split("\n"):
        line = line.strip()
        if line.startswith('"'):
            strings.append(line[1:line.rindex('"')])
    width, height, ncolours, cpp = map(int, strings[0].split())
    colours = {}
    for s in strings[1:1 + ncolours]:
        key, rest = s[:cpp], s[cpp:].split()
        value = rest[rest.index("c") + 1]
        if value.startswith("#"):
            digits = value[1:]
            n = len(digits) // 3
            rgb = tuple(int(digits[k * n:k * n + 2], 16) for k in range(3))
        else:
            rgb = NAMED[value.lower()]
        colours[key] = rgb
    rows = []
    for s in strings[1 + ncolours:1 + ncolours + height]:
        rows.append(b"".join(bytes(colours[s[k:k + cpp]])
                             for k in range(0, width * cpp, cpp)))
    if width != CELL or height != CELL or len(rows) != CELL:
        raise ValueError("%s: not a %d x %d tile" % (path, CELL, CELL))
    return rows


def make_tileset(tiles_dir, out):
    count = 4 * 256
    sheet_rows = count // COLUMNS
    rows = [bytearray(COLUMNS * CELL * 3) for _ in range(sheet_rows * CELL)]
    for tileset in range(4):
        for index in range(256):
            tile = read_tile_xpm(os.path.join(tiles_dir, str(tileset), "%03d.xpm" % index))
            number = tileset * 256 + index
            cx, cy = number % COLUMNS, number // COLUMNS
            for y in range(CELL):
                rows[cy * CELL + y][cx * CELL * 3:(cx + 1) * CELL * 3] = tile[y]
    with open(out, "wb") as f:
        f.write(bmp_to_png.png_bytes(COLUMNS * CELL, sheet_rows * CELL,
                                     [bytes(r) for r in rows]))


# ----------------------------------------------------------------- TMX ---

def make_tmx(map_path, tileset_png, out):
    with open(map_path, "rb") as f:
        data = f.read()
    width, height = data[0], data[4]
    need = 8 + 23 * width * height
    data = data + bytes([26]) * max(0, need - len(data))  # short files read on as 26
    cols, rows = width - 1, height - 1
    if cols < 1 or rows < 1:
        raise ValueError("%s: %d x %d map has nothing to draw" % (map_path, width, height))
    lines = []
    for y in range(rows):
        gids = []
        for x in range(cols):
            p = 8 + 23 * (y * width + x)
            gids.append(str(1 + (data[p + 3] % 4) * 256 + data[p]))
        lines.append(",".join(gids))
    image = os.path.relpath(tileset_png, os.path.dirname(os.path.abspath(out)))
    tmx = f"""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="{cols}" height="{rows}" tilewidth="{CELL}" tileheight="{CELL}" infinite="0" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" name="tiles" tilewidth="{CELL}" tileheight="{CELL}" tilecount="1024" columns="{COLUMNS}">
  <image source="{image}" width="{COLUMNS * CELL}" height="{1024 // COLUMNS * CELL}"/>
 </tileset>
 <layer id="1" name="ground" width="{cols}" height="{rows}">
  <data encoding="csv">
{(","+chr(10)).join(lines)}
</data>
 </layer>
</map>
"""
    with open(out, "w") as f:
        f.write(tmx)


# ------------------------------------------------------------- compare ---

def _add_bytes(a, b, mask7, mask8):
    """Bytewise (a + b) mod 256 of two equally long big-endian integers."""
    return ((a & mask7) + (b & mask7)) ^ ((a ^ b) & mask8)


def read_png(path):
    """(width, height, channels, rows): 8-bit RGB or RGBA, not interlaced."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    pos, idat, palette = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if depth != 8 or interlace or ctype not in (2, 3, 6):
        raise ValueError("%s: unsupported PNG (depth %d, colour type %d, interlace %d)"
                         % (path, depth, ctype, interlace))
    bpp = {2: 3, 3: 1, 6: 4}[ctype]
    stride = width * bpp
    raw = zlib.decompress(b"".join(idat))
    n = stride
    mask7 = int.from_bytes(b"\x7f" * n, "big")
    mask8 = int.from_bytes(b"\x80" * n, "big")
    rows = []
    prev = bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        if kind == 0:
            cur = line
        elif kind == 2:  # up
            cur = _add_bytes(int.from_bytes(line, "big"), int.from_bytes(prev, "big"),
                             mask7, mask8).to_bytes(n, "big")
        elif kind == 1:  # sub: a running sum per channel, by doubling shifts
            v = int.from_bytes(line, "big")
            shift = bpp
            while shift < n:
                v = _add_bytes(v, (v >> (8 * shift)), mask7, mask8)
                shift *= 2
            cur = v.to_bytes(n, "big")
            # the big-endian integer runs left to right, so ">>" moves bytes
            # to the right, adding each byte into those after it
        else:
            cur = bytearray(line)
            for i in range(stride):
                a = cur[i - bpp] if i >= bpp else 0
                b = prev[i]
                if kind == 3:
                    cur[i] = (cur[i] + ((a + b) >> 1)) & 255
                else:
                    c = prev[i - bpp] if i >= bpp else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                    cur[i] = (cur[i] + pred) & 255
            cur = bytes(cur)
        rows.append(cur)
        prev = cur
    if ctype == 3:
        rgb_rows = []
        for r in rows:
            rgb_rows.append(b"".join(palette[3 * i:3 * i + 3] for i in r))
        return width, height, 3, rgb_rows
    return width, height, bpp, rows


def read_picture(path):
    """(width, height, channels, rows) of a PNG or BMP file."""
    with open(path, "rb") as f:
        magic = f.read(2)
    if magic == b"BM":
        w, h, rows = bmp_to_png.read_bmp(path)
        return w, h, 3, rows
    return read_png(path)


def compare(png_path, bmp_path):
    pw, ph, channels, prows = read_picture(png_path)
    bw, bh, brows = bmp_to_png.read_bmp(bmp_path)
    print("%s: %d x %d, %s" % (png_path, pw, ph, "RGBA" if channels == 4 else "RGB"))
    print("%s: %d x %d" % (bmp_path, bw, bh))
    if (pw, ph) != (bw, bh):
        print("DIFFERENT: the sizes differ")
        return 1
    differing, transparent, first = 0, 0, None
    for y in range(ph):
        prow = prows[y]
        if channels == 4:
            alpha = prow[3::4]
            if alpha != b"\xff" * pw:
                transparent += sum(1 for a in alpha if a != 255)
            rgb = bytearray(pw * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = prow[0::4], prow[1::4], prow[2::4]
            prow = bytes(rgb)
        if prow != brows[y]:
            for x in range(pw):
                if prow[3 * x:3 * x + 3] != brows[y][3 * x:3 * x + 3]:
                    differing += 1
                    if first is None:
                        first = (x, y, prow[3 * x:3 * x + 3].hex(), brows[y][3 * x:3 * x + 3].hex())
    if differing or transparent:
        print("DIFFERENT: %d pixels differ, %d are not opaque in the first picture"
              % (differing, transparent))
        if first:
            print("  first at (%d, %d): %s against %s" % first)
        return 1
    print("IDENTICAL: all %d pixels have the same colour" % (pw * ph))
    return 0


def main(argv):
    if len(argv) >= 1 and argv[0] == "tileset" and len(argv) == 3:
        make_tileset(argv[1], argv[2])
        return 0
    if len(argv) >= 1 and argv[0] == "tmx" and len(argv) == 4:
        make_tmx(argv[1], argv[2], argv[3])
        return 0
    if len(argv) >= 1 and argv[0] == "compare" and len(argv) == 3:
        return compare(argv[1], argv[2])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
